// VELDO30.EXE run as a whole, headless in simulated time: start-up checks, the title screen, the
// first command, the mode menu and the shutdown, seen through the exit code and the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/screen_rows.h"
#include "tests/support/setup_file.h"
#include "tests/support/station_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunDeliverable;
using testsupport::TempStationFolder;

constexpr const char* kProgram = "VELDO30.EXE";

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows = testsupport::ScreenRows(screen);
  rows.resize(25);
  return rows;
}

void WriteStationSetup(const TempStationFolder& folder, std::uint8_t start_mode = 4) {
  testsupport::SetupFile setup;
  setup.data.StartMode = start_mode;
  setup.data.DriverName = "hicol32";  // the station upper-cases it
  setup.data.GraphicsMode = 0;
  setup.WriteTo(folder);
}

// Runs the program with a key script; the text screen dumps the script asks for are read back.
struct ProgramRun {
  TempStationFolder folder;
  testsupport::RunResult result;

  void Start(const std::string& script, std::vector<std::string> options = {}) {
    folder.WriteFile("keys.txt", script);
    options.push_back("--script=" + (folder / "keys.txt").string());
    options.push_back("--text-at-exit=" + (folder / "exit.txt").string());
    bool limited = false;
    for (const std::string& o : options) limited = limited || o.rfind("--max-seconds", 0) == 0;
    if (!limited) options.push_back("--max-seconds=60");
    result = RunDeliverable(folder, kProgram, options);
  }
  std::string Screen(const std::string& name) const { return folder.ReadFile(name); }
  // A path for the script's text and snap commands.
  std::string Path(const std::string& name) const { return (folder / name).string(); }
};

TEST(Veldo30Program, WithoutASetupFileAsksForSetupAndWaits) {
  ProgramRun run;
  run.Start("");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  EXPECT_EQ(Rows(run.Screen("exit.txt"))[0], "Please run setup first !!!!");

  // The message stays for four seconds after the title's wait of at most 1.53 s.
  ProgramRun cut;
  cut.Start("", {"--max-seconds=5"});
  EXPECT_EQ(cut.result.exit_code, 250) << cut.result.output;
}

// A setup file too short for its fields (damaged, cut off) wants the setup program as a missing
// one does, instead of a read error that keeps the program from starting.
TEST(Veldo30Program, ADamagedSetupFileAsksForSetupAsAMissingOneDoes) {
  for (std::size_t length : {std::size_t{0}, std::size_t{100}, std::size_t{549}}) {
    SCOPED_TRACE(length);
    ProgramRun run;
    testsupport::SetupFile setup;
    setup.length = length;
    setup.WriteTo(run.folder);
    run.Start("");
    EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
    EXPECT_EQ(Rows(run.Screen("exit.txt"))[0], "Please run setup first !!!!");
  }
}

TEST(Veldo30Program, TooLittleFreeDiskEndsAtTheTitle) {
  struct Case {
    long free;
    long image;  // length of an existing screen image file, -1: none
    bool refused;
  } cases[] = {
      {499999, -1, true}, {500000, -1, false}, {300000, 200000, false}, {300000, 199999, true}, {0, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.free) + " free, image " + std::to_string(c.image));
    ProgramRun run;
    if (c.image >= 0) run.folder.WriteFile("SCRIMAGE.IMG", std::string(static_cast<std::size_t>(c.image), 'x'));
    run.Start("", {"--free-space=" + std::to_string(c.free)});
    EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
    const std::vector<std::string> rows = Rows(run.Screen("exit.txt"));
    if (c.refused) {
      EXPECT_EQ(rows[17], std::string(27, ' ') + "INSUFFICIENT DISK SPACE!!");
      EXPECT_EQ(rows[19].substr(0, 56), std::string(23, ' ') + "MINIMUM DISK SPACE 500.000 Bytes");
      EXPECT_NE(rows[21].find("FAX PROGRAM VERSION 3.01"), std::string::npos);  // the title stays
    } else {
      EXPECT_EQ(rows[0], "Please run setup first !!!!");  // it went on to the setup file
    }
  }
}

TEST(Veldo30Program, AMissingDriverFileEndsWithTheSetupHint) {
  ProgramRun run;
  WriteStationSetup(run.folder);
  // No receive loop enters graphics in mode 4; the mode menu does on its way out.
  run.Start("key M\ntype \"\\r\"\n");
  EXPECT_EQ(run.result.exit_code, 1) << run.result.output;
  const std::vector<std::string> rows = Rows(run.Screen("exit.txt"));
  // Written from row 11 over what the text screen holds (here the mode menu).
  const std::string hint = "Please run KIRPO30.EXE !!!";
  const std::string error = "Graphic error: Device driver file not found (HICOL32.BGI)";
  EXPECT_EQ(rows[10].substr(0, hint.size()), hint);
  EXPECT_EQ(rows[12].substr(0, error.size()), error);
}

TEST(Veldo30Program, TitleScreenShowsBannerEditionAndVersion) {
  ProgramRun run;
  WriteStationSetup(run.folder);
  run.folder.Install("HICOL32.BGI");
  run.Start("at 1.0 text " + run.Path("title.txt") + "\nat 1.0 snap " + run.Path("title.png") + "\nat 2.0 key Esc\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const std::vector<std::string> rows = Rows(run.Screen("title.txt"));
  // Seven banner rows of block characters from column 20, at most 44 wide.
  std::string halves;
  for (int r = 4; r <= 10; ++r) {
    SCOPED_TRACE(r);
    ASSERT_GT(rows[r].size(), 19u);
    EXPECT_LE(rows[r].size(), 19u + 44u);
    EXPECT_EQ(rows[r].substr(0, 19), std::string(19, ' '));
    EXPECT_NE(rows[r].find_first_not_of(' '), std::string::npos);
    for (char c : rows[r].substr(19)) {
      const auto b = static_cast<unsigned char>(c);
      EXPECT_TRUE(b == 0xDB || b == 0xDD || b == 0xDE || b == ' ') << int(b);
      if (b == 0xDD || b == 0xDE) halves += c;
    }
  }
  EXPECT_EQ(rows[3], "");
  EXPECT_EQ(rows[11], "");
  EXPECT_FALSE(halves.empty());
  EXPECT_EQ(rows[15], std::string(27, ' ') + "3 2 7 6 8    c o l o u r");
  // The program file's date is the version date: the copy made for the run is of today.
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  static const char* const kMonths[12] = {"Jan.", "Feb.", "Marts", "April", "May",  "June",
                                          "July", "Aug.", "Sept.", "Oct.",  "Nov.", "Dec."};
  char day[3];
  std::snprintf(day, sizeof day, "%2d", today.tm_mday);
  const std::string version = std::string("FAX PROGRAM VERSION 3.01   ") + day + "." + kMonths[today.tm_mon] + " " +
                              std::to_string(today.tm_year + 1900);
  ASSERT_NE(rows[21].find('F'), std::string::npos);
  EXPECT_EQ(rows[21].substr(rows[21].find('F'), version.size()), version);
  // centred
  const std::size_t start = rows[21].find('F');
  const std::size_t length = rows[21].size() - start;
  EXPECT_EQ(start, 39 - length / 2);
  EXPECT_EQ(Rows(run.Screen("exit.txt")), std::vector<std::string>(25));
}

TEST(Veldo30Program, AKeyOnTheTitleIsTheFirstCommand) {
  ProgramRun run;
  WriteStationSetup(run.folder);
  run.folder.Install("HICOL32.BGI");
  // At 1.0 s the title would still be waiting without the key.
  run.Start("at 0.2 key M\nat 1.0 text " + run.Path("menu.txt") + "\nat 1.0 snap " + run.Path("menu.png") +
            "\nat 1.1 type \"12\\r\"\nat 2.0 key Esc\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const std::vector<std::string> rows = Rows(run.Screen("menu.txt"));
  EXPECT_EQ(rows[0], std::string(35, ' ') + "SELECT MODE");
  EXPECT_EQ(rows[23], std::string(29, ' ') + "Select mode: 4");
}

// A setup file whose screen width was emptied to 0 starts the station on the default screen
// instead of ending it with a division by zero in the FAX receiver's timing.
TEST(Veldo30Program, AnEmptiedScreenWidthStartsOnTheDefaultScreen) {
  ProgramRun run;
  testsupport::SetupFile setup;
  setup.data.StartMode = 4;
  setup.data.DriverName = "HICOL32";
  setup.data.ScreenWidth = 0;
  setup.WriteTo(run.folder);
  run.folder.Install("HICOL32.BGI");
  run.Start("at 3.0 key Esc\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  EXPECT_EQ(run.result.output.find("Runtime error"), std::string::npos) << run.result.output;
}

TEST(Veldo30Program, EscEndsWithTheTextScreenCleared) {
  ProgramRun run;
  WriteStationSetup(run.folder, 10);  // a mode without a receive loop: the key handler waits
  run.folder.Install("HICOL32.BGI");
  run.Start("at 3.0 key M\nat 4.0 type \"1\\r\"\nat 5.0 key Esc\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  EXPECT_EQ(Rows(run.Screen("exit.txt")), std::vector<std::string>(25));
}

// A last-saved record that cannot be written (read-only here) no longer ends the program: the
// picture is saved, the record stays as it was, and the end says so on the text screen.
TEST(Veldo30Program, ARecordThatCannotBeWrittenIsReportedAtTheEnd) {
  ProgramRun run;
  WriteStationSetup(run.folder, 27);
  run.folder.Install("HICOL32.BGI");
  const std::string record = "OLD00\r\nOLD00.BMP\r\n";
  run.folder.WriteFile("VELDO.LSF", record);
  fs::permissions(run.folder / "VELDO.LSF", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  run.Start("at 3.0 key Alt-I\ntype \"AB\\r\"\nat 20.0 key Esc\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  EXPECT_TRUE(fs::exists(run.folder / "AB00.BMP"));
  EXPECT_EQ(run.folder.ReadFile("VELDO.LSF"), record);
  EXPECT_EQ(Rows(run.Screen("exit.txt"))[0], "VELDO.LSF not written: the last saved pictures are not recorded.");
}

// The setup of the file tests: colour SSTV M1 with pictures in PICS\ and compositions in TEXT\.
void WriteFolderSetup(const TempStationFolder& folder) {
  testsupport::SetupFile setup;
  setup.data.StartMode = 27;
  setup.data.DriverName = "HICOL32";
  setup.data.SstvColorPictureFolder = "PICS\\";
  setup.data.SstvColorTextFolder = "TEXT\\";
  setup.WriteTo(folder);
  folder.Install("HICOL32.BGI");
  fs::create_directory(folder / "PICS");
  fs::create_directory(folder / "TEXT");
}

// A 320 x 240 picture of 16 bits as the station saves it (241 rows).
std::string Picture16() {
  std::string bmp;
  const auto u16 = [&bmp](unsigned v) {
    bmp += static_cast<char>(v & 0xFF);
    bmp += static_cast<char>(v >> 8 & 0xFF);
  };
  const auto u32 = [&u16](unsigned v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const unsigned pixels = 320 * 241;
  bmp = "BM";
  for (unsigned v : {54 + 2 * pixels, 0u, 54u, 40u, 320u, 240u}) u32(v);
  u16(1);
  u16(16);
  for (unsigned v : {0u, 320u * 240u * 2u, 0u, 0u, 0u, 0u}) u32(v);
  for (unsigned i = 0; i < pixels; ++i) u16((i * 7) & 0x7FFF);
  return bmp;
}

// "L", Alt-C, Enter, the picture's own name, "y" and Esc at once: the conversion is abandoned
// and the picture stays as it was.
TEST(Veldo30Program, AConversionOntoItsOwnNameAbandonedWithEscLeavesThePicture) {
  ProgramRun run;
  WriteFolderSetup(run.folder);
  const std::string picture = Picture16();
  ASSERT_EQ(picture.size(), 154294u);
  run.folder.WriteFile("PICS/PIC.BMP", picture);
  run.Start(
      "wait 3 key l\nkey Alt-C\nkey Enter\ntype \"pic\\r\"\ntype \"y\"\ntype \"\\e\"\nwait 2 key Esc\nwait 1 key "
      "Esc\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  EXPECT_EQ(run.folder.ReadFile("PICS/PIC.BMP"), picture);
  EXPECT_EQ(fs::directory_iterator(run.folder / "PICS")->path().filename(), "PIC.BMP");
}

// Saving a composition onto its own name (Shift-F10, F10, Alt-S, Enter) on a host that refuses
// every write: "Cannot save", the old composition stays, and the station goes on to its end.
TEST(Veldo30Program, ACompositionSaveThatTheHostRefusesKeepsTheOldComposition) {
  TempStationFolder folder;
  WriteFolderSetup(folder);
  folder.WriteFile("TEXT/TEST.STX", "1;1;1;0;0;OLD\r\n");
  folder.WriteFile("keys.txt",
                   "wait 3 key Shift-F10\nkey F10\nkey Alt-S\nkey Enter\nwait 1 text -\nkey x\n"
                   "wait 1 key Esc\nwait 1 key Esc\nwait 1 key Esc\n");
  const auto result = testsupport::RunDeliverableRefusingWrites(
      folder, kProgram, {"--script=" + (folder / "keys.txt").string(), "--max-seconds=60"});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_NE(result.output.find("Cannot save TEST.STX !!!"), std::string::npos) << result.output;
  EXPECT_EQ(folder.ReadFile("TEXT/TEST.STX"), "1;1;1;0;0;OLD\r\n");
  EXPECT_FALSE(fs::exists(folder / "TEXT/TEST.$$$"));
}

}  // namespace
