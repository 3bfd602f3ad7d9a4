#include "station/transmit/sstvtx.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/graph.h"
#include "pc/runtime.h"
#include "common/colors/colors.h"
#include "station/core/inputtext.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/modeselect.h"
#include "common/colors/palette.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/edition.h"
#include "station/pictures/chooserstate.h"
#include "station/screen/sstvline.h"
#include "station/screen/tools.h"
#include "station/transmit/aids.h"
#include "station/transmit/tones.h"
#include "station/transmit/txscreen.h"

namespace station {

namespace {

constexpr std::uint16_t kGreen = 736, kYellow = 24288, kWhite = 0x7FFF, kBlack = 0;
constexpr std::uint8_t kRepeatKey = 250;
constexpr std::uint8_t kModeChangedKey = 219;
constexpr std::uint8_t kAltG = 34, kAltN = 49, kAltC = 46, kAltT = 20;

bool IsM1() { return ModeNumber == 27; }
bool IsAvt() { return ModeNumber == 33 || ModeNumber == 34; }
// S1 and DX send each picture row's red after the sync that follows its green and blue.
bool IsScottie() { return ModeNumber == 28 || ModeNumber == 30; }

// Component c (0 red, 1 green, 2 blue) of a 15-bit colour word.
inline std::uint16_t Component(std::uint16_t w, int c) { return static_cast<std::uint16_t>((w >> (10 - 5 * c)) & 31); }

// The colour a segment carries: M1 green, blue, red; the other modes red, green, blue.
inline int SegmentColour(int segment) {
  if (IsM1()) return segment == 0 ? 1 : segment == 1 ? 2 : 0;
  return segment;
}

inline std::uint16_t PixelWord(int x, int y) {
  pc::GetPixel(x, y);
  return pc::LastPixelWord();
}

void WaitSlots(std::uint16_t n) {
  for (std::uint16_t i = 0; i < n; ++i) WaitSlot();
}

// The header tone of slot k of a segment of colour c in header line i; the last range reads
// the own call sign and is the only one that watches the line tick.
std::uint16_t HeaderTone(std::uint16_t k, int c, std::uint16_t i) {
  if constexpr (kPaletteEdition) {
    // 256-colour edition: any pixel not black counts as text, and the call sign shows white.
    const auto ramp = static_cast<std::uint16_t>(1500 + 4 * k);
    if (k <= 55) return PixelWord(30 + k, 348 + i) != 0 ? 2300 : ramp;
    if (k <= 99) return PixelWord(400 + k, 26 + i) != 0 ? 2300 : ramp;
    if (k <= 199) return PixelWord(370 + k, 26 + i) != 0 && k > 125 ? 1500 : ramp;
    if (k >= 250 && k < 315) return PixelWord(320 + k, 2 + i) != 0 ? 2300 : 1500;
  }
  if (k <= 55) return PixelWord(30 + k, 348 + i) == kWhite ? 2300 : static_cast<std::uint16_t>(1500 + 4 * k);
  if (k <= 99) return PixelWord(400 + k, 26 + i) == kYellow ? 2300 : static_cast<std::uint16_t>(1500 + 4 * k);
  if (k <= 199) {
    return PixelWord(370 + k, 26 + i) == kYellow && k > 125 ? 1500 : static_cast<std::uint16_t>(1500 + 4 * k);
  }
  if (k <= 215) return c == 0 ? 2300 : 1500;
  if (k <= 232) return c == 1 ? 2300 : 1500;
  if (k <= 249) return c == 2 ? 2300 : 1500;
  if (k >= 315) return 1500;
  const std::uint16_t w = PixelWord(320 + k, 2 + i);
  const std::uint16_t v = c == 0 ? Component(w, 2) : c == 1 ? Component(w, 1) : 0;
  return static_cast<std::uint16_t>(1500 + 25 * v);
}

// The tone of colour c of a picture pixel: from its 5-bit component, or in the 256-colour edition
// from the 6-bit component of its palette entry in steps of 13 Hz.
std::uint16_t PictureTone(std::uint16_t pixel, int c) {
  if constexpr (kPaletteEdition) {  // 256-colour edition
    return static_cast<std::uint16_t>(1500 + 13 * PaletteComponent(pixel, c));
  }
  return static_cast<std::uint16_t>(1500 + 26 * Component(pixel, c));
}

// The line layout the colour receivers work with after a transmission in this mode.
void SetReceiveLayout(std::int16_t first, std::int16_t length, std::int16_t further, std::int16_t line,
                      std::int16_t correction1, std::int16_t correction2) {
  Segment1Start = first;
  Segment2Start = length;
  Segment3Start = further;
  MeasuredLineLength = line;
  LineStartOffset = correction1;
  LineCorrection = correction2;
}

// The line clock from now on; the slot clock counts from the slot that has just begun.
void StartLineClock() {
  SetTimerDivisor(EffectiveDivisor);
  LastLineQuotient = 0;
  LastSlot = static_cast<std::uint16_t>(ReadTimerCount() / SlotDivisor);
}

void ProgramTransmitRate() {
  EffectiveDivisor = static_cast<std::uint16_t>(PitDivisor + TxTimerOffset);
  SetTimerDivisor(EffectiveDivisor);
}

void SetUp() {
  SetTxSstvParameters();
  ProgramTransmitRate();
  ClearTxKey();
  TakeTxScreenColor();
}

void DrawScreen() {
  const std::uint16_t x0 = static_cast<std::uint16_t>(Settings.ScreenWidth / 80 * 50);
  ComponentOrder = IsM1() ? 1 : 2;
  TxScreenText(Settings.ScreenWidth - 9 * static_cast<int>(Settings.OwnCall.size()), 8, kGreen, Settings.OwnCall);
  TxScreenText(x0, 0, kYellow, "VELDO", 3);
  TxScreenText(x0, 32, kYellow, kEdition.tx_credit_line);
  TxScreenText(x0, 50, kYellow, "TRANSMIT SSTV COLOR");
  TxScreenText(x0, 65, kGreen, ModeCaption(ModeNumber));
  TxScreenText(x0, 80, kGreen, "RX Timer offset: " + pc::Str(RxTimerOffset, 5));
  TxScreenText(x0, 95, kGreen, "TX Timer offset: " + pc::Str(TxTimerOffset, 5));
  TxScreenText(x0, 110, kGreen, "VIS hex code ..:   " + VisText);
  TxScreenText(x0, 155, kGreen, "Key kommando:");
  static constexpr const char* kKeys[] = {"  !     : Send 1200 Hz tone",   "  $     : Send test tone",
                                          "  C     : Send CW call",        "  G     : Start tramsmit",
                                          "  S     : Stop  transmit",      "  Q     : Stop and EXIT",
                                          "  F1    : Load new file",       "  F10   : Edit",
                                          "  Alt C : Display color scale", "  Alt N : Display XY net",
                                          "  Alt T : Display text fonts"};
  int y = 170;
  for (const char* k : kKeys) {
    TxScreenText(x0, y, kGreen, k);
    y += 15;
  }
  DrawTxFileLines();
  TxStatus(kGreen, "VELDO waiting ");
  DrawReplayBar(23, 5);
}

void Transmit() {
  const bool repeat = LastKey.character == kRepeatKey;
  for (;;) {
    TxBlackBar(40, 354, 490, 364);
    TxBlackBar(SegmentSlots - 1, 0, SegmentSlots + 15, 256);
    pc::SetColor(TxInk(kGreen));
    pc::Line(SegmentSlots, 0, SegmentSlots, 13);
    TxScreenText(Settings.ScreenWidth - 9 * static_cast<int>(Settings.OwnCall.size()), 8, kWhite, Settings.OwnCall);
    TxScreenText(40, 354, kWhite, "VELDO transmitting");
    ChooserAutoSelect = 0;

    if (Settings.CwAtStart > 0) {
      ToneOn(2300);
      pc::Delay(500);
      SendCwId(Settings.CwAtStart);
    }
    if constexpr (kPaletteEdition) {
      AttentionBeep();  // 256-colour edition: in every mode
    } else if (IsM1()) {
      AttentionBeep();
    }
    if (VisByte > 0) SendVisCode(VisByte);
    StartLineClock();
    if (!IsAvt()) SendIdHeader();

    // In S1 and DX the red segment after a line's sync carries the row before: the first
    // line's red and the green and blue of one more line at the end are black.
    const bool scottie = IsScottie();
    const auto lines = static_cast<std::uint16_t>(PictureLines + (scottie ? 1 : 0));
    for (std::uint16_t y = 0; y < lines && !pc::KeyPressed(); ++y) {
      const std::uint16_t row = IsM1() ? y : static_cast<std::uint16_t>(y / RowFactor);
      if (!IsAvt()) WaitSlots(SyncLength);
      ToneOn(1500);
      if (Porch > 0) WaitSlots(Porch);
      bool tick = false;
      for (int segment = 0; !tick; ++segment) {
        const int colour = segment <= 2 ? SegmentColour(segment) : -1;
        const bool black = scottie && (colour == 0 ? y == 0 : y == PictureLines);
        const auto pixel_row = static_cast<std::uint16_t>(scottie && colour == 0 ? row - 1 : row);
        for (std::uint16_t x = 0; !tick && (colour < 0 || x < SegmentSlots); ++x) {
          ToneOn(colour < 0 || black ? 1500 : PictureTone(PixelWord(x, pixel_row), colour));
          WaitSlot();
          tick = LineTick();
        }
      }
      ToneOn(1200);
      if (y < PictureLines) pc::PutPixel(SegmentSlots, row, TxPixelInk(kWhite));
    }
    if (!pc::KeyPressed()) SendCwId(Settings.CwAtEnd);
    if (!repeat || pc::KeyPressed()) break;

    TxBlackBar(40, 354, 490, 364);
    TxScreenText(40, 354, kYellow, "Waiting time 30 Sec. for next transm.");
    Countdown(60, Settings.ScreenWidth - 20, Settings.ScreenHeight - 10, 0, 0);
    if (pc::KeyPressed()) break;
    TxBlackBar(40, 354, 490, 364);
    SendCwId(1);
  }
  ToneOff();
}

// Alt-N, Alt-C and Alt-T: the overlays, each returning on a key that the screen then reads.
void ShowAids() {
  if (LastKey.character != 0) return;
  if (LastKey.code == kAltN) ShowXYNet(320, 240, kGreen);
  if (LastKey.code == kAltC) ShowColorScale(Settings.ScreenWidth, Settings.ScreenHeight, 255);
  if (LastKey.code == kAltT) ShowTextFonts(1, static_cast<std::int16_t>(Settings.ScreenHeight / 2));
}

}  // namespace

void SetTxSstvParameters() {
  const ModeTiming* t = FindModeTiming(ModeNumber);
  if (!HasSstvLine(t)) return;
  const TxLineTiming& r = t->tx;
  VisText = r.vis;
  VisByte = static_cast<std::uint8_t>(pc::Val(r.vis));
  SegmentSlots = r.segment_slots;
  SlotDivisor = r.slot_divisor;
  TicksPerLine = r.ticks_per_line;
  if (r.porch >= 0) Porch = static_cast<std::uint16_t>(r.porch);
  SyncLength = r.sync_length;
  PictureLines = r.picture_lines;
  RowFactor = r.row_factor;
  SetReceiveLayout(r.segment1_start, r.segment2_start, r.segment3_start, r.measured_line_length, r.line_start_offset,
                   r.line_correction);
  if (r.porch < 0) {
    TxTimerOffset = 0;
    ComponentOrder = 0;
  }
}

void SendIdHeader() {
  for (std::uint16_t i = 0; i < 14; ++i) {
    WaitSlots(SyncLength);
    ToneOn(1500);
    if (Porch > 0) WaitSlots(Porch);
    bool tick = false;
    for (int segment = 0; segment < 3 && !tick; ++segment) {
      const int colour = SegmentColour(segment);
      for (std::uint16_t k = 0; k < SegmentSlots; ++k) {
        ToneOn(HeaderTone(k, colour, i));
        WaitSlot();
        if (k >= 250 && LineTick()) {
          tick = true;
          break;
        }
      }
      if (!tick) ToneOn(segment < 2 ? 1500 : 1200);
    }
    // The tick comes at a slot boundary: waiting slot by slot keeps the slot clock in step for
    // the next sync.
    while (!tick) {
      WaitSlot();
      tick = LineTick();
    }
    ToneOn(1200);
    pc::PutPixel(SegmentSlots, i, PixelColor(kBlack));
    if (pc::KeyPressed()) break;
  }
}

void TransmitSstvColor() {
  bool leave = AbortFlag != 0;
  if (!leave) {
    TransmitDone = 0;
    SetModeParameters(ModeNumber);
    SyncLength = 10;
    PictureLines = 240;
    RowFactor = 1;
    HandleModeKeys(0);
    SetUp();
  }
  while (!leave) {
    DrawScreen();
    ClearTxKey();
    if (ChooserAutoSelect == 0) ReadKeyCode();
    const bool contest_step = LastKey.character == '-' || LastKey.character == '+';
    if (contest_step && Settings.ContestMode != 0) UpdateContestSerial();
    HandleToneKeys();
    if (LastKey.character == 27) LastKey.character = 'Q';
    if (LastKey.character == 'c' || LastKey.character == 'C') SendCwId(2);
    if (LastKey.character == 0 && LastKey.code == kAltG) LastKey.character = kRepeatKey;
    ShowAids();
    HandleModeKeys(1);
    if (LastKey.character == kModeChangedKey) {
      SetUp();
      continue;
    }
    // 256-colour edition: after "!" and "$" the screen waits too.
    if (KeepsScreenWaiting(kEdition.tx_waiting_keys)) continue;
    if (!IsTxLeaveKey()) {
      Transmit();
      if (!pc::KeyPressed()) continue;
    }
    // The exit steps.
    HandleModeKeys(1);
    SetTxSstvParameters();
    leave = IsTxLeaveKey() || AbortFlag != 0 || IsContestStepKey();
  }
  if (AbortFlag != 0) {
    HandleModeKeys(1);
    SetTxSstvParameters();
  }
  LeaveTxScreen();
}

std::string CwDisplayText(std::uint8_t option) {
  std::string text;
  if (option == 2) {
    for (int i = 1; i <= kQsoPartners; ++i) {
      if (!QsoPartnerCalls[i].empty()) text += QsoPartnerCalls[i] + " ";
    }
  }
  text += "DE " + Settings.OwnCall;
  std::string out;
  for (char c : text) {
    if (c != ',' && c != '.') out += c;
  }
  for (std::size_t p; (p = out.find("  ")) != std::string::npos;) out.erase(p, 1);
  const std::string kept = InputText;
  InputText = out;
  UpcaseInputText();
  out = InputText;
  InputText = kept;
  return out;
}

}  // namespace station
