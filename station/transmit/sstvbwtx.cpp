#include "station/transmit/sstvbwtx.h"

#include <cstdint>

#include "pc/graph.h"
#include "pc/runtime.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "common/colors/palette.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/edition.h"
#include "station/pictures/chooserstate.h"
#include "station/screen/tools.h"
#include "station/transmit/aids.h"
#include "station/transmit/sstvtx.h"
#include "station/transmit/state.h"
#include "station/transmit/tones.h"
#include "station/transmit/txscreen.h"

namespace station {

namespace {

constexpr std::uint16_t kGreen = 736, kWhite = 0x7FFF;
constexpr std::uint16_t kSyncSlots = 20;
constexpr std::uint8_t kAltN = 49, kAltT = 20;
constexpr std::uint16_t kHeaderLines = 16, kPictureRows = 238;

std::uint16_t BwDivisor = 0;
std::uint16_t XStep = 1;

void WaitSlots(std::uint16_t n) {
  for (std::uint16_t i = 0; i < n; ++i) WaitSlot();
}

inline std::uint16_t RampTone(std::uint16_t x) { return static_cast<std::uint16_t>(1500 + x * 5 / 2); }

// A pixel off the right edge of the screen reads black.
inline std::uint16_t PixelWord(int x, int y) {
  if (x >= static_cast<int>(Settings.ScreenWidth)) return 0;
  pc::GetPixel(x, y);
  return pc::LastPixelWord();
}

void StartFrameClock() {
  SetTimerDivisor(BwDivisor);
  LastLineQuotient = 0;
  LastSlot = static_cast<std::uint16_t>(ReadTimerCount() / SlotDivisor);
}

void LineSync() {
  ToneOn(1200);
  WaitSlots(kSyncSlots);
}

void DrawScreen() {
  const int x0 = Settings.ScreenWidth / 80 * 50;
  TxScreenText(Settings.ScreenWidth - 9 * static_cast<int>(Settings.OwnCall.size()), 8, kGreen, Settings.OwnCall);
  TxScreenText(x0, 0, kGreen, "VELDO", 2);
  TxScreenText(x0, 30, kGreen, "TRANSMIT SSTV BW");
  TxScreenText(x0, 45, kGreen, ModeCaption(ModeNumber));
  TxScreenText(x0, 90, kGreen, "VIS hex code ..:    " + VisText);
  TxScreenText(x0, 135, kGreen, "Key commands:");
  static constexpr const char* kKeys[] = {"  !     : Send  1200 Hz tone", "  $     : Send test tone",
                                          "  C     : Send CW call",       "  G     : Start tramsmit",
                                          "  S     : Stop  transmit",     "  Q     : Stop and EXIT",
                                          "  F1    : Load new file",      "  F10   : Edit",
                                          "  Alt N : Display XY net",     "  Alt T : Display text fonts"};
  int y = 150;
  for (const char* k : kKeys) {
    TxScreenText(x0, y, kGreen, k);
    y += 15;
  }
  DrawTxFileLines();
  TxStatus(kGreen, "VELDO waiting ");
  DrawReplayBar(5, 0);
}

void Transmit() {
  TxBlackBar(40, 354, 490, 364);
  TxBlackBar(SegmentSlots - 1, 0, SegmentSlots + 15, 256);
  TxScreenText(40, 354, kWhite, "VELDO  transmitting");
  AttentionBeep();
  const bool vis = VisByte > 0 && Settings.ContestMode == 0;
  if (vis) SendVisCode(VisByte);
  StartFrameClock();
  std::uint16_t y = 1;
  ToneOn(1200);
  while (!pc::KeyPressed()) {
    // Header: a grey ramp, then the own call (top right of the screen) dark on the ramp.
    for (; y < kHeaderLines && !pc::KeyPressed(); y = static_cast<std::uint16_t>(y + XStep)) {
      std::uint16_t x = 0;
      for (; x < 160; x = static_cast<std::uint16_t>(x + XStep)) {
        ToneOn(RampTone(x));
        WaitSlot();
      }
      do {
        ToneOn(PixelWord(x / 2 + 480, y / 2 + 7) != 0 ? 1500 : RampTone(x));
        WaitSlot();
        x = static_cast<std::uint16_t>(x + XStep);
      } while (!LineTick());
      LineSync();
    }
    for (y = 0; y < kPictureRows && !pc::KeyPressed(); y = static_cast<std::uint16_t>(y + XStep)) {
      std::uint16_t x = 0;
      do {
        ToneOn(GreyTone(PixelWord(x, y)));
        WaitSlot();
        x = static_cast<std::uint16_t>(x + XStep);
      } while (!LineTick());
      LineSync();
      pc::PutPixel(SegmentSlots, y, TxPixelInk(kGreen));
    }
    ToneOn(1200);
    TxBlackBar(SegmentSlots - 1, 0, SegmentSlots + 2, 258);
    if (pc::KeyPressed()) break;
    if (vis) {
      SendVisCode(VisByte);
      StartFrameClock();
    } else {
      WaitSlots(400);
    }
    y = 0;
  }
  ToneOff();
}

// Alt-N, Alt-C and Alt-T: the overlays, each returning on a key that the screen then reads.
void ShowAids() {
  if (LastKey.character != 0) return;
  if (LastKey.code == kAltN) ShowXYNet(320, 240, kGreen);
  if (LastKey.code == kAltT) ShowTextFonts(1, static_cast<std::int16_t>(Settings.ScreenHeight / 2));
}

}  // namespace

void TransmitSstvBw() {
  TransmitDone = 0;
  SetModeParameters(ModeNumber);
  const bool eight = ModeNumber == 15;
  VisText = eight ? "$12" : "$1E";
  VisByte = eight ? 0x12 : 0x1E;
  BwDivisor = eight ? 38080 : 36598;
  TicksPerLine = eight ? 2 : 4;
  XStep = eight ? 2 : 1;
  SlotDivisor = 840;
  SegmentSlots = 323;
  TakeTxScreenColor();
  for (;;) {
    DrawScreen();
    ClearTxKey();
    if (ChooserAutoSelect == 0) ReadKeyCode();
    if ((LastKey.character == '-' || LastKey.character == '+') && Settings.ContestMode != 0) UpdateContestSerial();
    HandleToneKeys();
    if (LastKey.character == 27) LastKey.character = 'Q';
    if (LastKey.character == 'c' || LastKey.character == 'C') SendCwId(2);
    ShowAids();
    if (KeepsScreenWaiting()) continue;
    ChooserAutoSelect = 0;
    if (!IsTxLeaveKey()) Transmit();
    if (IsTxLeaveKey()) break;
  }
  LeaveTxScreen();
}

void ResetSstvBwTxState() {
  BwDivisor = 0;
  XStep = 1;
}

}  // namespace station
