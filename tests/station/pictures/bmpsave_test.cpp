// Saving screen areas: the BMP layout read back by ImageMagick, the name dialog, the call-sign
// numbering, the free-space checks and the snapshots of the free-running receiver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/graph.h"
#include "station/core/inputtext.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/pictures/bmpsave.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/lastsaved.h"
#include "station/screen/sstvline.h"
#include "tests/station/pictures/pictures_support.h"

namespace {

namespace fs = std::filesystem;
using pictures::U16;
using pictures::U32;
using testsupport::TempStationFolder;

// The screen's colour words of rows 0..y1, columns 0..x1 - 1, captured before a save.
std::vector<std::vector<std::uint16_t>> CaptureScreen(int x1, int y1) {
  std::vector<std::vector<std::uint16_t>> rows(y1 + 1, std::vector<std::uint16_t>(x1));
  for (int y = 0; y <= y1; ++y) {
    for (int x = 0; x < x1; ++x) {
      pc::GetPixel(x, y);
      rows[y][x] = pc::LastPixelWord();
    }
  }
  return rows;
}

std::uint16_t StoredPixel(const std::string& file, std::uint32_t row_bytes, int stored_row, int x) {
  return static_cast<std::uint16_t>(U16(file, 54 + stored_row * row_bytes + x * 2));
}

TEST(SavePicture, WritesTheHeaderAndOneMoreRowBottomUpWithTheScreensPixels) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  fs::create_directory(folder / "PICS");
  std::vector<std::vector<std::uint16_t>> screen;
  std::string chosen;
  station::KeyRecord key;
  int code = pictures::RunInMachine(folder, "type \"\\r\"", [&] {
    pictures::StartGraphics();
    pictures::DrawPattern(340, 250);
    screen = CaptureScreen(320, 240);
    station::ListContext = 0;
    station::SavePicture(0, 0, 320, 240);
    chosen = station::ChosenFileName;
    key = station::LastKey;
  });
  ASSERT_EQ(code, 0);
  EXPECT_EQ(chosen, "IMAGE.IMG");
  EXPECT_EQ(key.character, 0);
  EXPECT_EQ(key.code, 23);
  EXPECT_EQ(pictures::FolderNames(folder / "PICS"), std::vector<std::string>{"00.BMP"});

  const std::string file = folder.ReadFile("PICS/00.BMP");
  ASSERT_EQ(file.size(), 54u + 241u * 640u);
  EXPECT_EQ(file.substr(0, 2), "BM");
  const std::vector<std::pair<std::size_t, std::uint32_t>> fields32 = {
      {2, 153654}, {10, 54}, {14, 40}, {18, 320}, {22, 240}, {30, 0}, {34, 153600}, {38, 0}, {42, 0}, {46, 0}, {50, 0}};
  for (auto [offset, value] : fields32) EXPECT_EQ(U32(file, offset), value) << "offset " << offset;
  EXPECT_EQ(U16(file, 6), 0u);
  EXPECT_EQ(U16(file, 8), 0u);
  EXPECT_EQ(U16(file, 26), 1u);
  EXPECT_EQ(U16(file, 28), 16u);

  // Stored row i is screen row 240 - i: row 240 first, row 0 last.
  for (int i = 0; i <= 240; ++i) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(StoredPixel(file, 640, i, x), screen[240 - i][x]) << "stored row " << i << " column " << x;
    }
  }

  // A reader of biHeight rows shows screen rows 1..240, top row first.
  const pictures::Image image = pictures::ReadWithImageMagick(folder / "PICS/00.BMP");
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 240);
  auto five_bits = [](int v8) { return (v8 * 31 + 127) / 255; };
  for (int r = 0; r < 240; ++r) {
    for (int x = 0; x < 320; ++x) {
      const std::uint16_t w = screen[r + 1][x];
      ASSERT_EQ(five_bits(image.Red(x, r)), (w >> 10) & 31) << x << "," << r;
      ASSERT_EQ(five_bits(image.Green(x, r)), (w >> 5) & 31) << x << "," << r;
      ASSERT_EQ(five_bits(image.Blue(x, r)), w & 31) << x << "," << r;
    }
  }
}

TEST(SavePicture, TheTurnedFaxLayoutStoresTheRowsCountedFromTheBottomStrip) {
  struct Case {
    std::uint16_t layout;
    int first_row, last_row;
  };
  for (const Case& c : {Case{2, 450, 350}, Case{1, 100, 0}}) {
    TempStationFolder folder;
    pictures::PrepareFolder(folder);
    fs::create_directory(folder / "PICS");
    std::vector<std::vector<std::uint16_t>> screen;
    int code = pictures::RunInMachine(folder, "type \"\\r\"", [&] {
      pictures::StartGraphics();
      pictures::DrawPattern(639, 479);
      screen = CaptureScreen(640, 479);
      station::DisplayLayout = c.layout;
      station::SavePicture(0, 0, 640, 100);
    });
    ASSERT_EQ(code, 0);
    const std::string file = folder.ReadFile("PICS/00.BMP");
    ASSERT_EQ(file.size(), 54u + 101u * 1280u) << "layout " << c.layout;
    EXPECT_EQ(U32(file, 22), 100u);
    const int step = c.first_row > c.last_row ? -1 : 1;
    for (int i = 0; i <= 100; ++i) {
      const int row = c.first_row + step * i;
      for (int x = 0; x < 640; x += 7) {
        ASSERT_EQ(StoredPixel(file, 1280, i, x), screen[row][x]) << "layout " << c.layout << " stored row " << i;
      }
    }
  }
}

TEST(SavePicture, RefusesBelowTheFreeSpaceMinimumAndWithoutAFolder) {
  struct Case {
    const char* free_space;
    const char* folder;
    bool saved;
  };
  for (const Case& c :
       {Case{"653600", "PICS\\", true}, Case{"653599", "PICS\\", false}, Case{"9000000", "NOPE\\", false}}) {
    TempStationFolder folder;
    pictures::PrepareFolder(folder);
    fs::create_directory(folder / "PICS");
    station::KeyRecord key;
    int code = pictures::RunInMachine(folder, "type \"\\r\"",
                                      [&] {
                                        pictures::StartGraphics();
                                        station::Settings.FaxBwPictureFolder = c.folder;
                                        station::SavePicture(0, 0, 320, 240);
                                        key = station::LastKey;
                                      },
                                      {{"free-space", c.free_space}});
    SCOPED_TRACE(std::string(c.free_space) + " " + c.folder);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(key.code, 23);
    EXPECT_EQ(pictures::FolderNames(folder / "PICS"),
              c.saved ? std::vector<std::string>{"00.BMP"} : std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(folder / "NOPE"));
  }
}

TEST(SavePicture, NameDialogNumbersCallsTakesNamesAndAsksBeforeReplacing) {
  struct Case {
    const char* what;
    std::uint16_t mode;
    std::vector<std::string> present;  // in PICS, each holding "old"
    std::string script;
    std::vector<std::string> expected;  // PICS afterwards
    std::string replaced_or_new;        // the file that holds the new picture
    std::string last_saved, current;    // expected station texts
  };
  const std::vector<Case> cases = {
      {"empty answer", 1, {}, "type \"\\r\"", {"00.BMP"}, "00.BMP", "", ""},
      {"Esc numbers without prefix", 1, {"00.BMP"}, "key Esc", {"00.BMP", "01.BMP"}, "01.BMP", "", ""},
      {"call upper-cased, first free number",
       27,
       {"ABC00.BMP", "ABC02.BMP"},
       "type \"abc\\r\"",
       {"ABC00.BMP", "ABC01.BMP", "ABC02.BMP"},
       "ABC01.BMP",
       "ABC01",
       "PICS\\ABC01.BMP"},
      {"long name shortened by DOS", 1, {}, "type \"MYPICTURE\\r\"", {"MYPICTUR.BMP"}, "MYPICTUR.BMP", "", ""},
      {"existing name kept on N, asked again",
       1,
       {"TEST.BMP"},
       "type \"TEST.BMP\\r\"; type \"n\"; type \"sk\\r\"",
       {"SK00.BMP", "TEST.BMP"},
       "SK00.BMP",
       "",
       ""},
      {"existing name replaced on J",
       1,
       {"TEST.BMP"},
       "type \"test.bmp\\r\"; type \"x\"; type \"J\"",
       {"TEST.BMP"},
       "TEST.BMP",
       "",
       ""},
      {"name leaving the folder refused",
       1,
       {},
       "type \"..\\\\..\\\\OUT\\r\"; type \"x\"; type \"\\r\"",
       {"00.BMP"},
       "00.BMP",
       "",
       ""},
      {"call leaving the folder refused",
       1,
       {},
       "type \"..\\\\..\\\\\\r\"; type \"x\"; type \"q\\r\"",
       {"Q00.BMP"},
       "Q00.BMP",
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStationFolder folder;
    pictures::PrepareFolder(folder);
    fs::create_directory(folder / "PICS");
    for (const std::string& name : c.present) folder.WriteFile("PICS/" + name, "old");
    std::string last_saved, current;
    int code = pictures::RunInMachine(folder, c.script, [&] {
      pictures::StartGraphics();
      station::ModeNumber = c.mode;
      station::SavePicture(0, 0, 320, 240);
      last_saved = station::LastSavedName;
      current = station::CurrentPictureName;
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(pictures::FolderNames(folder / "PICS"), c.expected);
    for (const std::string& name : c.expected) {
      EXPECT_EQ(folder.ReadFile("PICS/" + name).size(), name == c.replaced_or_new ? 54u + 241u * 640u : 3u) << name;
    }
    EXPECT_EQ(last_saved, c.last_saved);
    EXPECT_EQ(current, c.current);
    EXPECT_FALSE(fs::exists(folder.path().parent_path() / "OUT.BMP"));
  }
}

TEST(CallsignNumbering, FirstFreeTwoDigitNumberAfterThePrefix) {
  struct Case {
    const char* what;
    std::vector<std::string> present;
    std::string prefix;
    std::string number;
    bool cut;  // the listing stopped at 250 names
  };
  std::vector<std::string> all_snaps, many;
  for (int i = 0; i < 100; ++i)
    all_snaps.push_back("-SNAP-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".BMP");
  for (int i = 0; i < 260; ++i) many.push_back("KA" + std::to_string(100 + i) + ".BMP");
  const std::vector<Case> cases = {
      {"empty folder", {}, "", "00", false},
      {"gap in the numbers", {"ABC00.BMP", "ABC02.BMP"}, "ABC", "01", false},
      {"names without two digits never block", {"ABC.BMP", "ABC-X.BMP", "ABC0.BMP", "ABC00.TXT"}, "ABC", "00", false},
      {"other prefixes do not count", {"AB00.BMP", "ABCD01.BMP", "XABC00.BMP"}, "ABC", "00", false},
      {"all in use", all_snaps, "-SNAP-", "100", false},
      {"more than 250 names", many, "K", "00", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStationFolder folder;
    fs::create_directory(folder / "PICS");
    for (const std::string& name : c.present) folder.WriteFile("PICS/" + name, "x");
    std::string number;
    int error = -1;
    ASSERT_EQ(pictures::RunInMachine(folder, "",
                                     [&] {
                                       number = station::CallsignNumbering("PICS\\", c.prefix);
                                       error = pc::DosError;
                                     }),
              0);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(error == 0, c.cut);
  }
}

TEST(FreeSpace, DriveFromTheFolderAndTheTextWithSeparators) {
  struct Case {
    const char* drives;
    const char* folder;
    std::int32_t expected;
  };
  for (const Case& c : {Case{"CE", "e:\\pics\\", 5000000}, Case{"C", "e:\\pics\\", -1}, Case{"C", "\\PICS\\", 5000000},
                        Case{"C", "", 5000000}, Case{"C", "Q:\\", -1}, Case{"CE", "c:", 5000000}}) {
    TempStationFolder folder;
    std::int32_t free = 0;
    std::string input;
    ASSERT_EQ(pictures::RunInMachine(folder, "",
                                     [&] {
                                       free = station::FreeSpaceOfFolder(c.folder);
                                       input = station::InputText;
                                     },
                                     {{"drives", c.drives}, {"free-space", "5000000"}}),
              0);
    EXPECT_EQ(free, c.expected) << c.folder << " with drives " << c.drives;
    std::string upper = c.folder;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(input, upper) << "InputText holds the upper-cased folder";
  }
  const std::vector<std::pair<std::int32_t, std::string>> texts = {
      {999, "999"}, {1000, "1.000"}, {653600, "653.600"}, {1234567, "1.234.567"}, {1234567890, "1234.567.890"}};
  for (const auto& [bytes, text] : texts) EXPECT_EQ(station::FreeSpaceText(bytes), text);
}

TEST(SaveSnapshot, NextSnapNumberNamedInTheRecordAndAFullRangeKeepsTheTempFile) {
  struct Case {
    const char* what;
    int snaps_present;
    std::string free_space;
    std::string new_file;  // empty: nothing renamed
    bool temp_kept;
  };
  const std::string minimum = std::to_string(station::kSnapshotMinimumFree);
  const std::string below = std::to_string(station::kSnapshotMinimumFree - 1);
  for (const Case& c :
       {Case{"next number", 4, "9000000", "-SNAP-04.BMP", false}, Case{"all numbers in use", 100, "9000000", "", true},
        Case{"exactly the minimum free", 4, minimum, "-SNAP-04.BMP", false},
        Case{"one byte below the minimum", 4, below, "", false}, Case{"too little space", 0, "1000", "", false}}) {
    SCOPED_TRACE(c.what);
    TempStationFolder folder;
    pictures::PrepareFolder(folder);
    fs::create_directory(folder / "PICS");
    for (int i = 0; i < c.snaps_present; ++i) {
      folder.WriteFile("PICS/-SNAP-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".BMP", "old");
    }
    std::string last_saved, current;
    station::KeyRecord key;
    std::uint8_t done = 0;
    ASSERT_EQ(pictures::RunInMachine(folder, "",
                                     [&] {
                                       pictures::StartGraphics();
                                       station::ModeNumber = 27;
                                       station::LastSavedName = "EARLIER";
                                       station::LastKey.character = 'x';
                                       pictures::DrawPattern(330, 250);
                                       station::SaveSnapshot(0, 0, 320, 240, 0);
                                       last_saved = station::LastSavedName;
                                       current = station::CurrentPictureName;
                                       key = station::LastKey;
                                       done = station::SnapshotDone;
                                     },
                                     {{"free-space", c.free_space}}),
              0);
    const bool saved = !c.new_file.empty();
    if (saved) {
      EXPECT_EQ(folder.ReadFile("PICS/" + c.new_file).size(), 54u + 241u * 640u);
      EXPECT_EQ(folder.ReadFile("VELDO.LSF"), "-SNAP-04\r\nPICS\\-SNAP-04.BMP\r\n");
    } else {
      EXPECT_FALSE(fs::exists(folder / "VELDO.LSF"));
    }
    EXPECT_EQ(fs::exists(folder / "PICS/IMAGE.IMG"), c.temp_kept);
    if (c.temp_kept) {
      EXPECT_EQ(folder.ReadFile("PICS/IMAGE.IMG").size(), 54u + 241u * 640u);
    }
    EXPECT_EQ(pictures::FolderNames(folder / "PICS").size(), c.snaps_present + (saved || c.temp_kept ? 1u : 0u));
    EXPECT_EQ(last_saved, saved ? "-SNAP-04" : "EARLIER");
    EXPECT_EQ(current, saved ? "PICS\\-SNAP-04.BMP" : "");
    EXPECT_EQ(key.character, saved ? 0 : 'x');
    EXPECT_EQ(done, saved ? 1 : 0);
  }
}

}  // namespace
