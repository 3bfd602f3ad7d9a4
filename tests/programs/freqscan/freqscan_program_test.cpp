// FREQSCAN.EXE run as a whole, headless in simulated time with key scripts and a known signal on
// a serial port's modem-status input: the menu and its prompts, the frequency screen, the
// spectrum and the sweeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/fonts.h"
#include "tests/support/png_image.h"
#include "tests/support/station_folder.h"

namespace {

using testsupport::RgbImage;
using testsupport::RunDeliverable;
using testsupport::TempStationFolder;

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows(1);  // rows[1] is the top row
  std::string row;
  for (char c : screen) {
    if (c == '\n') {
      rows.push_back(row);
      row.clear();
    } else {
      row += c;
    }
  }
  rows.resize(26);
  return rows;
}

struct ProgramRun {
  TempStationFolder folder;
  testsupport::RunResult result;

  // "@name" in the script is a file in the test's folder.
  void Start(const std::string& script, std::vector<std::string> options = {}) {
    std::string text;
    for (char c : script) text += c == '@' ? (folder.path() / "").string() : std::string(1, c);
    folder.WriteFile("keys.txt", text);
    folder.Install("LITT.CHR");
    options.push_back("--script=" + (folder / "keys.txt").string());
    options.push_back("--max-seconds=60");
    options.push_back("--text-at-exit=" + (folder / "exit.txt").string());
    result = RunDeliverable(folder, "FREQSCAN.EXE", options);
  }
  // Types keys, snaps the screen after wait seconds, then leaves with q and Esc.
  RgbImage SnapAfter(const std::string& keys, const std::string& wait, const std::string& signal) {
    Start("type \"" + keys + "\"\nwait " + wait + " snap @sweep.png\nkey q\nkey Esc\n", {"--serial-in=" + signal});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    return Snap("sweep.png");
  }
  std::vector<std::string> Screen(const std::string& name) const { return Rows(folder.ReadFile(name)); }
  RgbImage Snap(const std::string& name) const { return testsupport::ReadPng(folder / name); }
};

// The value on the frequency screen, -1 when the line is not there.
long ShownFrequency(const std::vector<std::string>& screen) {
  const std::string& row = screen[10];
  const std::string lead = std::string(29, ' ') + "FREQENCY: ";
  if (row.rfind(lead, 0) != 0 || row.size() != lead.size() + 11 || row.substr(row.size() - 3) != " Hz") return -1;
  return std::strtol(row.substr(lead.size(), 8).c_str(), nullptr, 10);
}

enum Colour { kBlack, kBlue, kLightGrey, kLightBlue, kLightGreen, kLightRed, kYellow, kOther };
Colour At(const RgbImage& img, int x, int y) {
  const std::uint8_t* p = img.at(x, y);
  struct Known {
    std::uint8_t r, g, b;
    Colour c;
  };
  static const Known known[] = {{0, 0, 0, kBlack},         {0, 0, 170, kBlue},         {170, 170, 170, kLightGrey},
                                {85, 85, 255, kLightBlue}, {85, 255, 85, kLightGreen}, {255, 85, 85, kLightRed},
                                {255, 255, 85, kYellow}};
  for (const Known& k : known) {
    if (p[0] == k.r && p[1] == k.g && p[2] == k.b) return k.c;
  }
  return kOther;
}

// The text of count cells of the 8 x 8 graphics font from (x, y) drawn in colour c; "?" for a
// cell that is no character.
std::string GraphicsText(const RgbImage& img, int x, int y, int count, Colour c) {
  std::string text;
  for (int k = 0; k < count; ++k) {
    char found = '?';
    for (int ch = 32; ch < 127 && found == '?'; ++ch) {
      bool same = true;
      for (int row = 0; row < 8 && same; ++row) {
        for (int col = 0; col < 8 && same; ++col) {
          const bool dot = (kFontCp865_8x8[ch * 8 + row] & (0x80 >> col)) != 0;
          same = dot == (At(img, x + 8 * k + col, y + row) == c);
        }
      }
      if (same) found = static_cast<char>(ch);
    }
    text += found;
  }
  return text;
}

// Rows of column x in colour c, top to bottom.
std::vector<int> RowsIn(const RgbImage& img, int x, Colour c, int from = 0, int to = 479) {
  std::vector<int> rows;
  for (int y = from; y <= to; ++y) {
    if (At(img, x, y) == c) rows.push_back(y);
  }
  return rows;
}

TEST(FreqscanProgram, MenuShowsTheStartValuesAndEscRestoresTheScreen) {
  ProgramRun run;
  run.Start("text @menu.txt\nkey Esc\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const auto menu = run.Screen("menu.txt");
  const std::string in(19, ' ');
  EXPECT_EQ(menu[1], std::string(25, ' ') + "FREQUENCY SCANNER ON COMPORT");
  EXPECT_EQ(menu[3], in + "  1: SHOW FREKVENSSPECTRUM");
  EXPECT_EQ(menu[5], in + "  3: SHOW GRAPHICS CONTINUE SWEEP");
  EXPECT_EQ(menu[6], in + "  4: TIMEBASE MAX SPEED");
  EXPECT_EQ(menu[12], in + "  0: TIMEBASE 100 SEC");
  EXPECT_EQ(menu[13], in + "  S: SIGNAL SYNC IS OFF");
  EXPECT_EQ(menu[14], in + "  L: GRAPHICS SCOPE CURVES");
  EXPECT_EQ(menu[15], in + "  G: TIMEBASE GRAD .....:    30 mS");
  EXPECT_EQ(menu[16], in + "  B: BUTTOM FREQ........:   500 Hz");
  EXPECT_EQ(menu[17], in + "  T: TOP FREQ...........: 2500 Hz");
  EXPECT_EQ(menu[18], in + "  C: CHANGE COMPORT ADR.: $03F8");
  EXPECT_EQ(menu[19], in + "  I: CHANGE IRQ NO......: 4");
  EXPECT_EQ(menu[20], in + "  F: SHOW FREQUENCY");
  EXPECT_EQ(menu[21], in + "ESC: EXIT");
  EXPECT_EQ(menu[23], std::string(24, ' ') + "SELECT MENU:");
  for (const std::string& row : run.Screen("exit.txt")) EXPECT_EQ(row, "");
}

TEST(FreqscanProgram, TogglesPresetsAndIgnoredKeys) {
  ProgramRun run;
  // x is not a menu key; "7" sets the 10-second time base with its 500 ms grid.
  run.Start("snap @first.png\ntype \"xSL7\"\ntext @menu.txt\nsnap @menu.png\ntype \"sl4\"\ntext @back.txt\nkey Esc\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const std::string in(19, ' ');
  const auto menu = run.Screen("menu.txt");
  EXPECT_EQ(menu[13], in + "  S: SIGNAL SYNC IS ON");
  EXPECT_EQ(menu[14], in + "  L: GRAPHICS SOLID CURVES");
  EXPECT_EQ(menu[15], in + "  G: TIMEBASE GRAD .....:   500 mS");
  const auto back = run.Screen("back.txt");
  EXPECT_EQ(back[13], in + "  S: SIGNAL SYNC IS OFF");
  EXPECT_EQ(back[14], in + "  L: GRAPHICS SCOPE CURVES");
  EXPECT_EQ(back[15], in + "  G: TIMEBASE GRAD .....:    50 mS");
  // The chosen preset's row is light green, the others yellow (16 pixel rows a text row).
  auto green_in_row = [](const RgbImage& img, int row) {
    int n = 0;
    for (int y = (row - 1) * 16; y < row * 16; ++y) {
      for (int x = 0; x < img.width; ++x) n += At(img, x, y) == kLightGreen;
    }
    return n;
  };
  const RgbImage first = run.Snap("first.png");
  const RgbImage chosen = run.Snap("menu.png");
  EXPECT_GT(green_in_row(first, 6), 0) << "max speed at the start";
  EXPECT_EQ(green_in_row(first, 9), 0);
  EXPECT_EQ(green_in_row(chosen, 6), 0);
  EXPECT_GT(green_in_row(chosen, 9), 0) << "the 10-second preset";
  EXPECT_EQ(green_in_row(chosen, 20), 0) << "labels in yellow";
}

TEST(FreqscanProgram, SpaceInAContinuousSweepPausesUntilTheNextSpace) {
  ProgramRun run;
  // x and q during the pause are read and dropped; the pause ends at the second space.
  run.Start(
      "type \"3\"\nwait 0.5 key Space\nwait 0.2 snap @paused1.png\nkey x\nkey q\nwait 0.5 snap @paused2.png\n"
      "key Space\nwait 0.5 snap @running.png\nkey q\ntext @menu.txt\nkey Esc\n",
      {"--serial-in=square:1500"});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const RgbImage paused = run.Snap("paused1.png");
  EXPECT_FALSE(RowsIn(paused, 301, kLightGreen).empty());
  EXPECT_TRUE(paused == run.Snap("paused2.png")) << "nothing drawn while paused";
  EXPECT_FALSE(paused == run.Snap("running.png")) << "the sweeps went on";
  EXPECT_EQ(run.Screen("menu.txt")[1], std::string(25, ' ') + "FREQUENCY SCANNER ON COMPORT");
}

TEST(FreqscanProgram, FrequencyScreenShowsTheRunningValue) {
  struct Case {
    double hz;
    std::string line;
    double reads;  // the ring input interrupts once per period, the others at both edges
  };
  // Every reading within 1 % of the value the counter measures; the screen counts in whole
  // hertz and shows one above the mean, so a value under 100 Hz may read one above it.
  // 10 kHz reads 1193181 div 119 = 10026 or div 120 = 9943.
  const std::vector<Case> cases = {
      {100, "dsr", 100},   {300, "dsr", 300},  {500, "dsr", 500},   {700, "dsr", 700},    {1000, "dsr", 1000},
      {3000, "dsr", 3000}, {100, "ri", 50},    {300, "ri", 150},    {500, "ri", 250},     {700, "ri", 350},
      {1000, "ri", 500},   {3000, "ri", 1500}, {3000, "dcd", 3000}, {10000, "dcd", 9985}, {10000, "cts", 9985},
      {20000, "ri", 9985}, {0, "cts", 0},  // no signal
  };
  for (const Case& c : cases) {
    const std::string signal = c.hz > 0 ? "square:" + std::to_string(static_cast<int>(c.hz)) : "none";
    SCOPED_TRACE(signal + " " + c.line);
    // Ten readings 0.7 s apart.
    std::string script = "key F\nwait 1 text @f0.txt\n";
    for (int i = 1; i < 10; ++i) script += "wait 0.7 text @f" + std::to_string(i) + ".txt\n";
    ProgramRun run;
    run.Start(script + "key Esc\n", {"--serial-in=" + signal, "--serial-line=" + c.line});
    EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
    const auto screen = run.Screen("f0.txt");
    EXPECT_EQ(screen[5], std::string(19, ' ') + "SHOW FREQUENCY ON COMPORT WITH ADR: $03F8");
    EXPECT_EQ(screen[24], std::string(25, ' ') + "MAIN MENU THEN PRESS <Q> KEY");
    EXPECT_EQ(screen[25], std::string(27, ' ') + "EXIT THEN PRESS <ESC> KEY");
    const double tolerance = std::max(c.reads * 0.01, c.reads < 100 ? 1.0 : 0.0);
    for (int i = 0; i < 10; ++i) {
      const long shown = ShownFrequency(run.Screen("f" + std::to_string(i) + ".txt"));
      EXPECT_NEAR(static_cast<double>(shown), c.reads, tolerance) << "reading " << i;
    }
  }
}

TEST(FreqscanProgram, PromptsChangePortLineAndRange) {
  // The signal is on the second port (line 3): the default port and line see nothing.
  const std::string clear = "key Home\nkey Del\nkey Del\nkey Del\nkey Del\nkey Del\n";
  ProgramRun run;
  run.Start("type \"c\"\ntext @askport.txt\n" + clear + "type \"2F8\\r\"\n" +
                "type \"i\"\ntext @askirq.txt\ntype \"9\\r\"\ntext @refused.txt\n"
                "type \"i3\\r\"\ntext @menu.txt\n"
                "type \"t\"\n" +
                clear +
                "key Enter\ntext @top.txt\n"
                "type \"b\"\ntype \"1000\\r\"\ntext @bottom.txt\n"
                "type \"g\"\n" +
                clear +
                "type \"xyz\\r\"\ntext @grid.txt\n"
                "key F\nwait 1 text @f.txt\nkey Esc\n",
            {"--serial-in=square:10000", "--serial-line=dcd", "--serial-port=2F8"});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const std::string in(19, ' ');
  EXPECT_EQ(run.Screen("askport.txt")[23], in + "INDTAST COMPORT ADR. IN HEX: $03F8");
  EXPECT_EQ(run.Screen("askirq.txt")[23], in + "INDTAST IRQ FOR ADR.: $2F8: 4");
  const auto refused = run.Screen("refused.txt");
  EXPECT_EQ(refused[18], in + "  C: CHANGE COMPORT ADR.: $2F8") << "the dollar sign put in front";
  EXPECT_EQ(refused[19], in + "  I: CHANGE IRQ NO......: 4") << "line 9 has no mask entry";
  EXPECT_EQ(run.Screen("menu.txt")[19], in + "  I: CHANGE IRQ NO......: 3");
  const auto top = run.Screen("top.txt");
  EXPECT_EQ(top[17], in + "  T: TOP FREQ...........: 2500 Hz") << "an empty answer keeps the value";
  EXPECT_EQ(run.Screen("bottom.txt")[16], in + "  B: BUTTOM FREQ........:  1000 Hz");
  EXPECT_EQ(run.Screen("grid.txt")[15], in + "  G: TIMEBASE GRAD .....:     0 mS") << "not a number gives 0";
  const auto f = run.Screen("f.txt");
  EXPECT_EQ(f[5], std::string(19, ' ') + "SHOW FREQUENCY ON COMPORT WITH ADR: $2F8");
  EXPECT_GE(ShownFrequency(f), 9944);
  EXPECT_LE(ShownFrequency(f), 10027);

  // Only the port changed: the counter listens on line 4, where the second port does not interrupt.
  ProgramRun wrong_line;
  wrong_line.Start("type \"c\"\n" + clear + "type \"2F8\\r\"\nkey F\nwait 1 text @f.txt\nkey Esc\n",
                   {"--serial-in=square:10000", "--serial-line=dcd", "--serial-port=2F8"});
  EXPECT_EQ(ShownFrequency(wrong_line.Screen("f.txt")), 0);
}

// The port answer must be the address of a serial port of the machine in hexadecimal; anything
// else is refused with the reason on the menu's next showing, and the counter stays on the old
// port, still measuring.
TEST(FreqscanProgram, APortAnswerThatIsNoSerialPortIsRefusedWithItsReason) {
  const std::string clear = "key Home\nkey Del\nkey Del\nkey Del\nkey Del\nkey Del\n";
  const std::string in(19, ' ');
  struct Case {
    const char* answer;
    const char* said;  // row 22 of the menu after the answer
  };
  const Case cases[] = {
      {"ZZZ", "  C: $ZZZ REFUSED: NOT A HEX NUMBER"},
      {"-1", "  C: $-1 REFUSED: NOT A HEX NUMBER"},
      {"0", "  C: $0 REFUSED: NOT A COMPORT ADR."},
      {"3F8123", "  C: $3F812 REFUSED: NOT A COMPORT ADR."},  // the field takes five characters
      {"1D", "  C: $1D REFUSED: NOT A COMPORT ADR."},
      {"3C", "  C: $3C REFUSED: NOT A COMPORT ADR."},
      {"3F9", "  C: $3F9 REFUSED: NOT A COMPORT ADR."},
      {"400", "  C: $400 REFUSED: NOT A COMPORT ADR."},
      {"378", "  C: $378 REFUSED: NO COMPORT AT THIS ADR."},  // the printer port
      {"", ""},                                               // an empty answer keeps the port without a word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ProgramRun run;
    run.Start("type \"c\"\n" + clear + "type \"" + c.answer + "\\r\"\ntext @menu.txt\nkey q\ntext @next.txt\n" +
                  "key F\nwait 1 text @f.txt\nkey Esc\n",
              {"--serial-in=square:10000", "--serial-line=cts", "--serial-port=3F8"});
    EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
    const auto menu = run.Screen("menu.txt");
    EXPECT_EQ(menu[18], in + "  C: CHANGE COMPORT ADR.: $03F8");
    EXPECT_EQ(menu[22], *c.said == '\0' ? "" : in + c.said);
    EXPECT_EQ(run.Screen("next.txt")[22], "") << "said once";
    EXPECT_GE(ShownFrequency(run.Screen("f.txt")), 9944);
  }
}

TEST(FreqscanProgram, SpectrumBuildsABarAtTheSignal) {
  ProgramRun run;
  run.Start("key 1\nwait 2 snap @spectrum.png\nkey c\nsnap @cleared.png\nkey q\ntext @menu.txt\nkey Esc\n",
            {"--serial-in=square:1500"});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const RgbImage img = run.Snap("spectrum.png");
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 480);
  // 500..2500 Hz over 640 columns: 1500 Hz lies at column 320; the bar has grown to its limit.
  EXPECT_EQ(RowsIn(img, 320, kLightGreen, 0, 454).front(), 453 - 410);
  // The counter's resolution and the interrupts' latency spread the values over a few columns.
  int tallest = 0;
  std::size_t tallest_rows = 0;
  for (int x = 0; x < 640; ++x) {
    const std::size_t rows = RowsIn(img, x, kLightGreen, 0, 454).size();
    if (rows == 0) continue;
    EXPECT_NEAR(x, 320, 10);
    if (rows > tallest_rows) {
      tallest_rows = rows;
      tallest = x;
    }
  }
  EXPECT_NEAR(tallest, 320, 2);
  // The axis in yellow with its ticks, the title in light blue.
  EXPECT_EQ(At(img, 100, 455), kYellow);
  EXPECT_EQ(At(img, 64, 459), kYellow);
  EXPECT_EQ(At(img, 63, 459), kBlack);
  int title = 0;
  for (int x = 0; x < 640; ++x) title += At(img, x, 6) == kLightBlue;
  EXPECT_GT(title, 50);
  // "c" starts afresh: no bar has come back yet.
  const RgbImage cleared = run.Snap("cleared.png");
  EXPECT_LE(RowsIn(cleared, 320, kLightGreen, 0, 454).size(), 4u);
  EXPECT_EQ(run.Screen("menu.txt")[1], std::string(25, ' ') + "FREQUENCY SCANNER ON COMPORT");
}

TEST(FreqscanProgram, OneSweepDrawsTheSignalAndSwitchesToContinuous) {
  ProgramRun run;
  run.Start("wait 0.5 key 2\nwait 1 snap @one.png\ntype \"3\"\nwait 1 snap @cont.png\nkey Esc\n",
            {"--serial-in=square:1500"});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const RgbImage one = run.Snap("one.png");
  // 1500 Hz in 500..2500 is row 480 - 240; the counter's resolution moves it a few rows.
  // Columns off the grid dots (every 8th column of row 240 is a dot) and off the footer's time
  // lines (dotted in light grey from row 0, every fourth row: 240 is one of them).
  for (int x = 3; x <= 600; x += 8) {
    if (At(one, x, 4) == kLightGrey) continue;
    const auto green = RowsIn(one, x, kLightGreen);
    ASSERT_FALSE(green.empty()) << x;
    EXPECT_NEAR(green.front(), 240, 6) << x;
    EXPECT_NEAR(green.back(), 240, 6) << x;
  }
  // The five stop words and the five new-scan words in light red beside the labels.
  EXPECT_FALSE(RowsIn(one, 612, kLightRed, 389, 428).empty());
  EXPECT_FALSE(RowsIn(one, 612, kLightRed, 440, 479).empty());
  // The dotted grid in light blue (column 0 carries the footer's first time line); none of the
  // curve beyond column 600.
  EXPECT_EQ(At(one, 8, 48), kLightBlue);
  EXPECT_EQ(At(one, 16, 96), kLightBlue);
  EXPECT_EQ(At(one, 9, 48), kBlack);
  EXPECT_EQ(At(one, 0, 4), kLightGrey);
  EXPECT_TRUE(RowsIn(one, 601, kLightGreen).empty());
  // "3" at the one-sweep wait became the next choice: continuous sweeps without the words.
  const RgbImage cont = run.Snap("cont.png");
  EXPECT_TRUE(RowsIn(cont, 612, kLightRed).empty());
  EXPECT_NEAR(RowsIn(cont, 301, kLightGreen).front(), 240, 6);
}

TEST(FreqscanProgram, ValuesAboveTheRangeAreMarkedExceptInFreeContinuousSweeps) {
  struct Case {
    std::string keys;
    bool marked;
  };
  const std::vector<Case> cases = {{"2", true}, {"3", false}, {"S3", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ProgramRun run;
    const RgbImage img = run.SnapAfter(c.keys, "1", "square:2800");
    // The one-sweep footer's time lines start at row 0, over the marks.
    int red = 0, lines = 0;
    for (int x = 0; x <= 600; ++x) {
      red += At(img, x, 0) == kLightRed;
      lines += At(img, x, 0) == kLightGrey;
    }
    if (c.marked) {
      EXPECT_GT(red + lines, 590);
      EXPECT_LT(lines, 30);
    } else {
      EXPECT_EQ(red, 0);
    }
  }
}

TEST(FreqscanProgram, SynchronisedSweepWaitsForTheSignal) {
  ProgramRun run;
  run.Start("type \"S2\"\nwait 1 snap @waiting.png\nkey q\nkey Esc\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const RgbImage img = run.Snap("waiting.png");
  for (int x = 0; x <= 600; x += 50) EXPECT_TRUE(RowsIn(img, x, kLightGreen).empty()) << x;
  EXPECT_FALSE(RowsIn(img, 612, kLightRed, 389, 428).empty());
  EXPECT_TRUE(RowsIn(img, 612, kLightRed, 440, 479).empty()) << "the sweep has not run";
}

// The one-sweep footer: the sweep's time in BIOS ticks of 55 ms as its line time, and a dotted
// time line at every grid step, a column lasting ticks x 54.8 / 640 ms. At the top speed a sweep
// lasts as long as the drawing of its 601 columns of 480 pixels takes: about half a second.
TEST(FreqscanProgram, SweepFooterShowsTheLineTimeAndItsTimeGrid) {
  struct Case {
    std::string keys;  // a time-base preset, then one sweep
    int grid_ms;
    int min_ticks, max_ticks;
  };
  const std::vector<Case> cases = {
      {"42", 50, 8, 13},    // at top speed
      {"52", 100, 18, 25},  // 1 ms after every column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ProgramRun run;
    const RgbImage img = run.SnapAfter(c.keys, "3", "square:1000");
    const std::string footer = GraphicsText(img, 0, 471, 21, kLightGrey);
    ASSERT_EQ(footer.substr(0, 10), "LINETIME: ") << footer;
    EXPECT_EQ(footer.substr(18), " mS") << footer;
    const double line_ms = std::strtod(footer.substr(10, 8).c_str(), nullptr);
    const int ticks = static_cast<int>(std::lround(line_ms / 55.0));
    EXPECT_DOUBLE_EQ(line_ms, ticks * 55.0) << footer;
    EXPECT_GE(ticks, c.min_ticks) << footer;
    EXPECT_LE(ticks, c.max_ticks) << footer;
    EXPECT_EQ(
        GraphicsText(img, 200, 471, 18, kLightGrey),
        "TIMEBASE: " + std::string(5 - std::to_string(c.grid_ms).size(), ' ') + std::to_string(c.grid_ms) + " mS");
    std::vector<int> grid;
    for (int x = 0; x < 600; ++x) {
      if (!RowsIn(img, x, kLightGrey, 1, 440).empty()) grid.push_back(x);
    }
    ASSERT_GE(grid.size(), 5u);
    EXPECT_EQ(grid[0], 0);
    for (std::size_t i = 1; i < grid.size(); ++i) {
      EXPECT_NEAR(grid[i] - grid[i - 1], c.grid_ms / (ticks * 54.8 / 640), 1.5) << i;
    }
  }
}

}  // namespace
