// The setup program's frame: start, the title line, the main menu and the end.
#include "pc/machine.h"
#include "pc/runtime.h"
#include "common/textscreen/textscreen.h"
#include "setup/setup.h"

namespace setup {

void SetupHeader() {
  pc::ClrScr();
  textscreen::WriteLineAt(30, 1, std::string(kStationName) + " SETUP PROGRAM");
}

void WriteBackspaces(int count) {
  if (count > 0) pc::Write(std::string(static_cast<std::size_t>(count), '\b'));
}

void ReadAnswer() { AnswerText = pc::ReadLn(40); }

bool AnswerWithin(const std::string& text) { return !AnswerText.empty() && text.find(AnswerText) != std::string::npos; }

namespace {

void (*const kMenuActions[9])() = {ToneTimerScreen,     ClockScreen,       PortScreen,   PathScreen, CallScreen,
                                   StartDefaultsScreen, VideoDriverScreen, GraphicsTest, nullptr};

const char* const kMenuItems[10] = {
    "  1: Set start/stop tones and timeroffset",
    "  2: Set AT-bus speed",
    "  3: Set port for interface and A/D resolution",
    "  4: Set path for RX/TX catalog",
    "  5: Set call and call option",
    "  6: Set default",
    "  7: Set videocard type and driver",
    "  8: Testing videocard",
    "  9: Save setup",
    "Esc: EXIT",
};

// False when the answer was yes and the file could not be written.
bool SaveWhenAsked() {
  SavePrompt();
  return !AnswerIsYes() || WriteSetupData();
}

}  // namespace

void SetupMainMenu() {
  std::string title = " S E T U P    F O R     ";
  for (const char* c = kStationName; *c != 0; ++c) {
    title += *c;
    title += ' ';
  }
  for (;;) {
    pc::ClrScr();
    textscreen::WriteLineAt(0, 3, title);
    for (int i = 0; i < 10; ++i) textscreen::WriteLineAt(20, 7 + i, kMenuItems[i]);
    textscreen::WriteLineAt(20, 19, "Select: ");
    textscreen::ReadKeyPair();
    const std::uint8_t key = textscreen::EditKeyChar;
    if (key == 27) {
      pc::ClrScr();
      if (SaveWhenAsked()) break;
      continue;  // not saved: back to the menu, to try again or leave without saving
    }
    if (key < '1' || key > '9') continue;
    const int item = key - '0';
    if (item == 9) {
      pc::ClrScr();
      if (SaveWhenAsked()) SetupChanged = 0;
    } else {
      kMenuActions[item - 1]();
      if (item != 8) SetupChanged = 1;
    }
  }
}

std::uint8_t StartTextAttr = 7;

void SetupMain() {
  StartTextAttr = pc::TextAttr;
  pc::ClrScr();
  pc::TextColor(15);
  pc::TextBackground(1);
  SetupDataDefaults();
  ReadSetupData();
  SetupMainMenu();
  pc::ClrScr();
  pc::TextColor(7);
  pc::TextBackground(0);
  pc::ClrScr();
  pc::Halt(0);
}

}  // namespace setup
