// Mode selection: what a key left by a receive loop does between two passes of the main loop,
// the SSTV mode keys, the mode menu, automatic mode detection and the seconds countdown.
#include "station/core/modeselect.h"

#include <cstdint>
#include <string>

#include "pc/graph.h"
#include "pc/pit.h"
#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "station/core/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/core/startup.h"
#include "station/core/timing.h"
#include "station/edition.h"
#include "station/pictures/chooserstate.h"
#include "station/receive/rxframe.h"
#include "station/receive/loadscreen.h"
#include "station/transmit/sections.h"

namespace station {

std::uint8_t PreviousLayout = 0;
std::uint16_t DetectCount = 0;
std::uint8_t ModeDetected = 0;

namespace {

// Extended key codes.
constexpr std::uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66;
constexpr std::uint8_t kShiftF10 = 93;
constexpr std::uint8_t kCtrlF1 = 94, kCtrlF2 = 95, kCtrlF3 = 96, kCtrlF4 = 97, kCtrlF5 = 98, kCtrlF6 = 99,
                       kCtrlF7 = 100, kCtrlF8 = 101;
constexpr std::uint8_t kAltF5 = 108, kAltF6 = 109, kAltF7 = 110, kAltF8 = 111, kAltF9 = 112, kAltF10 = 113;
constexpr std::uint8_t kF12 = 134;
constexpr std::uint8_t kAltT = 20;

// A key already consumed by a mode change.
constexpr std::uint8_t kConsumedKey = 219;

constexpr std::uint16_t kBlue = 31, kGreen = 992, kRed = 31744, kWhite = 32767, kBlack = 0;

void ClearKey() {
  LastKey.character = 0;
  LastKey.code = 0;
  LastKey.extended = 0;
}

// A FAX mode key: the mode with its parameters, the normal layout and the key's interlace
// (F4 keeps the current one).
void SelectFaxMode(std::uint16_t mode, std::uint16_t interlace) {
  ModeNumber = mode;
  SetModeParameters(ModeNumber);
  DisplayLayout = 1;
  if (interlace != 0) Interlace = interlace;
}

// A colour SSTV or AVT mode key: the first tile, the free-running layout.
void SelectSstvMode(std::uint16_t mode) {
  ModeNumber = mode;
  TileIndex = 1;
  DisplayLayout = 202;
  TileOriginX = 0;
  TileOriginY = 0;
}

void ProgramReceiveRate() {
  EffectiveDivisor = static_cast<std::uint16_t>(PitDivisor + RxTimerOffset);
  SetTimerDivisor(EffectiveDivisor);
}

// The transmit keys: the section opens its file chooser at once (F1 pending).
void StartTransmit(std::uint8_t list_context) {
  ListContext = list_context;
  LastKey.character = 0;
  LastKey.code = kF1;
  LastKey.extended = 1;
  // Both tests run in turn: the FAX section may leave a mode that the SSTV section serves.
  if ((ModeNumber >= 1 && ModeNumber <= 8) || (ModeNumber >= 17 && ModeNumber <= 24)) {
    FaxTransmitSection();
  }
  if ((ModeNumber >= 9 && ModeNumber <= 16) || (ModeNumber >= 25 && ModeNumber <= 48)) {
    SstvTransmitSection();
  }
}

bool InModeKeyRange(std::uint8_t code) {
  return (code >= 59 && code <= 68) || (code >= 84 && code <= 113) || code == kF12;
}

// One slot of the detection clock: the timer count divided by 1000 changes about 2403 times a
// second at the standard rate.
void CountDetectSlot() {
  while (ReadTimerCount() / 1000 == LastSlot) {
  }
  LastSlot = static_cast<std::uint16_t>(ReadTimerCount() / 1000);
  ++DetectCount;
}

}  // namespace

std::uint8_t DetectedModeKey(std::uint16_t count) {
  struct Band {
    std::uint16_t low, high;  // exclusive
    std::uint8_t key;
  };
  static constexpr Band kBands[] = {
      {1070, 1080, kF7},      // M1, about 446 ms
      {1026, 1046, kF8},      // S1, about 428 ms
      {1706, 1716, kCtrlF6},  // WR, about 711 ms
      {2520, 2532, kCtrlF5},  // DX, about 1050 ms
      {151, 155, kF5},        // B/W 8 s, about 64 ms
      {294, 300, kF6},        // B/W 32 s, about 123 ms
  };
  for (const Band& b : kBands) {
    if (count > b.low && count < b.high) return b.key;
  }
  return 0;
}

void HandleModeKeys(std::uint8_t reprogram) {
  if (!InModeKeyRange(LastKey.code) || LastKey.character != 0) {
    // The palette edition still refreshes the parameters for a key of the range.
    if (kPaletteEdition && InModeKeyRange(LastKey.code)) SetModeParameters(ModeNumber);
    return;
  }
  const std::uint16_t entry_mode = ModeNumber;
  ToneOff();
  bool mode_key = true;
  switch (LastKey.code) {
    case kF7:
      SelectSstvMode(27);
      PitDivisor = 33294;
      break;
    case kF8:
      SelectSstvMode(28);
      PitDivisor = 31935;
      break;
    case kCtrlF5: SelectSstvMode(30); break;
    case kCtrlF6: SelectSstvMode(29); break;
    case kAltF5: SelectSstvMode(33); break;
    case kAltF6: SelectSstvMode(34); break;
    case kAltF7:
    case kAltF8:
      SweepTone();
      mode_key = false;
      break;
    case kAltF9:
      SweepTone();
      LastKey.code = 0;
      mode_key = false;
      break;
    default: mode_key = false; break;
  }
  if (mode_key) {
    LastKey.character = kConsumedKey;
    LastKey.code = 0;
    LastKey.extended = 0;
  }
  if (ModeNumber != entry_mode && reprogram == 1) {
    SetModeParameters(ModeNumber);
    ProgramReceiveRate();
    TileIndex = 1;
    PictureX = 0;
    PictureY = 0;
    SetRxSstvParameters();
    pc::SetFillStyle(pc::SolidFill, FillColor(kBlack));
    pc::Bar(ScreenWidth / 2, 0, ScreenWidth, ScreenHeight);
  }
  SetModeParameters(ModeNumber);
}

void HandleGlobalKeys() {
  for (;;) {
    PreviousLayout = static_cast<std::uint8_t>(DisplayLayout);
    ToneOff();
    const std::uint16_t entry_mode = ModeNumber;
    if (LastKey.already_read == 0) ReadKeyCode();
    LastKey.already_read = 0;

    switch (LastKey.character) {
      case '0': ClearKey(); break;
      case 'L':
      case 'l':
        ListContext = 0;
        LoadPictureScreen(1);
        PictureX = 0;
        PictureY = 0;
        ClearKey();
        break;
      case 'M':
      case 'm':
        SelectModeMenu();
        LastKey.character = 0;
        break;
      default: break;
    }

    if (LastKey.character == 0 && LastKey.code != 0) {
      switch (LastKey.code) {
        case kAltT:
          ListContext = 0;
          TurnPictureScreen(1);
          PictureX = 0;
          PictureY = 0;
          ClearKey();
          break;
        case kF1: SelectFaxMode(1, 1); break;
        case kF2: SelectFaxMode(2, 1); break;
        case kF3: SelectFaxMode(3, 1); break;
        case kF4:
          SelectFaxMode(4, 0);
          ClearKey();
          break;
        case kF5:
          ModeNumber = 15;
          SetModeParameters(ModeNumber);
          TileIndex = 1;
          DisplayLayout = 200;
          TileWidth = static_cast<std::uint16_t>(MaxX / 4);
          TileHeight = static_cast<std::uint16_t>(MaxY / 3 - 10);
          TileOriginX = 0;
          TileOriginY = 0;
          break;
        case kF6:
          ModeNumber = 16;
          SetModeParameters(ModeNumber);
          TileIndex = 1;
          DisplayLayout = 201;
          TileWidth = static_cast<std::uint16_t>(MaxX / 2);
          TileHeight = 290;
          LastKey.character = 0;
          TileOriginX = 0;
          TileOriginY = 0;
          break;
        case kCtrlF1: SelectFaxMode(17, 1); break;
        case kCtrlF2: SelectFaxMode(18, 1); break;
        case kCtrlF3: SelectFaxMode(19, 3); break;
        case kCtrlF4: SelectFaxMode(20, 3); break;
        case kCtrlF5: SelectSstvMode(30); break;
        case kCtrlF6: SelectSstvMode(29); break;
        case kCtrlF7: SelectSstvMode(25); break;
        case kCtrlF8: SelectSstvMode(26); break;
        case kAltF5: SelectSstvMode(33); break;
        case kAltF6: SelectSstvMode(34); break;
        case kAltF9: ClearKey(); break;
        case kAltF10: StartTransmit(255); break;
        case kF12: StartTransmit(1); break;
        case kShiftF10: StartTransmit(1); break;
        default: break;
      }
      HandleModeKeys(0);
      if (ModeNumber != entry_mode) {
        SetModeParameters(ModeNumber);
        ProgramReceiveRate();
        TileIndex = 1;
        ClearKey();
      }
    }

    // The character stays, so that the main loop sees Esc.
    LastKey.code = 0;
    if (!pc::KeyPressed()) return;
  }
}

void SelectModeMenu() {
  const std::uint16_t entry_mode = ModeNumber;
  GraphicsOff();
  pc::TextBackground(0);
  pc::ClrScr();
  pc::GotoXY(36, 1);
  pc::TextColor(static_cast<std::uint8_t>(MaxColor & 0xFF));
  pc::Write("SELECT MODE");
  pc::GotoXY(12, 2);
  pc::TextColor(7);
  pc::Write("BLACK/WHITE MODE");
  pc::GotoXY(51, 2);
  pc::TextColor(2);
  pc::Write("COLOR MODE");
  pc::GotoXY(30, 24);
  pc::TextColor(15);
  pc::Write("Select mode: ");
  pc::Write(ModeNumber);

  int left_row = 4;
  int right_row = 4;
  for (int i = 1; i <= 20; ++i) {
    if (i <= 8 || i == 15 || i == 16) {
      pc::GotoXY(10, left_row++);
      pc::TextColor(7);
      pc::Write(i, 3);
      pc::Write(": ");
      pc::Write(ModeNameTable[i]);
    }
    if (i < 15 || i > 16) {
      pc::GotoXY(50, right_row++);
      pc::TextColor(3);
      pc::Write(i + 16, 3);
      pc::Write(": ");
      pc::Write(ModeNameTable[i]);
    }
  }

  long value = 0;
  do {
    pc::GotoXY(43, 24);
    std::string line = pc::ReadLn();
    value = line.empty() ? ModeNumber : pc::Val(line);
  } while (value < 1 || value > 34);

  // The black-and-white forms of the colour SSTV modes and the colour forms of the B/W SSTV
  // modes have no receiver of their own.
  if (value >= 9 && value <= 14) value += 16;
  if (value == 31 || value == 32) value -= 16;
  ModeNumber = static_cast<std::uint16_t>(value);
  SetModeParameters(ModeNumber);
  if (ModeNumber != entry_mode) ProgramReceiveRate();
  pc::TextColor(15);
  GraphicsOn(GraphDriver, GraphMode);
}

void DetectMode() {
  ModeDetected = 0;
  unsigned hits = 0;
  SetTimerDivisor(65535);
  pc::SetColor(DrawColor(kBlue));
  if (ModeNumber > 16) {
    pc::OutTextXY(590, 145, "ON");
  } else {
    pc::OutTextXY(200, ScreenHeight - 30, "AUTOMODE ON");
  }

  do {
    DetectCount = 0;
    ModeDetected = 0;
    while (!SyncActive() && !pc::KeyPressed()) {
    }
    while (SyncActive() && !pc::KeyPressed()) CountDetectSlot();
    while (!SyncActive() && !pc::KeyPressed()) CountDetectSlot();

    if (std::uint8_t key = DetectedModeKey(DetectCount); key != 0) {
      ModeDetected = 1;
      LastKey.character = 0;
      LastKey.code = key;
      LastKey.extended = 1;
    }
    hits = ModeDetected == 1 ? hits + 1 : 0;
    if (ModeNumber > 16) {
      pc::SetFillStyle(pc::SolidFill, FillColor(ModeDetected == 1 ? kGreen : kRed));
      pc::Bar(610, 145, 616, 151);
    }
  } while (!(ModeDetected == 1 && hits >= 4) && !pc::KeyPressed());

  pc::SetFillStyle(pc::SolidFill, FillColor(kBlack));
  if (ModeNumber > 16) {
    pc::Bar(590, 145, ScreenWidth, 155);
  } else {
    pc::Bar(200, ScreenHeight - 30, 300, ScreenHeight - 20);
  }
}

void Countdown(std::uint16_t seconds, std::uint16_t x, std::uint16_t y, std::uint16_t, std::uint16_t) {
  const unsigned color = pc::GetColor();
  const unsigned background = pc::GetBkColor();
  const std::uint16_t end = static_cast<std::uint16_t>(pc::BiosTickWord() + 19 * seconds);
  std::string shown;
  do {
    std::uint16_t left = static_cast<std::uint16_t>(end - pc::BiosTickWord());
    std::string text = pc::Str(left / 19 + 1, 2);
    if (text != shown) {
      pc::SetFillStyle(pc::SolidFill, FillColor(kBlack));
      pc::Bar(x, y, x + 19, y + 9);
      pc::SetColor(DrawColor(kWhite));
      pc::OutTextXY(x, y, text);
      shown = text;
    }
  } while (!pc::KeyPressed() && pc::BiosTickWord() <= end);
  pc::SetColor(DrawColor(static_cast<std::uint16_t>(color)));
  pc::SetFillStyle(pc::SolidFill, FillColor(static_cast<std::uint16_t>(background)));
  pc::Bar(x, y, x + 19, y + 9);
}

}  // namespace station
