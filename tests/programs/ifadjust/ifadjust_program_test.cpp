// IFADJUST.EXE run as a whole, headless in simulated time with key scripts: the port address
// argument, the menu and its keys, the screens on the default interface with the speaker looped
// back to its input, and with no interface at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png_image.h"
#include "tests/support/screen_rows.h"
#include "tests/support/station_folder.h"

namespace {

using testsupport::RunDeliverable;
using testsupport::TempStationFolder;

constexpr const char* kProgram = "IFADJUST.EXE";

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows = testsupport::ScreenRows(screen);
  rows.insert(rows.begin(), std::string());  // rows[1] is the top row
  rows.resize(26);
  return rows;
}

// A row as the program centres a text, trailing blanks dropped as in the screen dumps.
std::string Centred(const std::string& text) {
  std::string row = std::string(39 - text.size() / 2, ' ') + text;
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// Runs the program with a key script; options go before the program's own arguments.
struct ProgramRun {
  TempStationFolder folder;
  testsupport::RunResult result;

  void Start(const std::string& script, std::vector<std::string> options = {},
             const std::vector<std::string>& args = {}) {
    // "@name" in the script is a file in the test's folder.
    std::string text;
    for (char c : script) text += c == '@' ? (folder.path() / "").string() : std::string(1, c);
    folder.WriteFile("keys.txt", text);
    options.push_back("--script=" + (folder / "keys.txt").string());
    options.push_back("--max-seconds=60");
    options.push_back("--text-at-exit=" + (folder / "exit.txt").string());
    options.push_back("--");
    for (const std::string& a : args) options.push_back(a);
    result = RunDeliverable(folder, kProgram, options);
  }
  std::vector<std::string> Screen(const std::string& name) const { return Rows(folder.ReadFile(name)); }
  std::string Path(const std::string& name) const { return (folder / name).string(); }
};

TEST(IfadjustProgram, MenuShowsItsItemsAndEscRestoresTheScreen) {
  ProgramRun run;
  run.Start("text @menu.txt\nkey Esc\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const auto menu = run.Screen("menu.txt");
  EXPECT_EQ(menu[9], "                   M E N U");
  EXPECT_EQ(menu[11], "                   1:  Display binary status");
  EXPECT_EQ(menu[18], "                   8:  Adjustment program for AM-part");
  EXPECT_EQ(menu[20], "                   0:");
  EXPECT_EQ(menu[21], "                   Esc: EXIT");
  EXPECT_EQ(menu[23], "                   Select:");
  EXPECT_EQ(menu[25], std::string(59, ' ') + "Base adr.: $0378");
  // The banners: block letters from column 2 and from column 52 on rows 1 to 7.
  // VELDO- fills columns 2 to 46, the stem of T stands in column 54.
  for (std::size_t r = 1; r <= 7; ++r) {
    const std::string& row = menu[r];
    ASSERT_GE(row.size(), 56u);
    EXPECT_EQ(row[0], ' ');
    EXPECT_EQ(row.substr(46, 5), "     ") << r;
    EXPECT_EQ(static_cast<std::uint8_t>(row[53]), 219) << r;
  }
  EXPECT_EQ(static_cast<std::uint8_t>(menu[1][1]), 219);   // V
  EXPECT_EQ(static_cast<std::uint8_t>(menu[1][51]), 219);  // T
  EXPECT_EQ(static_cast<std::uint8_t>(menu[4][45]), 219);  // the hyphen
  // After Esc the screen is cleared.
  for (const std::string& row : run.Screen("exit.txt")) EXPECT_EQ(row, "");
}

// The menu's last row up to the base address: the refused answer, if any, from column 20.
std::string Refusal(const std::string& refused) {
  std::string row(59, ' ');
  if (!refused.empty()) row.replace(19, 20 + refused.size(), "Not a port address: " + refused);
  return row;
}

TEST(IfadjustProgram, PortAddressFromTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    std::string lpt;           // where the interface sits
    std::string text;          // the address text shown
    std::string status;        // the status register line: 252 when the interface answers, 255 when not
    std::string refused = {};  // the refusal on the menu's last row
  };
  const std::string answers = "BASE + 1   252    3      1111-1100";
  const std::string nobody = "BASE + 1   255    0      1111-1111";
  const std::vector<Case> cases = {
      {{}, "0x378", "$0378", answers},
      {{"278"}, "0x278", "$278", answers},
      {{"278"}, "0x378", "$278", nobody},
      {{"$3BC"}, "0x3BC", "$3BC", answers},
      {{"3bc"}, "0x3BC", "$3bc", answers},
      {{"XYZ"}, "0x378", "$0378", answers, "$XYZ"},  // not a number: the default stays
      {{"0"}, "0x378", "$0378", answers, "$0"},      // would be the DMA controller's ports
      {{"278", "3BC"}, "0x378", "$0378", answers},   // two arguments: the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "none" : c.args[0]);
    ProgramRun run;
    run.Start("text @menu.txt\ntype \"1\"\nwait 0.5\ntext @status.txt\nkey Esc\n", {"--lpt=" + c.lpt}, c.args);
    EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
    EXPECT_EQ(run.Screen("menu.txt")[25], Refusal(c.refused) + "Base adr.: " + c.text);
    const auto status = run.Screen("status.txt");
    EXPECT_EQ(status[1], "BASEADR.: " + c.text);
    EXPECT_EQ(status[8], c.status);
  }
}

TEST(IfadjustProgram, ChangeBaseAddressInTheMenu) {
  struct Case {
    const char* answer;
    std::string text;
    std::string status;
    std::string refused = {};
  };
  const std::vector<Case> cases = {
      {"3bc", "$3bc", "BASE + 1   252    3      1111-1100"},
      {"", "$278", "BASE + 1   255    0      1111-1111"},
      {"zz", "$278", "BASE + 1   255    0      1111-1111", "$zz"},
      {"$0", "$278", "BASE + 1   255    0      1111-1111", "$0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ProgramRun run;
    run.Start(std::string("type \"9\"\ntext @ask.txt\ntype \"") + c.answer +
                  "\\r\"\ntext @menu.txt\ntype \"1\"\nwait 0.5\ntext @status.txt\nkey Esc\n",
              {"--lpt=0x3BC"}, {"278"});
    EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
    const auto ask = run.Screen("ask.txt");
    EXPECT_EQ(ask[10], Centred("Baseaddress is now: $278"));
    EXPECT_EQ(ask[14], Centred("Select new portaddress in HEX format: "));
    EXPECT_EQ(run.Screen("menu.txt")[25], Refusal(c.refused) + "Base adr.: " + c.text);
    EXPECT_EQ(run.Screen("status.txt")[8], c.status);
  }
}

TEST(IfadjustProgram, EachScreenLeavesItsKeyForTheMenu) {
  struct Case {
    const char* screen;
    const char* next;  // the key that ends it and chooses the next screen
    int row;
    std::string text;  // seen on the next screen
  };
  const std::string tone1200 = std::string(30, ' ') + "Tone is now 1200 Hz";
  const std::vector<Case> cases = {
      {"1", "4", 3, tone1200},
      {"2", "4", 3, tone1200},
      {"3", "4", 3, tone1200},
      {"4", "5", 3, std::string(30, ' ') + "Tone is now 1500 Hz"},
      {"5", "6", 3, std::string(30, ' ') + "Tone is now 2300 Hz"},
      {"6", "7", 1, std::string(19, ' ') + "The input on the interface must not be connected."},
      {"7", "1", 1, "BASEADR.: $0378"},
      {"8", "4", 3, tone1200},
      {"1", " ", 9, "                   M E N U"},  // any other key brings the menu back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " then '" + c.next + "'");
    ProgramRun run;
    run.Start(std::string("type \"") + c.screen + "\"\nwait 0.5\ntype \"" + c.next +
                  "\"\nwait 0.5\ntext @next.txt\nkey Esc\nwait 0.5\nkey Esc\n",
              {"--audio-in=loopback"});
    EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
    EXPECT_EQ(run.Screen("next.txt")[static_cast<std::size_t>(c.row)], c.text);
  }
  // Esc on a screen ends the program at once.
  ProgramRun esc;
  esc.Start("type \"3\"\nwait 0.5\nkey Esc\nwait 0.5\ntext @after.txt\n");
  EXPECT_EQ(esc.result.exit_code, 0) << esc.result.output;
  EXPECT_FALSE(std::filesystem::exists(esc.folder / "after.txt"));
}

TEST(IfadjustProgram, FmAdjustmentVerdictsWithTheSpeakerLoopedBack) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string row11;
    std::string row19;
    std::string row20;
    std::string row24;
    std::string row9;  // empty: not checked
  };
  const std::vector<Case> cases = {
      {"default interface", {}, "Synk OK", "Tr.pot <P4> is OK", "Tr.pot <P1> is OK", Centred("INTERFACE IS READY"), ""},
      {"wide sync band",
       {"--if-sync-width=320"},
       "Turn sync pot.met. down                Turn pot.met. against + voltage",
       "Tr.pot <P4> is OK",
       "Tr.pot <P1> is OK",
       "",
       ""},
      {"upper end too low",
       {"--if-high-hz=2150"},
       "Synk OK",
       "Tr.pot <P4> is OK",
       "Turn tr.pot <P1> clockwise",
       Centred("to turn <P2> to the opposite position"),
       ""},
      {"lower end too low", {"--if-low-hz=1700"}, "Synk OK", "Turn tr.pot <P4> counterclockwise", "", "", ""},
      {"no interface",
       {"--interface=none"},
       "NO valid sync detected                 Turn sync pot.met.",
       "Turn tr.pot <P4> counterclockwise",
       "",
       "",
       ""},
      // A sync band at the top of the sweep is still active at its last step, 2600 Hz.
      {"sync band at the top",
       {"--if-sync-hz=2560"},
       "NO valid sync detected                 Turn sync pot.met.",
       "Tr.pot <P4> is OK",
       "Tr.pot <P1> is OK",
       "",
       "Syncfrequens stop .....:  2600Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    std::vector<std::string> options = c.options;
    options.push_back("--audio-in=loopback");
    // One sweep of 1701 steps takes about 2.2 s; the second sweep's results replace the first's.
    run.Start("type \"3\"\nwait 5\ntext @fm.txt\nkey Esc\nwait 0.5\nkey Esc\n", options);
    EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
    const auto fm = run.Screen("fm.txt");
    EXPECT_EQ(fm[1], Centred("PROGRAM FOR ADJUSTMENT OF VELDO INTERFACE"));
    EXPECT_EQ(fm[11], c.row11);
    EXPECT_EQ(fm[19], c.row19);
    EXPECT_EQ(fm[20], c.row20);
    EXPECT_EQ(fm[24], c.row24);
    if (!c.row9.empty()) {
      EXPECT_EQ(fm[9], c.row9);
    }
    if (c.options.empty()) {
      // The default sync band of the interface: 1200 Hz, 180 Hz wide.
      EXPECT_EQ(fm[7].substr(0, 25), "Syncfrequens start.....: ");
      const int start = std::stoi(fm[7].substr(25, 5));
      const int stop = std::stoi(fm[9].substr(25, 5));
      EXPECT_NEAR(start, 1110, 10);
      EXPECT_NEAR(stop, 1290, 10);
      EXPECT_EQ(std::stoi(fm[10].substr(25, 5)), stop - start);
    }
  }
}

TEST(IfadjustProgram, NoInterfaceReadsAllStatusBitsOne) {
  ProgramRun run;
  run.Start("type \"1\"\nwait 0.5\ntext @status.txt\nkey Esc\n", {"--interface=none"});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const auto s = run.Screen("status.txt");
  EXPECT_EQ(s[4], "            OR  XOR  BIN.  H    L");
  EXPECT_EQ(s[5], "BASE + 0     2  253      0000-0010");
  EXPECT_EQ(s[8], "BASE + 1   255    0      1111-1111");
  EXPECT_EQ(s[15], "A/D value:  31   0    Binary: 0000-0000      Sync 1: 1");
  EXPECT_EQ(s[22], "Syncbit      Pin 14    1");
  // The marker block stands above the scale digit 0 (column 44).
  ASSERT_EQ(s[18].size(), 44u);
  EXPECT_EQ(static_cast<std::uint8_t>(s[18][43]), 219);
  EXPECT_EQ(s[19], "A/D bit 0    Pin 11    0" + std::string(19, ' ') + "00000000001111111111222222222233");
  EXPECT_EQ(s[20], "A/D bit 3    Pin 12    0" + std::string(19, ' ') + "01234567890123456789012345678901");
}

bool Near(const std::uint8_t* p, int r, int g, int b) {
  return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
}

TEST(IfadjustProgram, SweepTestPlotsTheSyncBandAndTheConverterValue) {
  ProgramRun run;
  // A full sweep of 851 steps takes about 1.1 s.
  run.Start("type \"2\"\nwait 3\nsnap @sweep.png\nkey Esc\nwait 0.5\nkey Esc\n", {"--audio-in=loopback"});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const testsupport::RgbImage image = testsupport::ReadPng(run.Path("sweep.png"));
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  const auto column = [](int f) { return (f - 800) / 3; };
  // Light cyan over the whole column inside the sync band (1110..1290 Hz), black outside it.
  for (int f : {1150, 1200, 1250}) {
    EXPECT_TRUE(Near(image.at(column(f) + 1, 100), 85, 255, 255)) << f;
    EXPECT_TRUE(Near(image.at(column(f) + 1, 440), 85, 255, 255)) << f;
  }
  for (int f : {1000, 1400, 1700}) EXPECT_TRUE(Near(image.at(column(f) + 1, 100), 0, 0, 0)) << f;
  // Light green bars to the converter value: about 0 at 1550 Hz, 31 from 2300 Hz on.
  const auto top_of_green = [&](int f) {
    int y = 455;
    // The grid's pixels are put back in the column left of the newest one.
    while (y > 70 &&
           (Near(image.at(column(f) + 1, y - 1), 85, 255, 85) || Near(image.at(column(f) + 1, y - 1), 170, 170, 170)))
      --y;
    return y;
  };
  EXPECT_EQ(top_of_green(2450), 479 - 25 - 12 * 31);
  EXPECT_EQ(top_of_green(2590), 479 - 25 - 12 * 31) << "the sweep reaches 2600 Hz";
  const int mid = top_of_green(1925);  // about level 15
  EXPECT_NEAR((479 - 25 - mid) / 12.0, 15.5, 1.5);
  EXPECT_GE(top_of_green(1400), 479 - 25 - 12 * 0);
  // The grid and the trimmer labels.
  EXPECT_TRUE(Near(image.at(40, 479 - 24), 170, 170, 170));
  EXPECT_TRUE(Near(image.at(401, 48), 85, 255, 85));
}

TEST(IfadjustProgram, DcTablesWithAndWithoutTone) {
  ProgramRun run;
  run.Start("type \"5\"\ntext @t1500.txt\nkey Space\ntype \"7\"\ntext @open.txt\nkey Esc\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const auto t = run.Screen("t1500.txt");
  EXPECT_EQ(t[1], "TX signal from computer must be connected to the interface signal input");
  EXPECT_EQ(t[8], std::string(30, ' ') + "IC  TYPE  PIN  DC");
  EXPECT_EQ(t[10], std::string(30, ' ') + "U1  4046   9   1,37");
  EXPECT_EQ(t[22], std::string(30, ' ') + "U3C  324   8  -0.50");
  EXPECT_EQ(t[24], std::string(30, ' ') + "U4   449   6");
  EXPECT_EQ(t[11], "");

  const auto o = run.Screen("open.txt");
  const char bar = static_cast<char>(179);
  EXPECT_EQ(o[3].substr(0, 27), std::string("U1     4046 ") + bar + "U3      324 " + bar + "U");
  EXPECT_EQ(o[4].substr(0, 13), std::string("PIN      DC ") + bar);
  EXPECT_EQ(o[5], std::string(79, '-'));
  EXPECT_EQ(o[14].substr(0, 11), "  9    0,00");
  EXPECT_EQ(o[16].substr(13, 11), " 11  -12,00");
  EXPECT_EQ(o[6].substr(26, 11), "  1    4,95");
  // U1 ends on row 21 (pin 16), U4 on row 23 (pin 18).
  EXPECT_EQ(o[21].substr(0, 11), " 16    5,00");
  EXPECT_EQ(o[22].substr(0, 13), std::string(12, ' ') + bar);
  EXPECT_EQ(o[23].substr(26, 11), " 18    -,--");
  EXPECT_EQ(o[24], "");
  EXPECT_EQ(o[25], std::string("All measurements value are ") + static_cast<char>(241) + "20%" + std::string(8, ' ') +
                       "All measurements marked -,-- is unstable");
}

}  // namespace
