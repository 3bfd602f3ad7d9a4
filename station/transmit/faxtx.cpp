#include "station/transmit/faxtx.h"

#include <cstdint>
#include <string>
#include <vector>

#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "common/colors/palette.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/edition.h"
#include "station/pictures/chooserstate.h"
#include "station/screen/rxframe.h"
#include "station/screen/tools.h"
#include "station/transmit/aids.h"
#include "station/transmit/compose.h"
#include "station/transmit/state.h"
#include "station/transmit/tones.h"
#include "station/transmit/txscreen.h"

namespace station {

namespace {

constexpr std::uint16_t kGreen = 736, kWhite = 0x7FFF;
// The label texts: colour word 1; in the 256-colour edition palette index 1, which is the cube
// index of colour word 6.
constexpr std::uint16_t kLabelInk = kEdition.fax_label_ink;
constexpr std::uint8_t kF1 = 59, kF10 = 68, kPageUp = 73, kAltT = 20, kAltC = 46, kAltN = 49;
constexpr int kPlaneStride[4] = {120, 120, 120, 250};

// Working state of the sending loops.
std::uint16_t FaxX = 0, FaxY = 0;
std::uint8_t ColorLine = 0;     // 0 red, 1 green, 2 blue
std::uint8_t LineEnded = 0;     // set by SendFaxBwPixel at a line tick
std::uint16_t LastReadRow = 0;  // row of the last pixel read

bool Extended(std::uint8_t code) { return LastKey.character == 0 && LastKey.code == code; }

void WaitSlots(std::uint16_t n) {
  for (std::uint16_t i = 0; i < n; ++i) WaitSlot();
}

void Slots(std::uint16_t hz, std::uint16_t n) {
  ToneOn(hz);
  WaitSlots(n);
}

void WaitLineTick() {
  while (!LineTick()) {
  }
}

// The timer at a new divisor with the line and slot clocks following it from the first count.
void RestartClock(std::uint16_t divisor) {
  SetTimerDivisor(divisor);
  LastLineQuotient = 0;
  LastSlot = static_cast<std::uint16_t>(ReadTimerCount() / SlotDivisor);
}

std::uint16_t TxDivisor() { return static_cast<std::uint16_t>(PitDivisor + TxTimerOffset); }

bool Plane(int plane, int row, int column) { return LineBuffer[(3 + row) * kPlaneStride[plane] + column][plane] != 0; }

// The picture's pixel word; the slots past the right edge repeat the last column.
std::uint16_t ReadPixel(std::uint16_t x, std::uint16_t y) {
  if (x >= Settings.ScreenWidth) x = static_cast<std::uint16_t>(Settings.ScreenWidth - 1);
  pc::GetPixel(x, y);
  LastReadRow = y;
  return pc::LastPixelWord();
}

std::uint16_t SlotDivisorFor(std::uint16_t per) {
  const std::uint32_t lines = static_cast<std::uint32_t>(Settings.ScreenWidth) * LinesPerMinute / per;
  if (lines == 0) pc::RunError(200);  // the run time's division by zero
  return static_cast<std::uint16_t>(1193181u / lines);
}

void DrawScreen(bool color) {
  TxBlackBar(Settings.ScreenWidth - 2, 0, Settings.ScreenWidth, Settings.ScreenHeight);
  TxBlackBar(0, Settings.ScreenHeight - 22, Settings.ScreenWidth, Settings.ScreenHeight);
  TxScreenText(
      1, Settings.ScreenHeight - 20, kGreen,
      std::string(" ") + ModeCaption(ModeNumber) + " G: Go (Transm.) S: Stop  Q: Receive   " + "PageUp: Zoom Pict");
  const std::string label = color ? ColorFaxInterlaceLabel(Interlace) : BwFaxInterlaceLabel(Interlace);
  TxScreenText(1, Settings.ScreenHeight - 10, kGreen,
               " Interlace: " + label + "        " + "F1: Load file  F10: Edit  B: Interlace ");
  DrawReplayBar(color ? 23 : 5, 0);
  pc::SetColor(TxInk(kGreen));
}

// The stop signal and, unless a key waits, the closing identification.
void SendStop() {
  SendStartStopTone(0);
  if (!pc::KeyPressed()) SendCwId(Settings.CwAtEnd);
}

// Start signal, identification and phasing lines; false when a key interrupted them.
bool SendOpening() {
  ManualSyncPasses = 0;
  RenderPictureLabel();
  SendStartStopTone(1);
  // The clock restarted with the signal: its first line tick is the one that passes.
  LastLineQuotient = 0xFFFF;
  LastSlot = static_cast<std::uint16_t>(ReadTimerCount() / SlotDivisor);
  if (pc::KeyPressed()) return false;
  SendCwId(Settings.CwAtStart);
  if (pc::KeyPressed()) return false;
  const std::uint16_t end = static_cast<std::uint16_t>(pc::BiosTickWord() + 364);
  ToneOn(1500);
  WaitLineTick();
  WaitLineTick();
  while (pc::BiosTickWord() <= end) {
    if (pc::KeyPressed()) return false;
    Slots(2300, 36);
    if (Settings.ScreenWidth >= 50) Slots(1500, static_cast<std::uint16_t>(Settings.ScreenWidth - 49));
    ToneOn(1500);
    WaitLineTick();
  }
  return true;
}

// The plane-3 ramp with the mode caption: white text on the left part, black on the right.
void SendModeRamp(int row) {
  for (int k = 0; k <= 200; ++k) {
    const bool set = Plane(3, row, k);
    const auto ramp = static_cast<std::uint16_t>(1500 + 4 * k);
    Slots(set ? (k < 120 ? 2300 : 1500) : ramp, 1);
  }
}

bool SendBwHeader() {
  for (int n = 0; n <= 20; ++n) {
    if (pc::KeyPressed()) return false;
    const int r = n / 2;
    Slots(1500, 36);
    for (int c = 0; c <= 90; ++c) Slots(Plane(0, r, c) ? 2300 : 1800, 1);
    for (int c = 0; c <= 118; ++c) Slots(Plane(2, r, c) ? 1500 : 2300, 1);
    SendModeRamp(r);
    for (int c = 0; c <= 100; ++c) Slots(Plane(1, r, c) ? 2300 : 1500, 1);
    ToneOn(1500);
    WaitLineTick();
  }
  Slots(1500, 26);
  RestartClock(TxDivisor());
  WaitLineTick();
  return true;
}

void SendColorBars(int line) {
  static constexpr int kBarLine[3] = {1, 2, 0};  // green, blue, red
  for (int b : kBarLine) Slots(line == b ? 2300 : 1500, 15);
}

bool SendColorHeader() {
  for (int n = 0; n <= 72; ++n) {
    if (pc::KeyPressed()) return false;
    const int r = n / 6, l = n % 3;
    Slots(1500, 36);
    for (int c = 0; c <= 90; ++c) Slots(Plane(0, r, c) || l == 0 ? 2300 : 1500, 1);
    for (int c = 0; c <= 118; ++c) Slots(!Plane(2, r, c) && l == 2 ? 2000 : 1500, 1);
    SendColorBars(l);
    SendModeRamp(r);
    SendColorBars(l);
    ToneOn(1500);
    for (int c = 0; c <= 88; ++c) Slots(Plane(1, r, c) && l != 0 ? 2300 : 1500, 1);
    ToneOn(1500);
    WaitLineTick();
  }
  Slots(1500, 12);
  RestartClock(TxDivisor());
  WaitLineTick();
  return true;
}

// After a sent row: the interlace repeat, the progress mark and the next row; false at the end.
bool NextRow(std::uint16_t& counter) {
  if (counter >= Interlace && Interlace > 1) {
    counter = 0;
    --FaxY;
  }
  pc::PutPixel(Settings.ScreenWidth - 1, FaxY, TxPixelInk(kWhite));
  ++FaxY;
  ++counter;
  return !pc::KeyPressed() && LastReadRow <= Settings.ScreenHeight - 23;
}

void SendBwPicture() {
  FaxY = 0;
  std::uint16_t counter = 0;
  do {
    WaitSlots(5);
    FaxX = 0;
    LineEnded = 0;
    while (LineEnded == 0 && !pc::KeyPressed()) {
      SendFaxBwPixel(GreyTone(ReadPixel(FaxX, FaxY)));
      if (FaxX < Settings.ScreenWidth) ++FaxX;
    }
  } while (NextRow(counter));
}

void SendColorPicture() {
  FaxY = 0;
  std::uint16_t counter = 0;
  do {
    FaxX = 0;
    ColorLine = 0;
    while (ColorLine < 3 && !pc::KeyPressed()) {
      const std::uint16_t w = ReadPixel(FaxX, FaxY);
      if constexpr (kPaletteEdition) {
        // 256-colour edition: the 6-bit component of the palette entry in steps of 12 Hz.
        SendFaxColorPixel(static_cast<std::uint16_t>(1500 + 12 * PaletteComponent(w, ColorLine)));
      } else {
        const std::uint16_t v = (w >> (10 - 5 * ColorLine)) & 31;
        SendFaxColorPixel(static_cast<std::uint16_t>(1500 + 26 * v));
      }
    }
  } while (NextRow(counter));
}

void Transmission(bool color) {
  if (SendOpening() && (color ? SendColorHeader() : SendBwHeader())) {
    if (color) {
      SendColorPicture();
    } else {
      SendBwPicture();
    }
  }
  SendStop();
}

void ShowAids(bool color) {
  if (LastKey.character != 0) return;
  if (LastKey.code == kAltT) ShowTextFonts(1, static_cast<std::int16_t>(Settings.ScreenHeight / 2));
  if (LastKey.code == kAltN) ShowXYNet(Settings.ScreenWidth, Settings.ScreenHeight, kGreen);
  if (LastKey.code == kPageUp) {
    ZoomMark = 250;
    ZoomPicture(0, 5, 320, 240);
    if (!color) pc::SetColor(TxInk(kGreen));
  }
  if (LastKey.code == kAltC) ShowColorScale(Settings.ScreenWidth, Settings.ScreenHeight, 255);
}

void Leave(bool color) {
  ToneOff();
  GraphicsOff();
  EffectiveDivisor = static_cast<std::uint16_t>(PitDivisor + RxTimerOffset);
  SetTimerDivisor(EffectiveDivisor);
  if (color) ZoomMark = 0;
}

void FaxScreen(bool color) {
  FaxX = 0;
  FaxY = 0;
  TakeTxScreenColor();
  pc::SetColor(TxInk(kGreen));
  SetModeParameters(ModeNumber);
  SlotDivisor = SlotDivisorFor(color ? 120 : 115);
  if (color && AbortFlag != 0) {
    SendStop();
    LastKey.character = 0;
    LastKey.code = kF1;
    LastKey.extended = 1;
    AbortFlag = 0;
    Leave(color);
    return;
  }
  if (TransmitDone != 0) return;
  RestartClock(TxDivisor());
  const std::uint16_t last_interlace = color ? 4 : 6;
  for (;;) {
    DrawScreen(color);
    ReadKeyCode();
    HandleToneKeys();
    ShowAids(color);
    const std::uint8_t c = LastKey.character;
    if (c == 'b' || c == 'B') Interlace = Interlace >= last_interlace ? 1 : static_cast<std::uint16_t>(Interlace + 1);
    if (c == 27) LastKey.character = 'Q';
    if (LastKey.character == 'q' || LastKey.character == 'Q' || Extended(kF1) || Extended(kF10)) {
      TransmitDone = 1;
      break;
    }
    if (c == 's' || c == 'S') {
      SendStop();
      TransmitDone = 1;
    } else if (c == 'g' || c == 'G') {
      Transmission(color);
      TransmitDone = 1;
    }
  }
  Leave(color);
}

}  // namespace

std::string BwFaxInterlaceLabel(std::uint16_t n) {
  static constexpr const char* kLabels[] = {"1/1", "2/1", "3/2", "4/3", "4/5", "5/6"};
  return n >= 1 && n <= 6 ? kLabels[n - 1] : "";
}

std::string ColorFaxInterlaceLabel(std::uint16_t n) {
  static constexpr const char* kLabels[] = {"1/1", "1/2", "2/3", "3/4", "4/5", "5/6"};
  return n >= 1 && n <= 6 ? kLabels[n - 1] : "   ";
}

void SendFaxBwPixel(std::uint16_t hz) {
  if (LineTick()) {
    ToneOn(1500);
    LineEnded = 1;
    FaxX = 0;
    return;
  }
  ToneOn(hz);
  WaitSlot();
}

void SendFaxColorPixel(std::uint16_t hz) {
  if (LineTick() && FaxX > 50) {
    Slots(1500, 11);
    FaxX = 0;
    ++ColorLine;
    return;
  }
  ToneOn(hz);
  WaitSlot();
  if (FaxX < Settings.ScreenWidth) ++FaxX;
}

void RenderPictureLabel() {
  const int w = Settings.ScreenWidth, h = Settings.ScreenHeight, x0 = w / 2;
  const unsigned kept = pc::GetColor();
  ReadRtc();
  for (auto& cell : LineBuffer) cell[0] = cell[1] = cell[2] = cell[3] = 0;
  std::vector<std::uint8_t> saved(pc::ImageSize(x0, h - 60, w - 1, h - 1));
  pc::GetImage(x0, h - 60, w - 1, h - 1, saved.data());
  TxBlackBar(x0, h - 60, w, h);
  const bool bw = ModeNumber < 16;
  const std::string caption = std::string(ModeCaption(ModeNumber)).substr(0, 12) + (bw ? "B/W" : "COLOR");
  TxScreenText(x0 + 8, h - 60, kLabelInk, kEdition.fax_label);
  TxScreenText(x0 + 8, h - 40, kLabelInk, "DE " + Settings.OwnCall);
  TxScreenText(x0 + 8, h - 20, kLabelInk, RtcDateText);
  TxScreenText(x0 + 170, h - 60, kLabelInk, caption);
  struct Sampled {
    int x, y, columns;
  };
  const Sampled area[4] = {{x0, h - 60, 120}, {x0, h - 40, 120}, {x0, h - 20, 120}, {x0 + 140, h - 60, 250}};
  for (int p = 0; p < 4; ++p) {
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c <= area[p].columns; ++c) {
        pc::GetPixel(area[p].x + c, area[p].y + r);
        LineBuffer[(3 + r) * kPlaneStride[p] + c][p] = (pc::LastPixelWord() & 0x7FFF) != 0 ? 1 : 0;
      }
    }
  }
  pc::PutImage(x0, h - 60, saved.data(), pc::NormalPut);
  const int a = ItemX > static_cast<int>(Settings.ScreenWidth) ? ItemX - 2 : ItemX + 15;
  pc::SetColor(DrawColor(kLabelInk));
  pc::Line(a, 0, a, ItemY);
  // 256-colour edition: the drawing colour in force before the label comes back.
  pc::SetColor(DrawColorReg(kWhite, static_cast<std::uint16_t>(kept)));
}

void TransmitFaxBw() { FaxScreen(false); }

void TransmitFaxColor() { FaxScreen(true); }

void ResetFaxTxState() {
  FaxX = 0;
  FaxY = 0;
  ColorLine = 0;
  LineEnded = 0;
  LastReadRow = 0;
}

}  // namespace station
