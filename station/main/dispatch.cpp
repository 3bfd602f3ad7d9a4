// The global key handler of the main loop: what a key left by a receive loop does between two
// passes (mode keys, "L", "M", Alt-T, Alt-W, the transmit keys), and the text-screen mode menu.
#include "station/main/dispatch.h"

#include <cstdint>
#include <string>

#include "pc/graph.h"
#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/modeselect.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/pictures/chooserstate.h"
#include "station/receive/loadscreen.h"
#include "station/screen/rxframe.h"
#include "station/transmit/sections.h"
#include "station/transmit/txshow.h"

namespace station {

namespace {

// Extended key codes.
constexpr std::uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64;
constexpr std::uint8_t kShiftF10 = 93;
constexpr std::uint8_t kCtrlF1 = 94, kCtrlF2 = 95, kCtrlF3 = 96, kCtrlF4 = 97, kCtrlF5 = 98, kCtrlF6 = 99,
                       kCtrlF7 = 100, kCtrlF8 = 101;
constexpr std::uint8_t kAltF5 = 108, kAltF6 = 109, kAltF9 = 112, kAltF10 = 113;
constexpr std::uint8_t kF12 = 134;
constexpr std::uint8_t kAltT = 20;
constexpr std::uint8_t kAltW = 17;
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kRestartKey = 220;

// A FAX mode key: the mode with its parameters, the normal layout and the key's interlace
// (F4 keeps the current one).
void SelectFaxMode(std::uint16_t mode, std::uint16_t interlace) {
  ModeNumber = mode;
  SetModeParameters(ModeNumber);
  DisplayLayout = 1;
  if (interlace != 0) Interlace = interlace;
}

// "L" and Alt-T: the picture-loading or the picture-turning screen, then the key is consumed.
void OpenPictureScreen(void (*screen)(std::uint8_t)) {
  ListContext = 0;
  screen(1);
  PictureX = 0;
  PictureY = 0;
  ClearKey();
}

// F5 and F6: a black-and-white SSTV mode with its tile layout.
void SelectBwSstvMode(std::uint16_t mode) {
  ModeNumber = mode;
  SetBwSstvLayout(ModeNumber);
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

}  // namespace

void HandleGlobalKeys() {
  // Alt-W left by the colour SSTV receive screens: the transmit slide show, then back to that
  // screen (the main loop enters it again and it goes on where it left). The key record stays as
  // the show left it, but for its Esc, which would end the main loop: the picture starts again.
  if (LastKey.already_read == 1 && LastKey.character == 0 && LastKey.code == kAltW) {
    LastKey.already_read = 0;
    ShowTransmitFiles();
    if (LastKey.character == kEsc) LastKey.character = kRestartKey;
    return;
  }
  for (;;) {
    PreviousLayout = static_cast<std::uint8_t>(DisplayLayout);
    ToneOff();
    const std::uint16_t entry_mode = ModeNumber;
    if (LastKey.already_read == 0) ReadKeyCode();
    LastKey.already_read = 0;

    switch (LastKey.character) {
      case '0': ClearKey(); break;
      case 'L':
      case 'l': OpenPictureScreen(LoadPictureScreen); break;
      case 'M':
      case 'm':
        SelectModeMenu();
        LastKey.character = 0;
        break;
      default: break;
    }

    if (LastKey.character == 0 && LastKey.code != 0) {
      switch (LastKey.code) {
        case kAltT: OpenPictureScreen(TurnPictureScreen); break;
        case kF1: SelectFaxMode(1, 1); break;
        case kF2: SelectFaxMode(2, 1); break;
        case kF3: SelectFaxMode(3, 1); break;
        case kF4:
          SelectFaxMode(4, 0);
          ClearKey();
          break;
        case kF5: SelectBwSstvMode(15); break;
        case kF6: SelectBwSstvMode(16); break;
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

}  // namespace station
