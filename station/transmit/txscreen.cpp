#include "station/transmit/txscreen.h"

#include <string>

#include "pc/graph.h"
#include "pc/runtime.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "common/colors/palette.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/edition.h"
#include "station/pictures/chooserstate.h"
#include "station/transmit/compose.h"
#include "station/transmit/sstvtx.h"

namespace station {

namespace {

constexpr std::uint16_t kGreen = 736, kYellow = 24288, kWhite = 0x7FFF, kBlack = 0;
constexpr std::uint8_t kF1 = 59, kF10 = 68, kUp = 72, kDown = 80, kAltT = 20, kAltC = 46, kAltN = 49;

bool Extended(std::uint8_t code) { return LastKey.character == 0 && LastKey.code == code; }

bool IsScreenInk(std::uint16_t w) { return w == kGreen || w == kYellow || w == kWhite; }

}  // namespace

void TakeTxScreenColor() { TxScreenColor = static_cast<std::uint8_t>(LightColorReg(320, 240)); }

unsigned TxInk(std::uint16_t w) { return IsScreenInk(w) ? DrawColorReg(w, TxScreenColor) : DrawColor(w); }

unsigned TxPixelInk(std::uint16_t w) { return IsScreenInk(w) ? PixelColorReg(w, TxScreenColor) : PixelColor(w); }

void TxScreenText(int x, int y, std::uint16_t color, std::string_view text, unsigned size) {
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, size);
  pc::SetColor(TxInk(color));
  pc::OutTextXY(x, y, text);
  if (size != 1) pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
}

void TxBlackBar(int x1, int y1, int x2, int y2) {
  pc::SetFillStyle(pc::SolidFill, FillColor(kBlack));
  pc::Bar(x1, y1, x2, y2);
}

void TxStatus(std::uint16_t color, std::string_view text) {
  TxBlackBar(40, 354, 490, 364);
  TxScreenText(40, 354, color, text);
}

void DrawTxFileLines() {
  TxScreenText(40, 400, kGreen, "Text file......: " + ChosenFileName);
  TxScreenText(40, 415, kGreen, "Picture file...: " + TxPictureName);
  if (Settings.ContestMode != 0) {
    TxBlackBar(400, 430, Settings.ScreenWidth, 445);
    TxScreenText(400, 430, kGreen, "    Contest qso no: " + pc::Str(ContestNumber, 5));
    TxScreenText(400, 445, kGreen, "    -: Decrement QSO no");
    TxScreenText(400, 460, kGreen, "    +: Increment QSO no");
  }
  if (CwIdOn != 0 && Settings.CwAtStart > 0)
    TxScreenText(40, 435, kGreen, "CW start signal: " + CwDisplayText(Settings.CwAtStart));
  if (CwIdOn != 0 && Settings.CwAtEnd > 0)
    TxScreenText(40, 450, kGreen, "CW stop signal.: " + CwDisplayText(Settings.CwAtEnd));
}

void DrawReplayBar(std::uint16_t bar_color, std::uint8_t bar_index) {
  if (ChosenFileName != "*") return;
  pc::SetFillStyle(pc::SolidFill, FillColorReg(bar_color, bar_index));
  pc::Bar(0, 0, 320, 16);
  TxScreenText(15, 1, kWhite, "REPLAY BY " + Settings.OwnCall, 2);
}

void ClearTxKey() {
  LastKey.character = 0;
  LastKey.code = 0;
  LastKey.extended = 0;
}

bool KeepsScreenWaiting(std::string_view waiting) {
  const std::uint8_t c = LastKey.character;
  if (c != 0) return waiting.find(static_cast<char>(c)) != std::string_view::npos;
  return LastKey.code == kAltT || LastKey.code == kAltC || LastKey.code == kAltN;
}

bool IsContestStepKey() { return Settings.ContestMode != 0 && (Extended(kUp) || Extended(kDown)); }

bool IsTxLeaveKey() {
  return LastKey.character == 'q' || LastKey.character == 'Q' || Extended(kF1) || Extended(kF10) || IsContestStepKey();
}

void LeaveTxScreen() {
  if (IsContestStepKey()) {
    const bool down = LastKey.code == kDown;
    const unsigned entry = ChooserPage + ChooserCursor.index;
    if (down && entry < 230) {
      ++ChooserCursor.index;
      ++ChooserCursor.row;
    } else if (!down && entry > 1) {
      --ChooserCursor.index;
      --ChooserCursor.row;
    }
    ClearTxKey();
    LastKey.code = kF1;
    LastKey.extended = 1;
    ChooserAutoSelect = 1;
  }
  if (AbortFlag != 0) {
    ClearTxKey();
    LastKey.code = kF1;
    LastKey.extended = 1;
    AbortFlag = 0;
  }
  GraphicsOff();
  EffectiveDivisor = static_cast<std::uint16_t>(PitDivisor + RxTimerOffset);
  SetTimerDivisor(EffectiveDivisor);
}

}  // namespace station
