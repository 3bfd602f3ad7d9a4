// Launching the deliverables and the tools: every machine option and its value is checked before
// the machine starts, --help lists the options, and a station folder without the program's own
// file ends as the run time reports it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/other_user.h"
#include "tests/support/setup_file.h"
#include "tests/support/station_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunDeliverable;
using testsupport::TempStationFolder;

// A shell command's exit code (-1 when it did not exit) and its standard output and error.
struct ShellResult {
  int exit_code = -1;
  std::string output;
};
ShellResult Shell(const std::string& command) {
  ShellResult r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
  const int status = pclose(p);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  return r;
}

const char* const kDeliverables[] = {"VELDO30.EXE", "KIRPO30.EXE", "KIRPO14.EXE", "IFADJUST.EXE", "FREQSCAN.EXE"};

TEST(LaunchOptions, ABadOptionStopsTheLaunchNamingItAndItsForms) {
  struct Case {
    const char* option;
    const char* named;  // in the message: the option as given, then its valid forms
    const char* forms;
  };
  const Case cases[] = {
      {"--front=windw", "--front=windw", "--front=headless|window|auto"},
      {"--clock=rael", "--clock=rael", "--clock=simulated|real"},
      {"--interface=foo", "--interface=foo", "--interface=connected|none"},
      {"--window-scale=0", "--window-scale=0", "--window-scale=1..8"},
      {"--text-mode=colour", "--text-mode=colour", "--text-mode=color|mono"},
      {"--drives=Z", "--drives=Z", "C (the station's drive) among them"},
      {"--heap=10", "--heap=10", "--heap=16384..655360"},
      {"--frobnicate", "unknown option --frobnicate", "--help"},
      {"--max-seconds=abc", "--max-seconds=abc", "--max-seconds=N"},
      {"--audio-in=wave:x.wav", "--audio-in=wave:x.wav", "--audio-in=wav:FILE|capture|loopback|silence"},
      {"--lpt=379", "--lpt=379", "--lpt=378|278|3BC|368|268"},
      {"--serial-in=square:fast", "--serial-in=square:fast", "--serial-in=none|square:HZ|wav:FILE"},
      {"--script", "--script without a value", "--script=FILE"},
      {"--help=yes", "--help takes no value", "--help"},
      // Dates and times that do not exist.
      {"--start-time=2026-02-30 12:00:00", "--start-time=2026-02-30 12:00:00", "--start-time=\"YYYY-MM-DD HH:MM:SS\""},
      {"--start-time=2025-02-29 12:00:00", "--start-time=2025-02-29 12:00:00", "a date and time that exist"},
      {"--start-time=2026-04-31 12:00:00", "--start-time=2026-04-31 12:00:00", "a date and time that exist"},
      {"--start-time=2026-13-01 12:00:00", "--start-time=2026-13-01 12:00:00", "a date and time that exist"},
      {"--start-time=2026-01-01 24:00:00", "--start-time=2026-01-01 24:00:00", "a date and time that exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    TempStationFolder folder;
    // A time limit before the option, in case the launch went on.
    const testsupport::RunResult r = RunDeliverable(folder, "VELDO30.EXE", {"--max-seconds=5", c.option});
    EXPECT_EQ(r.exit_code, 253) << r.output;
    EXPECT_NE(r.output.find(c.named), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.forms), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Runtime error"), std::string::npos) << "the program did not start: " << r.output;
  }
}

TEST(LaunchOptions, GoodValuesInEveryFormAreTaken) {
  TempStationFolder folder;
  // Without a setup file the station asks for the setup first and ends.
  const testsupport::RunResult r =
      RunDeliverable(folder, "VELDO30.EXE",
                     {"--clock=simulated", "--max-seconds", "2", "--lpt=$278", "--serial-port=0x2F8", "--drives=cd",
                      "--heap=65536", "--text-mode=mono", "--window-scale=2", "--interface=none", "--if-demod=am",
                      "--serial-in=square:1000", "--start-time", "2024-02-29 23:59:59", "--free-space=0"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("option"), std::string::npos) << r.output;
}

TEST(LaunchOptions, HelpOnEveryDeliverableListsTheOptionsAndRunsNothing) {
  for (const char* program : kDeliverables) {
    SCOPED_TRACE(program);
    TempStationFolder folder;
    const testsupport::RunResult r = RunDeliverable(folder, program, {"--help"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    for (const char* form :
         {"--dir=FOLDER", "--front=headless|window|auto", "--audio-in=wav:FILE", "--max-seconds=N"}) {
      EXPECT_NE(r.output.find(form), std::string::npos) << form << "\n" << r.output;
    }
    EXPECT_EQ(r.output.find("Runtime error"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("machine stopped"), std::string::npos) << r.output;
  }
}

TEST(LaunchOptions, HelpOnEveryToolPrintsItsUsageAndWritesNothing) {
  const fs::path bin = STATION_BINARY_DIR;
  const fs::path tools[] = {bin / "tools/mksetup",     bin / "tools/mkdrivers",           bin / "tools/mkchr",
                            bin / "tools/psf2cpp",     bin / "tests/signalgen/signalgen", bin / "fuzz/fuzzreplay",
                            bin / "fuzz/fuzzreplay256"};
  for (const fs::path& tool : tools) {
    SCOPED_TRACE(tool.filename().string());
    TempStationFolder folder;
    const ShellResult r = Shell("cd '" + folder.path().string() + "' && '" + tool.string() + "' --help");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("usage: "), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_empty(folder.path())) << "no file written";
  }
}

// The setup-file writer takes a value only where its field holds it as given.
TEST(LaunchOptions, TheSetupWriterRefusesValuesItsFieldsCannotHold) {
  struct Case {
    const char* field;
    bool taken;
  } cases[] = {
      {"StartMode=999", false},       {"StartMode=256", false},     {"StartMode=-1", false},
      {"StartMode=255", true},        {"RxAutostart=0x100", false}, {"PortAddress=65536", false},
      {"PortAddress=0xFFFF", true},   {"ClockMhz=-32769", false},   {"ClockMhz=-32768", true},
      {"Timing.7.11=32768", false},   {"Timing.7.11=-32768", true}, {"Timing.9.1=0", false},
      {"OwnCall=ABCDEFGHIJK", false}, {"OwnCall=ABCDEFGHIJ", true}, {"DriverName=ABCDEFGHIJKLMNOPQRSTUVWXYZ", false},
      {"StartMode=27x", false},
  };
  const fs::path mksetup = fs::path(STATION_BINARY_DIR) / "tools/mksetup";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TempStationFolder folder;
    const ShellResult r =
        Shell("'" + mksetup.string() + "' '" + (folder / "VELDO30.CFG").string() + "' '" + c.field + "'");
    if (c.taken) {
      EXPECT_EQ(r.exit_code, 0) << r.output;
      EXPECT_EQ(fs::file_size(folder / "VELDO30.CFG"), 1024u);
    } else {
      EXPECT_EQ(r.exit_code, 2) << r.output;
      EXPECT_NE(r.output.find(std::string("cannot set '") + c.field + "'"), std::string::npos) << r.output;
      EXPECT_FALSE(fs::exists(folder / "VELDO30.CFG")) << "nothing written";
    }
  }
}

TEST(LaunchOptions, AFolderWithoutTheProgramsFileEndsWithFileNotFound) {
  TempStationFolder folder;
  const testsupport::RunResult r =
      testsupport::RunExecutable(testsupport::BuiltStationFolder() / "VELDO30.EXE", folder, {"--max-seconds=5"});
  EXPECT_EQ(r.exit_code, 2) << r.output;
  EXPECT_NE(r.output.find("Runtime error 2: File not found (VELDO30.EXE)"), std::string::npos) << r.output;
}

// A user who may read the station's files but not write them starts every program and reaches
// its first screen. The tests run as root in CI, for whom permissions refuse nothing: the
// programs then run as nobody (setpriv), over a folder made unwritable (chmod -R a-w) and over one
// left as installed, whose files belong to another user (a shared installation).
TEST(LaunchReadOnly, AFolderTheUserMayNotWriteStartsEveryProgram) {
  struct Case {
    const char* program;
    const char* first_screen;
    bool chmod;  // chmod -R a-w, else the files belong to another user
  } cases[] = {
      {"VELDO30.EXE", "FAX PROGRAM VERSION 3.01", true},
      {"VELDO30.EXE", "FAX PROGRAM VERSION 3.01", false},
      {"KIRPO30.EXE", "S E T U P    F O R     V E L D O 3 0", true},
      {"KIRPO30.EXE", "S E T U P    F O R     V E L D O 3 0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + (c.chmod ? " chmod a-w" : " another user's files"));
    if (!c.chmod && !testsupport::RunningAsRoot()) continue;  // needs root to run as another user
    TempStationFolder folder, out;
    testsupport::SetupFile setup;
    setup.data.DriverName = "HICOL32";
    setup.WriteTo(folder);
    folder.Install("HICOL32.BGI");
    folder.Install(c.program);
    out.WriteFile("keys.txt", "at 1.0 text " + (out / "first.txt").string() + "\nat 2.0 key Esc\n");
    fs::permissions(out.path(), fs::perms::all);
    fs::permissions(out / "keys.txt", fs::perms::all);
    const fs::perms unwritable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    if (c.chmod) {
      for (const auto& e : fs::directory_iterator(folder.path())) {
        fs::permissions(e.path(), unwritable, fs::perm_options::remove);
      }
      fs::permissions(folder.path(), unwritable, fs::perm_options::remove);
    }
    const testsupport::RunResult r = testsupport::RunExecutable(
        folder / c.program, folder, {"--script=" + (out / "keys.txt").string(), "--max-seconds=10"},
        testsupport::AnotherUserCommandPrefix());
    fs::permissions(folder.path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("Runtime error"), std::string::npos) << r.output;
    EXPECT_NE(out.ReadFile("first.txt").find(c.first_screen), std::string::npos) << out.ReadFile("first.txt");
  }
}

}  // namespace
