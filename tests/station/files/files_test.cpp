// File operations that an operator's answer or an outside file can make fail: a disk that takes
// nothing more, read-only files, folders named like files, names DOS refuses or that collide.
// Each is reported and the program goes on; the file that was there before stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/runtime.h"
#include "setup/setup.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/pictures/bmpsave.h"
#include "station/pictures/chooser.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/lastsaved.h"
#include "station/pictures/viewer.h"
#include "station/transmit/catalog.h"
#include "station/transmit/compose.h"
#include "station/transmit/editor.h"
#include "station/transmit/txshow.h"
#include "tests/station/pictread/fixtures.h"
#include "tests/station/pictures/pictures_support.h"
#include "tests/support/host_limits.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempStationFolder;

// A 32 x 24 picture of 16 bits (25 rows).
std::string Picture() {
  return pictread::Bmp(32, 24, 25, 16, [](int p, int i) { return static_cast<std::uint32_t>(p * 33 + i); });
}

void MakeReadOnly(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// The station folder of these tests: the driver, PICS\ (pictures), TEXT\ (compositions) and
// VIEW\ (viewfiles).
void Layout(const TempStationFolder& folder) {
  pictures::PrepareFolder(folder);
  for (const char* sub : {"PICS", "TEXT", "VIEW"}) fs::create_directory(folder / sub);
}

// Every file of the station folder and its three folders, with its bytes.
std::vector<std::pair<std::string, std::string>> Contents(const TempStationFolder& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* sub : {"", "PICS", "TEXT", "VIEW"}) {
    for (const std::string& name : pictures::FolderNames(folder / sub)) {
      const std::string path = std::string(sub) + (*sub ? "/" : "") + name;
      if (fs::is_regular_file(folder / path)) {
        files.emplace_back(path, folder.ReadFile(path));
      }
    }
  }
  return files;
}

// The station settings and screen of these tests, then the graphics screen with a pattern.
void Station(std::uint16_t mode) {
  pictures::StartGraphics();
  pictures::DrawPattern(639, 479);
  station::ModeNumber = mode;
  station::DisplayLayout = 1;
}

struct WriterCase {
  const char* what;
  std::function<void(const TempStationFolder&)> before;  // files laid out
  std::string script;
  std::function<void()> body;  // the operation
};

// Runs the case's body in the mode after laying out its files (those named in read_only that
// exist made read-only), with the host refusing writes if asked: every file stays as it was.
void ExpectFilesKept(const WriterCase& c, std::uint16_t mode, bool host_refuses,
                     const std::vector<std::string>& read_only) {
  SCOPED_TRACE(c.what);
  TempStationFolder folder;
  Layout(folder);
  c.before(folder);
  for (const std::string& name : read_only) {
    if (fs::exists(folder / name)) MakeReadOnly(folder / name);
  }
  const auto before = Contents(folder);
  EXPECT_EQ(pictures::RunInMachine(folder, c.script,
                                   [&] {
                                     Station(mode);
                                     std::optional<testsupport::HostRefusesWrites> full;
                                     if (host_refuses) full.emplace();
                                     c.body();
                                   }),
            0);
  EXPECT_EQ(Contents(folder), before);
}

// Each writer with a disk that takes nothing more: it reports and returns, and every file that
// was there stays as it was, with no temporary file left behind.
TEST(DiskFull, EachWriterLeavesTheFilesAsTheyWere) {
  const std::vector<WriterCase> cases = {
      {"picture save (Alt-I)", [](const TempStationFolder& f) { f.WriteFile("PICS/K1ABC00.BMP", "older picture"); },
       "key x", [] { station::SavePicture(0, 0, 320, 240); }},
      {"snapshot", [](const TempStationFolder& f) { f.WriteFile("VELDO.LSF", "A00\r\nPICS\\A00.BMP\r\n"); }, "key x",
       [] {
         station::ModeNumber = 27;
         station::SaveSnapshot(0, 0, 320, 240, 0);
       }},
      {"composition save", [](const TempStationFolder& f) { f.WriteFile("TEXT/TEST.STX", "1;1;1;0;0;OLD\r\n"); },
       "key Alt-S; key Enter; key x; key F9",
       [] {
         station::ModeNumber = 15;
         station::ListContext = 1;
         station::ClearTxText();
         station::TxText[1] = "1;1;1;0;0;NEW";
         station::ChosenFileName = "TEST.STX";
         station::ChooserResult = 7;
         station::EditComposition();
       }},
      {"contest file", [](const TempStationFolder& f) { f.WriteFile("VELDO30.CST", "41\r\n"); }, "",
       [] {
         station::LastKey.character = '+';
         station::UpdateContestSerial();
         EXPECT_EQ(station::ContestNumber, 42);
       }},
      {"screen image file", [](const TempStationFolder&) {}, "",
       [] {
         station::SaveScreenImage();
         EXPECT_EQ(station::ScreenImageSaved, 0);
       }},
      {"viewfile", [](const TempStationFolder& f) { f.WriteFile("VIEW/A.ST!", "old view"); }, "",
       [] { station::SaveViewfile("VIEW\\A.STX", 0, 0, 12); }},
      {"setup file", [](const TempStationFolder& f) { f.WriteFile("VELDO30.CFG", std::string(1024, 'S')); }, "key x",
       [] { EXPECT_FALSE(setup::WriteSetupData()); }},
      {"installed driver", [](const TempStationFolder& f) { f.WriteFile("NEW.B0", "new driver"); }, "",
       [] { setup::CopyFile("NEW.B0", "HICOL32.BGI"); }},
  };
  for (const WriterCase& c : cases) ExpectFilesKept(c, 1, true, {});
}

// Read-only files where an operator's answer erases, replaces or rewrites them: refused with a
// message (or a bell), the file stays.
TEST(ReadOnlyFiles, AreRefusedAndStay) {
  const std::vector<WriterCase> cases = {
      {"the chooser's Alt-D", [](const TempStationFolder& f) { f.WriteFile("PICS/A.BMP", Picture()); }, "key y; key x",
       [] { station::EraseFileDialog("A.BMP"); }},
      {"the slide show's D", [](const TempStationFolder& f) { f.WriteFile("PICS/A.BMP", Picture()); },
       "key Enter; type \"1\\r29\\rn\\r\\r\\r\"; wait 15 key d; key x",
       [] {
         station::ViewerPath = "PICS\\";
         station::ShowBmpFiles();
       }},
      {"the slide show's rename list",
       [](const TempStationFolder& f) {
         f.WriteFile("PICS/A.BMP", Picture());
         f.WriteFile("RENAME.TXT", "");
       },
       "key Enter; type \"1\\r29\\rn\\r\\r\\r\"; wait 15 key r; type \"abc\\r\"; key x",
       [] {
         station::ViewerPath = "PICS\\";
         station::ShowBmpFiles();
       }},
      {"a viewfile", [](const TempStationFolder& f) { f.WriteFile("VIEW/A.ST!", "old view"); }, "",
       [] { EXPECT_EQ(station::SaveViewfile("VIEW\\A.STX", 0, 0, 12), 5); }},
      {"the contest file", [](const TempStationFolder& f) { f.WriteFile("VELDO30.CST", "41\r\n"); }, "",
       [] {
         station::LastKey.character = '+';
         station::UpdateContestSerial();
         EXPECT_EQ(station::ContestNumber, 42);
       }},
      {"the installed driver (setup menu 7)",
       [](const TempStationFolder& f) { f.WriteFile("HICOL32.B0", "new driver"); }, "type \"0\\r\"; key x",
       [] {
         setup::Setup.DriverName = "OLD";
         setup::VideoDriverScreen();
         EXPECT_EQ(setup::Setup.DriverName, "OLD");
       }},
  };
  const std::vector<std::string> read_only = {"PICS/A.BMP", "VIEW/A.ST!", "VELDO30.CST", "HICOL32.BGI", "RENAME.TXT"};
  for (const WriterCase& c : cases) ExpectFilesKept(c, 27, false, read_only);
}

// Folders named like the files a list or a reader looks for: left out, or passed over.
TEST(FoldersNamedLikeFiles, AreNoFiles) {
  const std::vector<WriterCase> cases = {
      {"compositions: the chooser's list and Alt-G A",
       [](const TempStationFolder& f) { fs::create_directory(f / "TEXT/DIR.STX"); }, "key Alt-G; key a",
       [] {
         station::ListContext = 1;
         station::FileMask = "*.STX";
         station::FileChooser("", "");
         EXPECT_EQ(station::FileNameCount, 1);
         for (const std::string& name : station::FileNameList) EXPECT_NE(name, "DIR.STX");
         station::GenerateViewfiles(0);
       }},
      {"viewfiles: the catalogue", [](const TempStationFolder& f) { fs::create_directory(f / "VIEW/AAA.ST!"); },
       "wait 5 key Esc",
       [] {
         station::ClearFileNameList();
         station::FileNameList[0] = "AAA.STX";
         station::FileNameList[1] = "AB.STX";
         station::FileNameCount = 2;
         station::ShowTransmitCatalog();
       }},
      {"pictures: the slide show's list", [](const TempStationFolder& f) { fs::create_directory(f / "PICS/X.BMP"); },
       "",
       [] {
         station::ViewerPath = "PICS\\";
         ASSERT_TRUE(station::ListBmpFiles());
         EXPECT_EQ(station::FileNameList[0], "A.BMP");
         EXPECT_EQ(station::FileNameList[1], station::kBlankFileEntry);
       }},
      {"compositions: the transmit slide show's list",
       [](const TempStationFolder& f) { fs::create_directory(f / "TEXT/DIR.STX"); }, "",
       [] {
         station::ViewerPath = "TEXT\\";
         station::ListTransmitFiles();
         EXPECT_EQ(station::FileNameCount, 1);
       }},
      {"the screen image file", [](const TempStationFolder& f) { fs::create_directory(f / "SCRIMAGE.IMG"); }, "",
       [] { station::RestoreScreenImage(); }},
      {"the last-saved record", [](const TempStationFolder& f) { fs::create_directory(f / "VELDO.LSF"); }, "",
       [] {
         station::LoadLastSaved();
         EXPECT_EQ(station::CurrentPictureName, "");
       }},
      {"the contest file", [](const TempStationFolder& f) { fs::create_directory(f / "VELDO30.CST"); }, "",
       [] { station::UpdateContestSerial(); }},
      {"driver files: setup menu 7",
       [](const TempStationFolder& f) {
         fs::create_directory(f / "A.B0");
         f.WriteFile("HICOL32.B0", "new driver");
       },
       "type \"0\\r\"",
       [] {
         setup::VideoDriverScreen();
         EXPECT_EQ(setup::Setup.DriverName, "HICOL32");
       }},
      {"the contest file made by setup menu 6",
       [](const TempStationFolder& f) { fs::create_directory(f / "VELDO30.CST"); },
       "type \"27\\r\"; key Space; key Enter; key Enter; key Enter; key x",
       [] {
         setup::Setup = station::NewSetupData();
         setup::StartDefaultsScreen();
         EXPECT_EQ(setup::Setup.StartMode, 27);
         EXPECT_EQ(setup::Setup.ContestMode, 1);
       }},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempStationFolder folder;
    Layout(folder);
    folder.WriteFile("PICS/A.BMP", Picture());
    folder.WriteFile("TEXT/AB.STX", "2;255;256;0;0;HELLO\r\n");
    folder.WriteFile("VIEW/AB.ST!", "old view");
    c.before(folder);
    EXPECT_EQ(pictures::RunInMachine(folder, c.script,
                                     [&] {
                                       Station(27);
                                       station::CurrentPictureName.clear();
                                       c.body();
                                     }),
              0);
  }
}

// Names that DOS refuses or that collide: the operator's other answers still count.
TEST(RefusedNames, AreReportedAndTheRestGoesOn) {
  // A long Alt-I answer keeps its extension, so that the lists show the picture.
  {
    TempStationFolder folder;
    Layout(folder);
    EXPECT_EQ(pictures::RunInMachine(folder, "type \"" + std::string(45, 'q') + "\\r\"",
                                     [] {
                                       Station(1);
                                       station::SavePicture(0, 0, 320, 240);
                                     }),
              0);
    EXPECT_EQ(pictures::FolderNames(folder / "PICS"), std::vector<std::string>{"QQQQQQQQ.BMP"});
  }
  // Viewfiles into a folder that does not exist (Alt-G S): said once, the catalogue goes on.
  {
    TempStationFolder folder;
    Layout(folder);
    folder.WriteFile("TEXT/AB.STX", "2;255;256;0;0;HELLO\r\n");
    EXPECT_EQ(pictures::RunInMachine(folder, "key s; key x",
                                     [] {
                                       Station(27);
                                       station::ListContext = 1;
                                       station::Settings.ViewfileFolder = "NOVIEW\\";
                                       station::ClearFileNameList();
                                       station::FileNameList[0] = "AB.STX";
                                       station::FileNameCount = 1;
                                       station::GenerateViewfiles(0);
                                       EXPECT_EQ(station::LastKey.code, 59);  // F1 pending: back to the chooser
                                     }),
              0);
  }
  // Slide-show renames: a name that collides after the 8.3 cut, one that finds all 100 numbers
  // in use and one DOS refuses keep their files; the requests around them are carried out.
  {
    TempStationFolder folder;
    Layout(folder);
    std::vector<std::string> expected = {"ABCDEFGH.BMP", "B.BMP", "C.BMP", "DL1ABC00.BMP", "E.BMP"};
    for (const char* name : {"A.BMP", "B.BMP", "C.BMP", "D.BMP", "E.BMP"})
      folder.WriteFile(std::string("PICS/") + name, name);
    for (int n = 0; n < 100; ++n) {
      const std::string name = "FULL" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".BMP";
      folder.WriteFile("PICS/" + name, "x");
      expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    folder.WriteFile("RENAME.TXT", "A.BMP;ABCDEFGH\r\nB.BMP;ABCDEFGH\r\nC.BMP;FULL\r\nE.BMP;Q?R\r\nD.BMP;DL1ABC\r\n");
    std::vector<std::string> refused;
    EXPECT_EQ(pictures::RunInMachine(folder, "",
                                     [&] {
                                       station::ViewerPath = "PICS\\";
                                       refused = station::ApplyRenameList();
                                     }),
              0);
    EXPECT_EQ(pictures::FolderNames(folder / "PICS"), expected);
    EXPECT_EQ(folder.ReadFile("PICS/B.BMP"), "B.BMP");
    EXPECT_EQ(refused, (std::vector<std::string>{"B.BMP;ABCDEFGH", "C.BMP;FULL", "E.BMP;Q?R"}));
    EXPECT_FALSE(fs::exists(folder / "RENAME.TXT"));
  }
}

}  // namespace
