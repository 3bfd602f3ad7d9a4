// Menus 1 to 3: the tone and timer table, the computer clock, the interface port and converter.
#include "pc/runtime.h"
#include "common/textscreen/textscreen.h"
#include "setup/setup.h"

namespace setup {

const char* const SetupModeNameTable[16] = {
    "FAX 480 LPM ...........:  ", "FAX 360 LPM ...........:  ", "FAX 240 LPM ...........:  ",
    "FAX 120 LPM ...........:  ", "FAX  90 LPM ...........:  ", "FAX  60 LPM ...........:  ",
    ".......................:  ", "NOAA one side picture..:  ", "COL-SSTV M1A    114 Sec:  ",
    "COL-SSTV S1A    110 Sec:  ", "COL-SSTV M1S    114 Sec:  ", "COL-SSTV S1S    110 Sec:  ",
    "COL-SSTV WR ... 180 Sec:  ", "COL-SSTV DX     269 Sec:  ", "B/W-SSTV ......   8 Sec:  ",
    "B/W-SSTV.......  32 Sec:  ",
};

const PortEntry PortTable[5] = {
    {"$0378", 0x0378}, {"$0278", 0x0278}, {"$03BC", 0x03BC}, {"$0368", 0x0368}, {"$0268", 0x0268},
};

namespace {

constexpr std::int16_t kNotApplicable = 32767;

std::uint8_t RowColor(int row) { return row % 2 == 0 ? 10 : 11; }

void DrawToneTimerScreen() {
  pc::ClrScr();
  pc::GotoXY(30, 2);
  pc::Write(std::string(kStationName) + " SETUP PROGRAM");
  pc::TextColor(10);
  textscreen::WriteLineAt(1, 4, "EXIT press Q");
  textscreen::WriteLineAt(1, 5, "Next menu press N");
  textscreen::WriteLineAt(1, 6, "Show all felts press #");
  pc::TextColor(13);
  textscreen::WriteLineAt(25, 7, "<--- START/STOP TONES --->");
  textscreen::WriteLineAt(25, 8, "<----B/W--->  <---COLOR-->");
  textscreen::WriteLineAt(25, 9, "START   STOP  START   STOP");
  pc::TextColor(12);
  pc::GotoXY(54, 7);
  pc::Write("<----  TIMER-OFFSET  --->");
  pc::GotoXY(54, 8);
  pc::Write("<---B/W--->   <--COLOR-->");
  pc::GotoXY(54, 9);
  pc::Write("  RX     TX     RX     TX");
  // The line end after the last caption scrolls the screen up by one row.
  pc::GotoXY(1, 10);
  for (int r = 1; r <= 16; ++r) {
    pc::TextColor(RowColor(r));
    pc::Writeln(SetupModeNameTable[r - 1]);
  }
  for (int k = 1; k <= 8; ++k) {
    for (int r = 1; r <= 16; ++r) {
      pc::TextColor(RowColor(r));
      pc::GotoXY(18 + 7 * k, 8 + r);
      const std::int16_t v = Setup.ModeTimingTable[r][k];
      if (v == kNotApplicable) {
        pc::Write("_____");
      } else {
        pc::Write(v, 5);
      }
    }
  }
}

}  // namespace

void ToneTimerScreen() {
  bool show_all = false;
  bool redraw = true;
  while (redraw) {
    redraw = false;
    DrawToneTimerScreen();
    for (int r = 1; r <= 16 && !redraw; ++r) {
      for (int k = 1; k <= 8 && !redraw; ++k) {
        std::int16_t& cell = Setup.ModeTimingTable[r][k];
        if (cell == kNotApplicable && !show_all) continue;
        pc::TextColor(RowColor(r));
        const std::string default_text = pc::Str(cell, 6);
        pc::GotoXY(24 + 7 * k, 8 + r);
        WriteBackspaces(static_cast<int>(default_text.size()));
        ReadAnswer();
        if (AnswerText == "*") AnswerText = "32767";
        if (AnswerText == "#") {
          show_all = true;
          redraw = true;
          continue;
        }
        if (AnswerText.empty()) AnswerText = default_text;
        if (AnswerWithin("qQ\x1b") || AnswerWithin("nN\x1b")) {
          pc::TextColor(15);
          return;
        }
        cell = static_cast<std::int16_t>(pc::Val(AnswerText));
        pc::GotoXY(18 + 7 * k, 8 + r);
        pc::Write(cell, 5);
        pc::Write(" ");
      }
    }
  }
  pc::TextColor(15);
}

void ClockScreen() {
  SetupHeader();
  textscreen::WriteLineAt(0, 4, "Computer clock frequency in MHz?");
  pc::GotoXY(1, 10);
  pc::Write("Enter computer clock frequency in MHz: ");
  pc::Write(Setup.ClockMhz);
  WriteBackspaces(2);
  ReadAnswer();
  if (AnswerWithin("qQ") || AnswerText.empty()) return;
  Setup.ClockMhz = static_cast<std::int16_t>(pc::Val(AnswerText));
}

void PortScreen() {
  SetupHeader();
  textscreen::WriteLineAt(0, 4, "Select I/O port address and number of A/D bit for your fax interface?");
  pc::GotoXY(1, 7);
  for (int i = 1; i <= 5; ++i) {
    pc::Write(i);
    pc::Write(": ");
    pc::Write(PortTable[i - 1].text);
    pc::Write("     ");
  }
  pc::Writeln();
  pc::Writeln();
  // A choice outside the table asks again, as the converter prompt below does.
  for (;;) {
    textscreen::WriteLineAt(1, 9, "Enter no. ....................: ");
    pc::Write(Setup.PortChoice);
    WriteBackspaces(1);
    ReadAnswer();
    if (AnswerWithin("qQ")) return;
    if (AnswerText.empty()) break;
    const long choice = pc::Val(AnswerText);
    if (choice >= 1 && choice <= 5) {
      Setup.PortChoice = static_cast<std::uint8_t>(choice);
      Setup.PortAddress = PortTable[choice - 1].address;
      break;
    }
  }
  textscreen::WriteLineAt(1, 11, std::string(79, static_cast<char>(205)));
  textscreen::WriteLineAt(1, 13, "Select number of bit in A/D converter");
  textscreen::WriteLineAt(1, 15, "Your        Bit       Number of color step");
  textscreen::WriteLineAt(1, 16, "choice      A/D         B/W       Color");
  textscreen::WriteLineAt(1, 18, "1:            4          16         256");
  textscreen::WriteLineAt(1, 19, "2:            4          16        4096");
  textscreen::WriteLineAt(1, 20, "3:            5          32       32768");
  for (;;) {
    textscreen::WriteLineAt(1, 24, "Enter no. ....................: ");
    pc::Write(Setup.AdResolution);
    WriteBackspaces(1);
    ReadAnswer();
    if (AnswerWithin("qQ")) return;
    if (AnswerText.empty()) AnswerText = pc::Str(Setup.AdResolution);
    Setup.AdResolution = static_cast<std::uint16_t>(pc::Val(AnswerText));
    if (AnswerText == "1" || AnswerText == "2" || AnswerText == "3") return;
  }
}

}  // namespace setup
