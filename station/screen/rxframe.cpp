#include "station/screen/rxframe.h"

#include <string>

#include "pc/graph.h"
#include "pc/runtime.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/edition.h"

namespace station {

namespace {
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kConsumedKey = 219;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
}  // namespace

void RxBlackBar(int x1, int y1, int x2, int y2) {
  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  pc::Bar(x1, y1, x2, y2);
}

void RxText(int x, int y, std::uint16_t color, const char* text) {
  pc::SetColor(DrawColor(color));
  pc::OutTextXY(x, y, text);
}

void RxInkText(int x, int y, unsigned ink, const char* text) {
  pc::SetColor(ink);
  pc::OutTextXY(x, y, text);
}

namespace {
// The ink of a text: the colour word w, or on a grey-ramp screen (256-colour edition) through the
// colour seam the register reg of the ramp.
unsigned RampInk(std::uint16_t w, std::uint16_t reg) {
  return GrayRampScreen != 0 ? DrawColorReg(w, reg) : DrawColor(w);
}
}  // namespace

unsigned MarkerInk() { return RampInk(MarkerColor, MarkerColor); }

void RxMarkerText(int x, int y, const char* text) { RxInkText(x, y, MarkerInk(), text); }

bool IsRxLetter(char lower) {
  return LastKey.character == static_cast<std::uint8_t>(lower) ||
         LastKey.character == static_cast<std::uint8_t>(lower - 'a' + 'A');
}

bool IsRxExitKey() {
  const std::uint8_t c = LastKey.character;
  const std::uint8_t code = LastKey.code;
  if (c == 'l' || c == 'L' || c == 'm' || c == 'M' || c == kEsc) return true;
  return (code >= 59 && code <= 68) || (code >= 84 && code <= 113) || code == 134;
}

void RxPause() {
  const int w = Settings.ScreenWidth;
  const int h = Settings.ScreenHeight;
  std::uint16_t color = 0;
  RxBlackBar(0, h - 22, w, h);
  // 256-colour edition, grey-ramp screens: the texts in the marker index and in the grey of the
  // stepped value itself.
  RxInkText(500, h - 10, RampInk(0x4000, MarkerColor), "Space: Pause off");
  while (!pc::KeyPressed()) {
    RxInkText(300, h - 10, RampInk(color, color), "Pause = ON");
    pc::Delay(15);
    color = color >= 250 ? 0 : static_cast<std::uint16_t>(color + 1);
  }
  ReadKeyCode();
  LastKey.character = kConsumedKey;
  RxBlackBar(0, h - 12, w, h);
}

void RxTimerOffsetKeys() {
  if (LastKey.code != kLeft && LastKey.code != kRight) return;
  if (LastKey.character == 0) {
    RxTimerOffset = static_cast<std::int16_t>(RxTimerOffset + (LastKey.code == kRight ? -1 : 1));
  }
  RxBlackBar(0, 0, 200, 15);
  RxInkText(0, 0, RampInk(0x7FFF, MarkerColor), ("RX timeroffset: " + pc::Str(RxTimerOffset, 5)).c_str());
  SetTimerDivisor(static_cast<std::uint16_t>(PitDivisor + RxTimerOffset));
}

void LeaveRxLoop() {
  GraphicsOff();
  GrayRampScreen = 0;
  LastKey.already_read = 1;
}

}  // namespace station
