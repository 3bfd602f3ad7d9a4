// KIRPO30.EXE and KIRPO14.EXE run as a whole, headless, driven by key scripts: the setup file
// they write (read back with the layout's decoder), the files they make and their screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/setupfile/setupdata.h"
#include "tests/support/png_image.h"
#include "tests/support/screen_rows.h"
#include "tests/support/setup_file.h"
#include "tests/support/station_folder.h"

namespace {

namespace fs = std::filesystem;
using station::SetupData;
using testsupport::SetupFile;
using testsupport::TempStationFolder;

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows = testsupport::ScreenRows(screen);
  rows.insert(rows.begin(), std::string());  // rows[1] is screen row 1
  rows.resize(26);
  return rows;
}

// A centred row without its leading blanks.
std::string Centred(const std::string& row) { return row.substr(std::min(row.find_first_not_of(' '), row.size())); }

struct KirpoRun {
  TempStationFolder folder;
  testsupport::RunResult result;
  std::string program = "KIRPO30.EXE";
  std::string setup_name = station::kSetupFileName30;

  void UseEdition14() {
    program = "KIRPO14.EXE";
    setup_name = station::kSetupFileName14;
  }
  // A script line that dumps the text screen under name.
  std::string Text(const std::string& name) const { return "text " + (folder / name).string() + "\n"; }
  std::string Snap(const std::string& name) const { return "snap " + (folder / name).string() + "\n"; }
  void Start(const std::string& script) {
    folder.WriteFile("keys.txt", script);
    result = testsupport::RunDeliverable(folder, program,
                                         {"--script=" + (folder / "keys.txt").string(), "--max-seconds=120"});
  }
  std::vector<std::string> Screen(const std::string& name) const { return Rows(folder.ReadFile(name)); }
  bool Exists(const std::string& name) const { return fs::exists(folder / name); }
  std::string Bytes() const { return folder.ReadFile(setup_name); }
  SetupData Saved() const {
    const std::string bytes = Bytes();
    EXPECT_EQ(bytes.size(), station::kSetupFileSize);
    station::SetupImage image{};
    for (std::size_t i = 0; i < image.size() && i < bytes.size(); ++i) image[i] = static_cast<std::uint8_t>(bytes[i]);
    return station::DecodeSetupData(image);
  }
  void WriteSetup(const SetupFile& file) const { file.WriteTo(folder, setup_name); }
};

// Leaves the menu with Esc and answers the save prompt with Enter (a yes).
const char* const kExitSaving = "key esc\nkey enter\n";

// ---- the main menu, the save prompt, loading and saving ----

TEST(KirpoSetupFile, ANewSetupIsWrittenWithTheDefaultsAfterAScreenWasVisited) {
  KirpoRun run;
  run.Start(run.Text("menu.txt") + "key 2\nkey enter\nkey esc\n" + run.Text("prompt.txt") + "key enter\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const auto menu = run.Screen("menu.txt");
  EXPECT_EQ(menu[3], "                     S E T U P    F O R     V E L D O 3 0");
  EXPECT_EQ(menu[7], "                     1: Set start/stop tones and timeroffset");
  EXPECT_EQ(menu[16], "                   Esc: EXIT");
  EXPECT_EQ(menu[19], "                   Select:");
  EXPECT_EQ(run.Screen("prompt.txt")[12], "                        Save setup  Y/N    Y");
  EXPECT_EQ(run.Saved(), station::NewSetupData());
  const std::string bytes = run.Bytes();
  EXPECT_EQ(bytes.substr(549), std::string(1024 - 549, '\0'));
}

TEST(KirpoSetupFile, NothingIsWrittenWithoutAVisitedScreenOrWhenTheAnswerIsNo) {
  struct Case {
    const char* what;
    const char* keys;
  };
  const Case cases[] = {
      {"Esc at once", "key esc\n"},
      {"menu 9 without a change, other keys", "key 9\nkey x\nkey 0\nkey f1\nkey esc\n"},
      {"menu 9 answered N after a change, then Esc", "key 2\nkey enter\nkey 9\nkey n\nkey esc\n"},
      {"Esc answered n after a change", "key 2\nkey enter\nkey esc\nkey x\nkey n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KirpoRun run;
    SetupFile file;
    file.data.ClockMhz = 33;
    run.WriteSetup(file);
    const std::string before = run.Bytes();
    run.Start(c.keys);
    EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
    EXPECT_EQ(run.Bytes(), before);
  }
}

TEST(KirpoSetupFile, ALoadedFileIsWrittenBackWithItsReservedFieldsAndWithoutItsTail) {
  KirpoRun run;
  SetupFile file;
  file.data.Reserved2 = 0x1234;
  file.data.Reserved314 = 9;
  file.data.Reserved315 = 0;
  file.data.Reserved318 = 7;
  file.data.Reserved320 = {1, 2, 3, 4};
  file.data.Reserved540 = {5, 6, 7};
  file.data.OwnCall = "LA9XYZ";
  file.data.ModeTimingTable[3][5] = -1;
  file.data.ModeTimingTable[16][8] = 32767;
  file.PatchField(station::kFieldFaxBwTextFolder, std::string("AB\0CD\\", 6));  // a zero byte inside
  file.patches[700] = 0x55;                                                     // bytes of the tail
  file.length = 1100;
  run.WriteSetup(file);
  run.Start("key 9\nkey 2\nkey enter\nkey 9\nkey y\n" + run.Text("after.txt") + "key esc\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  EXPECT_EQ(run.Screen("after.txt")[3], "                     S E T U P    F O R     V E L D O 3 0");
  SetupData expected = file.data;
  expected.FaxBwTextFolder = "ABCD\\";
  EXPECT_EQ(run.Saved(), expected);
  const std::string bytes = run.Bytes();
  EXPECT_EQ(bytes.substr(549), std::string(1024 - 549, '\0'));
}

TEST(KirpoSetupFile, AViewFolderWithAnAsteriskLoadsEmpty) {
  KirpoRun run;
  SetupFile file;
  file.data.ViewfileFolder = "C:\\V*\\";
  file.data.SstvBwPictureFolder = "C:\\V*\\";
  run.WriteSetup(file);
  run.Start(std::string("key 2\nkey enter\n") + kExitSaving);
  EXPECT_EQ(run.Saved().ViewfileFolder, "");
  EXPECT_EQ(run.Saved().SstvBwPictureFolder, "C:\\V*\\");
}

TEST(KirpoSetupFile, TheOlderFileNameIsAdoptedAndTheNewOneWinsWhenBothExist) {
  {
    KirpoRun run;
    SetupFile old;
    old.data.ClockMhz = 25;
    old.WriteTo(run.folder, station::kOldSetupFileName30);
    run.Start("key 2\n" + run.Text("clock.txt") + "key enter\n" + kExitSaving);
    EXPECT_FALSE(run.Exists(station::kOldSetupFileName30));
    EXPECT_EQ(run.Screen("clock.txt")[10], "Enter computer clock frequency in MHz: 25");
    EXPECT_EQ(run.Saved().ClockMhz, 25);
  }
  {
    KirpoRun run;
    SetupFile old, current;
    old.data.ClockMhz = 25;
    current.data.ClockMhz = 40;
    old.WriteTo(run.folder, station::kOldSetupFileName30);
    run.WriteSetup(current);
    run.Start(std::string("key 2\nkey enter\n") + kExitSaving);
    EXPECT_TRUE(run.Exists(station::kOldSetupFileName30));
    EXPECT_EQ(run.Saved().ClockMhz, 40);
  }
}

// A file too short for its fields is damaged: the program says so, starts from the defaults and
// mends the file at the first save (Esc asks to save at once).
TEST(KirpoSetupFile, AFileTooShortForItsFieldsIsReportedAndTheDefaultsAreSaved) {
  for (bool edition14 : {false, true}) {
    for (std::size_t length : {std::size_t{0}, std::size_t{100}, std::size_t{549}}) {
      SCOPED_TRACE(std::to_string(length) + (edition14 ? " KIRPO14" : " KIRPO30"));
      KirpoRun run;
      if (edition14) run.UseEdition14();
      SetupFile file;
      file.data.ClockMhz = 33;
      file.length = length;
      run.WriteSetup(file);
      run.Start(run.Text("damaged.txt") + "key x\n" + run.Text("menu.txt") + "key esc\n" + run.Text("prompt.txt") +
                "key enter\n");
      EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
      const auto damaged = run.Screen("damaged.txt");
      EXPECT_EQ(Centred(damaged[14]), run.setup_name + " DAMAGED");
      EXPECT_EQ(Centred(damaged[16]), "DEFAULT SETUP LOADED  -  PRESS ANY KEY");
      EXPECT_EQ(Centred(run.Screen("menu.txt")[19]), "Select:");
      EXPECT_EQ(Centred(run.Screen("prompt.txt")[12]), "Save setup  Y/N    Y");
      SetupData defaults = station::NewSetupData();
      EXPECT_EQ(run.Saved(), defaults);
    }
  }
}

// A setup file that cannot be written (read-only here, as in a read-only folder) is reported;
// the settings stay for another try, and the operator can still leave, answering N.
TEST(KirpoSetupFile, AFileThatCannotBeWrittenIsReportedAndTheSettingsStay) {
  KirpoRun run;
  SetupFile file;
  file.data.ClockMhz = 33;
  run.WriteSetup(file);
  const std::string before = run.Bytes();
  fs::permissions(run.folder / run.setup_name,
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  run.Start("key 2\ntype \"25\\r\"\nkey 9\nkey y\n" + run.Text("menu9.txt") + "key x\n" + "key esc\nkey enter\n" +
            run.Text("esc.txt") + "key x\n" + "key 2\n" + run.Text("clock.txt") + "key enter\n" + "key esc\nkey n\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  EXPECT_EQ(run.Bytes(), before);
  for (const char* name : {"menu9.txt", "esc.txt"}) {
    SCOPED_TRACE(name);
    const auto screen = run.Screen(name);
    EXPECT_EQ(Centred(screen[14]), "CAN'T WRITE VELDO30.CFG (File access denied)");
    EXPECT_EQ(Centred(screen[16]), "SETUP NOT SAVED  -  PRESS ANY KEY");
  }
  EXPECT_EQ(run.Screen("clock.txt")[10], "Enter computer clock frequency in MHz: 25");
}

// ---- menu 1: the tone and timer table ----

TEST(KirpoToneTimer, CellsAreEditedRowByRowSkippingUnusedCellsUntilShowAll) {
  KirpoRun run;
  SetupFile file;
  for (int k = 1; k <= 8; ++k) file.data.ModeTimingTable[1][k] = static_cast<std::int16_t>(100 * k);
  file.data.ModeTimingTable[1][2] = 32767;  // skipped until "#"
  run.WriteSetup(file);
  // First pass: (1,1) -120, (1,3) "*", (1,4) Enter, (1,5) "#": redraw and start again at (1,1),
  // now including (1,2): Enter, 7, then "q" leaves.
  run.Start("key 1\n" + run.Text("table.txt") + "type \"-120\\r*\\r\\r\"\n" + run.Text("star.txt") + "type \"#\\r\"\n" +
            run.Text("all.txt") + "type \"\\r7\\rq\\r\"\n" + kExitSaving);
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const auto table = run.Screen("table.txt");
  EXPECT_EQ(table[1], "                             VELDO30 SETUP PROGRAM");
  EXPECT_EQ(table[3], "EXIT press Q");
  EXPECT_EQ(table[8], "                        START   STOP  START   STOP     RX     TX     RX     TX");
  EXPECT_EQ(table[9], "FAX 480 LPM ...........:  100  _____    300    400    500    600    700    800");
  EXPECT_EQ(table[24], "B/W-SSTV.......  32 Sec:    0      0      0      0      0      0      0      0");
  const auto star = run.Screen("star.txt");
  EXPECT_EQ(star[9], "FAX 480 LPM ...........: -120  _____  32767    400    500    600    700    800");
  const auto all = run.Screen("all.txt");
  EXPECT_EQ(all[9], "FAX 480 LPM ...........: -120  _____  _____    400    500    600    700    800");
  const SetupData saved = run.Saved();
  EXPECT_EQ(saved.ModeTimingTable[1][1], -120);
  EXPECT_EQ(saved.ModeTimingTable[1][2], 7);
  EXPECT_EQ(saved.ModeTimingTable[1][3], 32767);
  EXPECT_EQ(saved.ModeTimingTable[1][4], 400);
  EXPECT_EQ(saved.ModeTimingTable[1][5], 500);
}

TEST(KirpoToneTimer, QuitAndNextKeysLeaveAtOnce) {
  for (const char* answer : {"n", "N", "q", "Q", "qQ"}) {
    SCOPED_TRACE(answer);
    KirpoRun run;
    SetupFile file;
    file.data.ModeTimingTable[1][1] = 11;
    run.WriteSetup(file);
    run.Start("key 1\ntype \"" + std::string(answer) + "\\r\"\n" + run.Text("menu.txt") + kExitSaving);
    EXPECT_EQ(run.Screen("menu.txt")[19], "                   Select:");
    EXPECT_EQ(run.Saved(), file.data);
  }
}

TEST(KirpoToneTimer, TheLastCellOfTheTableEndsTheScreen) {
  KirpoRun run;
  SetupFile file;
  for (int r = 1; r <= 16; ++r) {
    for (int k = 1; k <= 8; ++k) file.data.ModeTimingTable[r][k] = 32767;
  }
  file.data.ModeTimingTable[16][8] = 3;
  run.WriteSetup(file);
  run.Start("key 1\ntype \"-32768\\r\"\n" + run.Text("menu.txt") + kExitSaving);
  EXPECT_EQ(run.Screen("menu.txt")[19], "                   Select:");
  EXPECT_EQ(run.Saved().ModeTimingTable[16][8], -32768);
}

// ---- menus 2 and 3: clock, port and converter ----

TEST(KirpoClock, AnswersOfTheClockPrompt) {
  struct Case {
    const char* typed;
    std::int16_t expected;
  };
  const Case cases[] = {{"25", 25}, {"", 10}, {"q", 10}, {"Q", 10}, {"abc", 0}, {" 7", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    KirpoRun run;
    run.Start("key 2\ntype \"" + std::string(c.typed) + "\\r\"\n" + kExitSaving);
    EXPECT_EQ(run.Saved().ClockMhz, c.expected);
  }
}

TEST(KirpoPort, PortChoiceAndConverterResolution) {
  struct Case {
    const char* what;
    const char* typed;
    std::uint8_t choice;
    std::uint16_t address;
    std::uint16_t resolution;
  };
  const Case cases[] = {
      {"port 3, converter 4 refused then 2", "3\\r4\\r2\\r", 3, 0x03BC, 2},
      {"port kept, converter 3", "\\r3\\r", 1, 0x0378, 3},
      {"port 5, converter left with q", "5\\rq\\r", 5, 0x0268, 15},
      {"port outside the table asks again", "9\\r0\\r2\\r1\\r", 2, 0x0278, 1},
      {"q at the port leaves everything", "q\\r", 1, 0x0378, 15},
      {"Enter alone does not accept the default 15", "\\r\\r\\r2\\r", 1, 0x0378, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KirpoRun run;
    run.Start("key 3\n" + run.Text("port.txt") + "type \"" + c.typed + "\"\n" + kExitSaving);
    const SetupData saved = run.Saved();
    EXPECT_EQ(saved.PortChoice, c.choice);
    EXPECT_EQ(saved.PortAddress, c.address);
    EXPECT_EQ(saved.AdResolution, c.resolution);
    const auto port = run.Screen("port.txt");
    EXPECT_EQ(port[7], "1: $0378     2: $0278     3: $03BC     4: $0368     5: $0268");
    EXPECT_EQ(port[9], "Enter no. ....................: 1");
  }
}

// ---- menus 4 to 6: folders, call, start defaults ----

TEST(KirpoFolders, FoldersAreUpcasedEndedAndCreated) {
  KirpoRun run;
  SetupFile file;
  file.data.FaxColorTextFolder = "OLD\\";
  file.data.SstvBwTextFolder = "KEEP\\";
  run.WriteSetup(file);
  // Field 1 "pic" (created), field 2 "*" (emptied), field 3 left with End.
  run.Start("key 4\ntype \"pic\\r\"\n" + run.Text("created.txt") + "type \"*\\r\"\nkey end\n" + kExitSaving);
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const auto created = run.Screen("created.txt");
  EXPECT_EQ(created[12], "FAX B/W transmittingtext.........: pic");
  EXPECT_EQ(created[13], "FAX color transmittingtext.......: OLD\\");
  EXPECT_EQ(created[20], "SSTV view files .................:");
  EXPECT_EQ(created[25], "CREATED PIC");
  EXPECT_EQ(created[6], "F.ex.  D:\\PIC\\");
  EXPECT_TRUE(fs::is_directory(run.folder / "PIC"));
  const SetupData saved = run.Saved();
  EXPECT_EQ(saved.FaxBwTextFolder, "PIC\\");
  EXPECT_EQ(saved.FaxColorTextFolder, "");
  EXPECT_EQ(saved.SstvBwTextFolder, "KEEP\\");
}

TEST(KirpoFolders, QuitOnTheSecondFieldButAFolderQOnTheFirst) {
  KirpoRun run;
  SetupFile file;
  file.data.FaxColorTextFolder = "OLD\\";
  run.WriteSetup(file);
  // The old text of the second field is deleted first: typing overwrites it.
  run.Start(std::string("key 4\ntype \"q\\r\"\nkey del\nkey del\nkey del\nkey del\ntype \"q\\r\"\n") + kExitSaving);
  const SetupData saved = run.Saved();
  EXPECT_EQ(saved.FaxBwTextFolder, "Q\\");
  EXPECT_EQ(saved.FaxColorTextFolder, "OLD\\");
  EXPECT_TRUE(fs::is_directory(run.folder / "Q"));
}

TEST(KirpoFolders, EmptiedFieldsKeepTheirTextExceptTheFirstLeftWithCursorDown) {
  KirpoRun run;
  SetupFile file;
  file.data.FaxBwTextFolder = "A\\";
  file.data.FaxColorTextFolder = "B\\";
  file.data.ViewfileFolder = "V\\";
  run.WriteSetup(file);
  // Del twice empties a field of two characters.
  run.Start(
      "key 4\nkey del\nkey del\nkey down\nkey del\nkey del\nkey enter\n"
      "key enter\nkey enter\nkey enter\nkey enter\nkey enter\nkey enter\n"
      "type \"../OUT\\r\"\n" +
      run.Text("last.txt") + kExitSaving);
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const SetupData saved = run.Saved();
  EXPECT_EQ(saved.FaxBwTextFolder, "");
  EXPECT_EQ(saved.FaxColorTextFolder, "B\\");
  // A folder outside the station folder is not made, and nothing is reported.
  EXPECT_EQ(saved.ViewfileFolder, "../OUT\\");
  EXPECT_EQ(run.Screen("last.txt")[25], "");
  EXPECT_FALSE(fs::exists(run.folder.path().parent_path() / "OUT"));
}

TEST(KirpoFolders, OnlyTheFirst25CharactersOfAFolderReachTheFile) {
  KirpoRun run;
  SetupFile file;
  file.data.FaxColorTextFolder = "NEXT\\";
  run.WriteSetup(file);
  const std::string typed = "ABCDEFGHIJ\\\\KLMNOPQRST\\\\UVWXYZ1234";  // 32 characters
  run.Start("key 4\ntype \"" + typed + "\\r\"\nkey end\n" + kExitSaving);
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const SetupData saved = run.Saved();
  EXPECT_EQ(saved.FaxBwTextFolder, "ABCDEFGHIJ\\KLMNOPQRST\\UVW");
  EXPECT_EQ(saved.FaxColorTextFolder, "NEXT\\");
}

TEST(KirpoCall, CallSignMorseOptionsAndTone) {
  KirpoRun run;
  run.Start("key 5\ntype \"la1abc\\r\"\n" + run.Text("start.txt") + "type \"1\\r\"\n" + run.Text("end.txt") +
            "type \"2\\r\"\n" + run.Text("tone.txt") + "type \"1200\\r\"\nwait 1\n" + run.Text("wait.txt") +
            kExitSaving);
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const auto start = run.Screen("start.txt");
  EXPECT_EQ(start[8], "         Enter your call ......: la1abc");
  EXPECT_EQ(start[10], "         Select no: 0");
  EXPECT_EQ(start[21], "    1: Transmit \"DE la1abc\" in start of picture");
  EXPECT_EQ(start[22], "    2: Transmit \"QSO partner CALL DE la1abc in start of picture");
  const auto end = run.Screen("end.txt");
  EXPECT_EQ(end[20], "    0: No CW transmit with end of picture transmission");
  EXPECT_EQ(end[21], "    1: Transmit \"DE la1abc with end of picture transmission");
  const auto tone = run.Screen("tone.txt");
  EXPECT_EQ(Centred(tone[20]), "Enter frequency for CW signal in Hz");
  EXPECT_EQ(tone[21], "");
  EXPECT_EQ(tone[14], "         Enter frequency: 800");
  EXPECT_EQ(Centred(run.Screen("wait.txt")[24]), "PLEASE WAIT");
  const SetupData saved = run.Saved();
  EXPECT_EQ(saved.OwnCall, "la1abc");
  EXPECT_EQ(saved.CwAtStart, 1);
  EXPECT_EQ(saved.CwAtEnd, 2);
  EXPECT_EQ(saved.CwToneHz, 1200);
}

TEST(KirpoCall, EmptyCallClearsTheOptionsAndZeroOptionsSkipTheTone) {
  {
    KirpoRun run;
    SetupFile file;
    file.data.CwAtStart = 1;
    file.data.CwAtEnd = 2;
    run.WriteSetup(file);
    run.Start(std::string("key 5\nkey enter\n") + kExitSaving);
    EXPECT_EQ(run.Saved().CwAtStart, 0);
    EXPECT_EQ(run.Saved().CwAtEnd, 0);
  }
  {
    KirpoRun run;
    // Options 0 and 0: the next line typed is the menu's, not a tone.
    run.Start("key 5\ntype \"SM0X\\r0\\r\\r\"\nwait 1\n" + run.Text("wait.txt") + kExitSaving);
    EXPECT_EQ(run.Screen("wait.txt")[14], "");
    EXPECT_EQ(Centred(run.Screen("wait.txt")[24]), "PLEASE WAIT");
    const SetupData saved = run.Saved();
    EXPECT_EQ(saved.OwnCall, "SM0X");
    EXPECT_EQ(saved.CwToneHz, 800);
  }
}

TEST(KirpoStartDefaults, StartModeTogglesAndTheContestSerialFile) {
  KirpoRun run;
  SetupFile file;
  file.data.StartMode = 9;
  file.data.RxAutostart = 2;
  run.WriteSetup(file);
  // Start mode: 0 and 49 refused, "2 5" is 25. Contest: three spaces, Enter. Saving: Enter.
  // Autostart: the stored 2 shows OFF and becomes 0 with Enter.
  run.Start("key 6\n" + run.Text("mode.txt") + "type \"0\\r49\\r\"\n" + run.Text("refused.txt") + "type \"2 5\\r\"\n" +
            run.Text("contest.txt") + "type \"   \"\n" + run.Text("on.txt") + "key enter\n" + run.Text("save.txt") +
            "key enter\n" + run.Text("auto.txt") + "key enter\n" + kExitSaving);
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const auto mode = run.Screen("mode.txt");
  EXPECT_EQ(Centred(mode[3]), "D E F A U L T   S T A R T I N G   S E T T I N G");
  EXPECT_EQ(mode[9], "         Starting up mode..................:   9");
  EXPECT_EQ(mode[15], "         RX autostart, mode detect & moving: OFF");
  EXPECT_EQ(Centred(mode[24]), "COL-SSTV M1A    114 Sec:");
  EXPECT_EQ(run.Screen("refused.txt")[9], "         Starting up mode..................:   9");
  const auto contest = run.Screen("contest.txt");
  EXPECT_EQ(contest[9], "         Starting up mode..................:  25");
  EXPECT_EQ(Centred(contest[24]), "Choice contestmode with <Space> key");
  EXPECT_EQ(Centred(contest[25]), "Accept press <Enter> key");
  EXPECT_EQ(run.Screen("on.txt")[11], "         Contest mode   ON/OFF ............: ON");
  EXPECT_EQ(Centred(run.Screen("save.txt")[23]), "Save received picture before transmitting");
  EXPECT_EQ(Centred(run.Screen("auto.txt")[23]), "Auto receiving start, mode detect and moving of pictures");
  const SetupData saved = run.Saved();
  EXPECT_EQ(saved.StartMode, 25);
  EXPECT_EQ(saved.ContestMode, 1);
  EXPECT_EQ(saved.SaveBeforeTransmit, 0);
  EXPECT_EQ(saved.RxAutostart, 0);
  ASSERT_TRUE(run.Exists("VELDO30.CST"));
  EXPECT_EQ(run.folder.ReadFile("VELDO30.CST"), "");
}

TEST(KirpoStartDefaults, TheContestSerialFileIsOnlyMadeWhenMissingAndContestModeIsOn) {
  {
    KirpoRun run;
    run.folder.WriteFile("VELDO30.CST", "17");
    run.Start(std::string("key 6\nkey enter\nkey space\nkey enter\nkey enter\nkey enter\n") + kExitSaving);
    EXPECT_EQ(run.Saved().ContestMode, 1);
    EXPECT_EQ(run.folder.ReadFile("VELDO30.CST"), "17");
  }
  {
    KirpoRun run;
    run.Start(std::string("key 6\nkey enter\nkey space\nkey space\nkey enter\nkey enter\nkey enter\n") + kExitSaving);
    EXPECT_EQ(run.Saved().ContestMode, 0);
    EXPECT_FALSE(run.Exists("VELDO30.CST"));
  }
  {
    KirpoRun run;
    run.UseEdition14();
    run.Start(std::string("key 6\nkey enter\nkey space\nkey enter\nkey enter\nkey enter\n") + kExitSaving);
    EXPECT_EQ(run.Saved().ContestMode, 1);
    EXPECT_TRUE(run.Exists("VELDO14.CST"));
    EXPECT_FALSE(run.Exists("VELDO30.CST"));
  }
}

// ---- menu 7: the driver files ----

TEST(KirpoDrivers, DriverFilesAreListedSortedAndTheChoiceIsInstalled) {
  KirpoRun run;
  run.folder.Install("PAL256.B0");
  run.folder.Install("HICOL32.B2");
  run.folder.Install("HICOL32.B1");
  for (const char* other : {"HIGH.BGI", "PIC.BMP", "GO.BAT", "READ.ME"}) run.folder.WriteFile(other, "x");
  run.folder.WriteFile("CARD.BAK", std::string(5000, '\x5A'));
  // 9 and 4 are beyond the list and asked again.
  run.Start("key 7\n" + run.Text("list.txt") + "type \"9\\r4\\r2\\r\"\n" + kExitSaving);
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const auto list = run.Screen("list.txt");
  EXPECT_EQ(Centred(list[3]), "SET VIDEO TYPE AND DRIVER");
  EXPECT_EQ(list[5], "           0: CARD.BAK        10:                 20:");
  EXPECT_EQ(list[6], "           1: HICOL32.B1      11:                 21:");
  EXPECT_EQ(list[7], "           2: HICOL32.B2      12:                 22:");
  EXPECT_EQ(list[8], "           3: PAL256.B0       13:                 23:");
  EXPECT_EQ(list[9], "           4:                 14:                 24:");
  EXPECT_EQ(list[20], "         Videocard type..............:   0");
  const SetupData saved = run.Saved();
  EXPECT_EQ(saved.DriverName, "HICOL32");
  EXPECT_EQ(saved.GraphicsMode, 2);
  EXPECT_EQ(saved.VideoListIndex, 2);
  EXPECT_EQ(run.folder.ReadFile("HICOL32.BGI"), run.folder.ReadFile("HICOL32.B2"));
}

TEST(KirpoDrivers, AFileWithoutADigitGivesMode0AndIsCopiedWhole) {
  KirpoRun run;
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7);
  run.folder.WriteFile("CARD.BAK", bytes);
  run.Start(std::string("key 7\ntype \"0\\r\"\n") + kExitSaving);
  const SetupData saved = run.Saved();
  EXPECT_EQ(saved.DriverName, "CARD");
  EXPECT_EQ(saved.GraphicsMode, 0);
  EXPECT_EQ(run.folder.ReadFile("CARD.BGI"), bytes);
}

TEST(KirpoDrivers, OnlyTheFirstThirtyFilesFoundAreListed) {
  KirpoRun run;
  for (int i = 0; i < 35; ++i) {
    const std::string n = std::to_string(100 + i);
    run.folder.WriteFile("D" + n + ".B1", "x");
  }
  run.Start("key 7\n" + run.Text("list.txt") + "type \"29\\r\"\n" + kExitSaving);
  const auto list = run.Screen("list.txt");
  EXPECT_EQ(list[5], "           0: D100.B1         10: D110.B1         20: D120.B1");
  EXPECT_EQ(list[14], "           9: D109.B1         19: D119.B1         29: D129.B1");
  EXPECT_EQ(run.Saved().DriverName, "D129");
}

TEST(KirpoDrivers, WithoutDriverFilesNothingChanges) {
  KirpoRun run;
  SetupFile file;
  file.data.DriverName = "HICOL32";
  file.data.GraphicsMode = 1;
  file.data.VideoListIndex = 3;
  run.WriteSetup(file);
  run.Start("key 7\nwait 1\n" + run.Text("none.txt") + kExitSaving);
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  EXPECT_EQ(run.Screen("none.txt")[20], "         No video driver files found");
  EXPECT_EQ(run.Saved(), file.data);
}

// ---- menu 8: the graphics test ----

TEST(KirpoGraphicsTest, HiColourTestPictureAfterInstallingTheDriver) {
  KirpoRun run;
  run.folder.Install("HICOL32.B0");
  run.folder.Install("TRIP.CHR");
  // Install, then test: the prompt is answered N; the key 9 ends the test and stays for the main
  // menu, which goes straight to its save prompt.
  run.Start("key 7\ntype \"0\\r\"\nkey 8\n" + run.Text("warning.txt") + "key n\nwait 1\n" + run.Snap("test.png") +
            "key 9\n" + run.Text("prompt.txt") + "key y\nkey esc\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const auto warning = run.Screen("warning.txt");
  EXPECT_EQ(Centred(warning[5]), "G R A P H I C S   T E S T");
  EXPECT_EQ(Centred(warning[8]), "For safety's sake save your changes!!");
  EXPECT_EQ(warning[12], "                        Save setup  Y/N    Y");
  EXPECT_EQ(run.Screen("prompt.txt")[12], "                        Save setup  Y/N    Y");
  const testsupport::RgbImage image = testsupport::ReadPng(run.folder / "test.png");
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  // A 5-bit component c shows as c * 255 / 31 give or take the monitor's rounding.
  auto near = [](int got, int component) { return std::abs(got - component * 255 / 31) <= 8; };
  const std::uint8_t* bar = image.at(20 * 20 + 10, 470);  // grey bar 20: all components 20
  EXPECT_TRUE(near(bar[0], 20) && near(bar[1], 20) && near(bar[2], 20));
  // Colour field: red x div 15, green y div 10, blue 31 - y div 5 above the middle row.
  const std::uint8_t* field = image.at(88 + 300, 85 + 50);
  EXPECT_TRUE(near(field[0], 20) && near(field[1], 5) && near(field[2], 21))
      << int(field[0]) << " " << int(field[1]) << " " << int(field[2]);
  const std::uint8_t* low = image.at(88 + 465, 85 + 310);
  EXPECT_TRUE(near(low[0], 31) && near(low[1], 31) && near(low[2], 31));
  EXPECT_EQ(run.Saved().GraphicsMode, 0);
}

TEST(KirpoGraphicsTest, SavingAtTheTestsPromptClearsTheChange) {
  KirpoRun run;
  run.folder.Install("HICOL32.B2");
  run.folder.Install("TRIP.CHR");
  // Saved at the prompt; Esc ends the test and then the program without another prompt.
  run.Start("key 7\ntype \"0\\r\"\nkey 8\nkey y\nwait 1\nkey esc\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  EXPECT_EQ(run.Saved().DriverName, "HICOL32");
  EXPECT_EQ(run.Saved().GraphicsMode, 2);
}

TEST(KirpoGraphicsTest, ADriverThatDoesNotStartShowsItsErrorThenTheLibraryEndsTheProgram) {
  KirpoRun run;
  SetupFile file;
  file.data.DriverName = "NONE";
  run.WriteSetup(file);
  run.Start("key 8\nwait 2\n" + run.Text("error.txt"));
  EXPECT_EQ(run.result.exit_code, 1) << run.result.output;
  EXPECT_EQ(run.Screen("error.txt")[11].rfind("Graphic error: ", 0), 0u);
  EXPECT_NE(run.result.output.find("BGI Error: Graphics not initialized (use InitGraph)"), std::string::npos)
      << run.result.output;
}

TEST(KirpoGraphicsTest, PaletteEditionTestPicture) {
  KirpoRun run;
  run.UseEdition14();
  run.folder.Install("PAL256.B0");
  run.folder.Install("TRIP.CHR");
  run.Start("key 7\n" + run.Text("list.txt") + "type \"0\\r\"\nkey 4\n" + run.Text("folders.txt") +
            "key end\nkey 8\nkey n\nwait 1\n" + run.Snap("test.png") + "key x\n" + kExitSaving);
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  EXPECT_EQ(run.Screen("list.txt")[1], "                             VELDO14 SETUP PROGRAM");
  EXPECT_EQ(run.Screen("folders.txt")[6], "F.ex.  D:\\");
  const testsupport::RgbImage image = testsupport::ReadPng(run.folder / "test.png");
  ASSERT_EQ(image.width, 640);
  // The swatch of entry 16j + i at (80 + 30i, 120 + 15j): entry 42r + 6g + b is red 11r, green
  // 10g, blue 11b in 6-bit units; 252..255 greys 15, 31, 47, 63.
  auto six = [](int got, int component) { return std::abs(got - component * 255 / 63) <= 5; };
  struct Swatch {
    int entry, red, green, blue;
  };
  for (const Swatch& s : {Swatch{0, 0, 0, 0}, Swatch{42 * 2 + 6 * 3 + 4, 22, 30, 44}, Swatch{251, 55, 60, 55},
                          Swatch{253, 31, 31, 31}, Swatch{255, 63, 63, 63}}) {
    SCOPED_TRACE(s.entry);
    const std::uint8_t* p = image.at(80 + 30 * (s.entry % 16) + 15, 120 + 15 * (s.entry / 16) + 7);
    EXPECT_TRUE(six(p[0], s.red) && six(p[1], s.green) && six(p[2], s.blue))
        << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
  }
  const SetupData saved = run.Saved();
  EXPECT_EQ(saved.DriverName, "PAL256");
  EXPECT_EQ(run.folder.ReadFile("PAL256.BGI"), run.folder.ReadFile("PAL256.B0"));
}

}  // namespace
