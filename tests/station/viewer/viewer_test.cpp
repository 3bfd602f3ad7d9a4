// The BMP viewer: its setup answers, the pictures of a pass in the cells of each layout, the
// name range, labels, and the rename and erase requests carried out when it ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/video.h"
#include "station/core/lastkey.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/viewer.h"
#include "station/transmit/compose.h"
#include "tests/station/pictread/fixtures.h"
#include "tests/station/pictures/pictures_support.h"

namespace {

namespace fs = std::filesystem;
using pictread::Bmp;
using pictread::ScreenWord;
using testsupport::TempStationFolder;

// A 320 x 240 picture (241 rows) of one colour word.
std::string Plain(std::uint16_t w) {
  return Bmp(320, 240, 241, 16, [w](int, int) { return w; });
}

void Folder(const TempStationFolder& folder) {
  pictures::PrepareFolder(folder);
  fs::create_directory(folder / "PICS");
}

// Setup answers after the folder field (Enter keeps "PICS\"): layout, seconds, labels, range.
std::string Answers(const std::string& layout, const std::string& seconds, const std::string& names,
                    const std::string& start = "", const std::string& stop = "") {
  return "key Enter; type \"" + layout + "\\r" + seconds + "\\r" + names + "\\r" + start + "\\r" + stop + "\\r\"";
}

pc::Time g_viewer_start = 0;  // virtual time when the viewer was called

// Runs the viewer (which opens graphics afresh, cleared); probe reads the screen afterwards.
int RunViewer(const TempStationFolder& folder, const std::string& script, const std::function<void()>& probe) {
  return pictures::RunInMachine(folder, script, [&] {
    pictures::StartGraphics();
    station::LastKey = station::KeyRecord{};
    g_viewer_start = pc::Now();
    station::ShowBmpFiles();
    probe();
  });
}

TEST(ShowBmpFiles, AsksAgainForBadAnswersAndShowsTheRangeInSixteenCells) {
  TempStationFolder folder;
  Folder(folder);
  folder.WriteFile("PICS/DAB.BMP", Plain(0x0123));
  folder.WriteFile("PICS/EAB.BMP", Plain(0x0456));
  folder.WriteFile("PICS/CAB.BMP", Plain(0x0789));
  std::uint16_t seconds = 0;
  std::uint8_t names = 9;
  std::string start, stop, chosen = "x";
  std::vector<std::uint16_t> cells;
  ASSERT_EQ(RunViewer(folder, Answers("5\\r14\\r4 \\r16", "30\\r-1\\r29", "n", "d", "d") + "; wait 20 key q",
                      [&] {
                        seconds = station::SlideSeconds;
                        names = station::ShowSlideNames;
                        start = station::SlideStartName;
                        stop = station::SlideStopName;
                        chosen = station::ChosenFileName;
                        // Cell 1 of 16 holds the picture at half size; cell 2 and 5 are still clear.
                        cells = {ScreenWord(5, 5), ScreenWord(150, 110), ScreenWord(200, 60), ScreenWord(100, 200)};
                      }),
            0);
  EXPECT_EQ(seconds, 29);
  EXPECT_EQ(names, 0);
  EXPECT_EQ(start, "D");
  EXPECT_EQ(stop, "D");
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(cells, (std::vector<std::uint16_t>{0x0123, 0x0123, 0, 0}));
  EXPECT_FALSE(fs::exists(folder / "RENAME.TXT"));
}

TEST(ShowBmpFiles, FourCellsCarryOnIntoTheNextPassWithinTheDefaultRange) {
  TempStationFolder folder;
  Folder(folder);
  // In the range "-".."Z": -SNAP-00, ABC00, ZZ; outside: _X and !A.
  folder.WriteFile("PICS/-SNAP-00.BMP", Plain(0x0011));
  folder.WriteFile("PICS/ABC00.BMP", Plain(0x0022));
  folder.WriteFile("PICS/ZZ.BMP", Plain(0x0033));
  folder.WriteFile("PICS/_X.BMP", Plain(0x0044));
  folder.WriteFile("PICS/!A.BMP", Plain(0x0055));
  std::vector<std::uint16_t> cells;
  // Nine seconds a picture: the key comes while the fifth picture (ABC00 again, in cell 1) waits.
  ASSERT_EQ(RunViewer(folder, Answers("4", "9", "n") + "; wait 40 key q",
                      [&] {
                        for (int n = 0; n < 4; ++n)
                          cells.push_back(ScreenWord(320 * (n % 2) + 150, 240 * (n / 2) + 120));
                      }),
            0);
  EXPECT_EQ(cells, (std::vector<std::uint16_t>{0x0022, 0x0022, 0x0033, 0x0011}));
}

TEST(ShowBmpFiles, EachPictureWaitsItsSecondsInVirtualTime) {
  struct Case {
    const char* seconds;
    int key_at;       // seconds after the answers
    int cells;        // cells of the 16 drawn when the viewer ends
    double at_least;  // seconds from the start to the end
  };
  // One picture, shown again on every pass; a key does not cut the wait short.
  const std::vector<Case> cases = {{"5", 1, 1, 5.0}, {"5", 12, 3, 15.0}, {"0", 1, 0, 1.0}};
  TempStationFolder folder;
  Folder(folder);
  folder.WriteFile("PICS/ONE.BMP", Plain(0x0321));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.seconds) + " seconds, key at " + std::to_string(c.key_at));
    std::vector<bool> drawn;
    double elapsed = 0;
    ASSERT_EQ(RunViewer(folder, Answers("16", c.seconds, "n") + "; wait " + std::to_string(c.key_at) + " key q",
                        [&] {
                          elapsed = pc::ToSeconds(pc::Now() - g_viewer_start);
                          for (int n = 0; n < 8; ++n)
                            drawn.push_back(ScreenWord(160 * (n % 4) + 80, 120 * (n / 4) + 60) == 0x0321);
                        }),
              0);
    EXPECT_GE(elapsed, c.at_least);
    if (c.cells > 0) {
      EXPECT_LT(elapsed, c.at_least + 2.0);
      for (int n = 0; n < 8; ++n) EXPECT_EQ(drawn[n], n < c.cells) << "cell " << n + 1;
    }
  }
}

TEST(ShowBmpFiles, EscInTheFolderFieldReturnsToGraphicsWithNothingShown) {
  TempStationFolder folder;
  Folder(folder);
  folder.WriteFile("PICS/ONE.BMP", Plain(0x0321));
  std::uint16_t word = 1;
  ASSERT_EQ(RunViewer(folder, "key Esc", [&] { word = ScreenWord(80, 60); }), 0);
  EXPECT_EQ(word, 0);
  EXPECT_FALSE(fs::exists(folder / "RENAME.TXT"));
}

TEST(ShowBmpFiles, ALayoutAnswerThatIsNoLayoutDrawsNothingAndStillEnds) {
  TempStationFolder folder;
  Folder(folder);
  folder.WriteFile("PICS/ONE.BMP", Plain(0x0321));
  std::uint16_t word = 1;
  ASSERT_EQ(RunViewer(folder, Answers("1*4", "1", "n") + "; wait 3 key q", [&] { word = ScreenWord(80, 60); }), 0);
  EXPECT_EQ(word, 0);
}

// A folder without BMP files, or with none that is long enough to hold a picture: the viewer
// returns to the screen that called it. A too short file among pictures is passed over.
TEST(ShowBmpFiles, FilesThatAreNoPicturesAreSkippedAndWithoutPicturesItReturns) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> files;
    std::uint16_t cell1;  // the first cell after the answers
  };
  const std::vector<Case> cases = {
      {"no BMP file", {{"PICS/README.TXT", "x"}}, 0},
      {"only short ones", {{"PICS/A.BMP", "BM"}, {"PICS/B.BMP", std::string(53, 'x')}}, 0},
      {"a short one before a picture", {{"PICS/A.BMP", std::string(20, '\0')}, {"PICS/B.BMP", Plain(0x0321)}}, 0x0321},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStationFolder folder;
    Folder(folder);
    for (const auto& [name, bytes] : c.files) folder.WriteFile(name, bytes);
    bool returned = false, graphics = false;
    std::uint16_t cell1 = 1;
    const std::string keys = c.cell1 == 0 ? "" : "; wait 3 key q";
    EXPECT_EQ(RunViewer(folder, Answers("4", "0", "n") + keys,
                        [&] {
                          returned = true;
                          graphics = pc::GraphicsActive();
                          cell1 = ScreenWord(150, 120);
                        }),
              0);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(graphics);
    EXPECT_EQ(cell1, c.cell1);
  }
}

TEST(ShowBmpFiles, LabelsShowTheNameAndTheDepth) {
  TempStationFolder folder;
  Folder(folder);
  folder.WriteFile("PICS/-SNAP-03.BMP", Plain(0x0011));
  std::vector<std::uint16_t> probe;
  ASSERT_EQ(
      RunViewer(
          folder, Answers("16", "9", "") + "; wait 5 key q",
          [&] {
            // Bars (0, 0)-(81, 13) and (130, 0)-(160, 13); the picture below them.
            probe = {ScreenWord(81, 1), ScreenWord(82, 1), ScreenWord(130, 1), ScreenWord(129, 1), ScreenWord(100, 14)};
          }),
      0);
  ASSERT_EQ(probe.size(), 5u);
  EXPECT_EQ(probe[0], 0);
  EXPECT_EQ(probe[1], 0x0011);
  EXPECT_EQ(probe[2], 0);
  EXPECT_EQ(probe[3], 0x0011);
  EXPECT_EQ(probe[4], 0x0011);
}

TEST(ShowBmpFiles, RenameAndEraseRequestsAreCarriedOutAtTheEnd) {
  TempStationFolder folder;
  Folder(folder);
  for (const char* name : {"-SNAP-03.BMP", "ABC00.BMP", "DEL.BMP", "ZZ.BMP"})
    folder.WriteFile(std::string("PICS/") + name, Plain(0x0066));
  // 29 seconds a picture: "r" with the answer abc on the first, "d" on the third, "q" on the fourth.
  ASSERT_EQ(
      RunViewer(folder, Answers("1", "29", "n") + "; wait 15 key r; type \"abc\\r\"; wait 57 key d; wait 29 key q",
                [] {}),
      0);
  EXPECT_EQ(pictures::FolderNames(folder / "PICS"), (std::vector<std::string>{"ABC00.BMP", "ABC01.BMP", "ZZ.BMP"}));
  EXPECT_FALSE(fs::exists(folder / "RENAME.TXT"));
}

TEST(ApplyRenameList, NumbersEachRequestWhenItIsCarriedOut) {
  TempStationFolder folder;
  Folder(folder);
  for (const char* name : {"A1.BMP", "A2.BMP", "A3.BMP", "ABC00.BMP"})
    folder.WriteFile(std::string("PICS/") + name, "x");
  // Two requests for one call, a long call (ABCDEFGH00.BMP, which DOS cuts to eight
  // characters), a missing file, and lines without a name part.
  folder.WriteFile("RENAME.TXT",
                   "A1.BMP;ABC\r\nA2.BMP;ABC\r\nA3.BMP;ABCDEFGH\r\nGONE.BMP;XY\r\nA1.BMP;\r\n;XY\r\nZ\r\n");
  ASSERT_EQ(pictures::RunInMachine(folder, "",
                                   [] {
                                     station::ViewerPath = "PICS\\";
                                     station::ApplyRenameList();
                                   }),
            0);
  EXPECT_EQ(pictures::FolderNames(folder / "PICS"),
            (std::vector<std::string>{"ABC00.BMP", "ABC01.BMP", "ABC02.BMP", "ABCDEFGH.BMP"}));
  EXPECT_FALSE(fs::exists(folder / "RENAME.TXT"));
}

}  // namespace
