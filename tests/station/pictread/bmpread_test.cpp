// BMP readers: pixel conversion of each depth, placement at full, double, half and a third of
// the size, files other programs wrote, loading with banner, pause and abort, loading turned and
// saving again, and files the readers leave alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/dac.h"
#include "pc/graph.h"
#include "pc/runtime.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/settings.h"
#include "station/pictures/bmpconvert.h"
#include "station/pictures/bmpread.h"
#include "station/pictures/bmpsave.h"
#include "station/pictures/chooserstate.h"
#include "station/screen/tools.h"
#include "tests/station/pictread/fixtures.h"
#include "tests/station/pictures/pictures_support.h"

namespace {

namespace fs = std::filesystem;
using pictread::Bmp;
using pictread::Pattern;
using pictread::ScreenWord;
using testsupport::TempStationFolder;

constexpr std::uint16_t kMarker = 0x5555;

void FillScreen(std::uint16_t w) {
  pc::SetFillStyle(pc::SolidFill, station::FillColor(w));
  pc::Bar(0, 0, 639, 479);
}

int RunDrawn(const TempStationFolder& folder, const std::string& script, const std::function<void()>& body) {
  return pictures::RunInMachine(folder, script, [&] {
    pictures::StartGraphics();
    FillScreen(kMarker);
    body();
  });
}

// A 320 x 240 16-bit picture as the station stores it: 241 rows.
std::string StationPicture(int width = 320, int height = 240) {
  return Bmp(width, height, height + 1, 16, [](int p, int i) { return Pattern(p, i); });
}

TEST(BmpPixels, EachDepthBecomesItsColourWord) {
  // Three pixels a row: 8 bits (stride 4), 16 bits (6 + 2 padding), 24 bits (9 + 3 padding).
  std::vector<std::uint32_t> palette(256);
  for (int k = 0; k < 256; ++k) palette[k] = static_cast<std::uint32_t>((k * 4) << 16 | (255 - k) << 8 | (k * 3 & 255));
  palette[5] = 252u << 16 | 128u << 8 | 40u;  // red 252, green 128, blue 40
  struct Case {
    const char* name;
    int bits;
    std::function<std::uint32_t(int, int)> value;
    std::function<std::uint16_t(int, int)> expected;
  };
  const std::vector<Case> cases = {
      {"P8.BMP", 8, [](int p, int i) { return p == 0 && i == 0 ? 5u : static_cast<std::uint32_t>(p * 40 + i * 7); },
       [&](int p, int i) -> std::uint16_t {
         if (p == 0 && i == 0) return 32261;
         const std::uint32_t c = palette[p * 40 + i * 7];
         return station::PackRgb15((c >> 16 & 255) >> 3, (c >> 8 & 255) >> 3, (c & 255) >> 3);
       }},
      {"P16.BMP", 16, [](int p, int i) { return Pattern(p, i); }, [](int p, int i) { return Pattern(p, i); }},
      {"P24.BMP", 24,
       [](int p, int i) {
         return p == 0 && i == 0 ? (8u << 16 | 0u << 8 | 255u) : static_cast<std::uint32_t>(p * 0x251F3 + i * 0x1A0C7);
       },
       [](int p, int i) -> std::uint16_t {
         if (p == 0 && i == 0) return 1055;
         const std::uint32_t c = static_cast<std::uint32_t>(p * 0x251F3 + i * 0x1A0C7);
         return pictread::Word15(c >> 16 & 255, c >> 8 & 255, c & 255);
       }},
  };
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  for (const Case& c : cases)
    folder.WriteFile(c.name, Bmp(3, 4, 4, c.bits, c.value, c.bits == 8 ? palette : std::vector<std::uint32_t>{}));
  std::vector<std::vector<std::uint16_t>> drawn(cases.size());
  std::uint8_t red5 = 0, green5 = 0, blue5 = 0;
  ASSERT_EQ(RunDrawn(folder, "",
                     [&] {
                       for (std::size_t k = 0; k < cases.size(); ++k) {
                         station::DrawBmpFull(static_cast<std::int16_t>(10 * k), 0, cases[k].name);
                         for (int i = 0; i < 4; ++i)
                           for (int p = 0; p < 3; ++p)
                             drawn[k].push_back(ScreenWord(10 * static_cast<int>(k) + p, 4 - i));
                         if (k == 0) pc::GetDacRegister(5, red5, green5, blue5);
                       }
                     }),
            0);
  for (std::size_t k = 0; k < cases.size(); ++k)
    for (int i = 0; i < 4; ++i)
      for (int p = 0; p < 3; ++p)
        EXPECT_EQ(drawn[k][i * 3 + p], cases[k].expected(p, i)) << cases[k].name << " pixel " << p << " row " << i;
  EXPECT_EQ(red5, 63);
  EXPECT_EQ(green5, 32);
  EXPECT_EQ(blue5, 10);
}

TEST(BmpPlacement, FullSizePutsTheStoredRowsBottomUpFromOneBelowTheCorner) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  folder.WriteFile("A.BMP", StationPicture());
  folder.WriteFile("B.BMP", StationPicture(320, 200));
  std::vector<std::string> faults;
  ASSERT_EQ(RunDrawn(folder, "",
                     [&] {
                       station::DrawBmpFull(320, 240, "A.BMP");
                       for (int i = 1; i <= 240; i += 13)
                         for (int p : {0, 1, 150, 319})
                           if (ScreenWord(320 + p, 480 - i) != Pattern(p, i))
                             faults.push_back("A row " + std::to_string(i));
                       if (ScreenWord(319, 300) != kMarker || ScreenWord(320, 239) != kMarker)
                         faults.push_back("A outside");
                       const std::int32_t width = station::BmpHeader.biWidth;
                       EXPECT_EQ(width, 320);

                       // Below 239 rows the rest of the quarter is cleared first.
                       station::DrawBmpFull(0, 0, "B.BMP");
                       if (ScreenWord(5, 0) != Pattern(5, 200) || ScreenWord(319, 200) != Pattern(319, 0))
                         faults.push_back("B rows");
                       for (int y : {201, 230, 240})
                         if (ScreenWord(100, y) != 0 || ScreenWord(320, y) != 0)
                           faults.push_back("B bar " + std::to_string(y));
                       if (ScreenWord(321, 230) != kMarker || ScreenWord(100, 241) != kMarker)
                         faults.push_back("B beyond bar");
                     }),
            0);
  EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST(BmpPlacement, DoubleHalfAndThirdTakeTheirRowsAndPixels) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  folder.WriteFile("A.BMP", StationPicture());
  folder.WriteFile("TALL.BMP", Bmp(30, 480, 480, 16, [](int p, int i) { return Pattern(p, i); }));
  std::vector<std::string> faults;
  auto check = [&](bool ok, const std::string& what) {
    if (!ok) faults.push_back(what);
  };
  ASSERT_EQ(RunDrawn(folder, "",
                     [&] {
                       station::DrawBmpDouble("A.BMP");
                       for (int i = 0; i <= 240; i += 7)
                         for (int p : {0, 77, 319}) {
                           const int y = 2 * (240 - i);
                           if (y > 479) continue;
                           check(ScreenWord(2 * p, y) == Pattern(p, i) && ScreenWord(2 * p + 1, y) == Pattern(p, i) &&
                                     ScreenWord(2 * p + 1, y + 1) == Pattern(p, i),
                                 "double row " + std::to_string(i));
                         }

                       FillScreen(kMarker);
                       station::DrawBmpHalf(10, 20, pc::XORPut, "A.BMP");
                       for (int i = 0; i <= 240; i += 2)
                         for (int j : {0, 33, 159})
                           check(ScreenWord(10 + j, 20 + 120 - i / 2) == (Pattern(2 * j, i) ^ kMarker),
                                 "half row " + std::to_string(i));
                       check(ScreenWord(170, 100) == kMarker, "half width");

                       FillScreen(kMarker);
                       station::DrawBmpThird(0, 0, pc::NormalPut, "A.BMP");
                       for (int i = 0; i <= 240; i += 3)
                         for (int j : {0, 50, 105})
                           check(ScreenWord(j, 80 - i / 3) == Pattern(3 * j, i), "third row " + std::to_string(i));
                       check(ScreenWord(106, 40) == kMarker, "third width");

                       // A third of a 480-row picture: only its upper half (H - i <= 240).
                       FillScreen(kMarker);
                       station::DrawBmpThird(0, 0, pc::NormalPut, "TALL.BMP");
                       check(ScreenWord(3, 80) == Pattern(9, 240) && ScreenWord(3, 1) == Pattern(9, 477),
                             "tall third rows");
                       check(ScreenWord(3, 81) == kMarker && ScreenWord(3, 159) == kMarker, "tall third lower half");
                       // Half of it: every even row (H - i <= 480).
                       station::DrawBmpHalf(100, 0, pc::NormalPut, "TALL.BMP");
                       check(ScreenWord(101, 240) == Pattern(2, 0) && ScreenWord(101, 1) == Pattern(2, 478),
                             "tall half rows");
                     }),
            0);
  EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST(BmpPlacement, DoubleSizeStopsAtAWaitingKeyAndLeavesIt) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  folder.WriteFile("A.BMP", StationPicture());
  bool untouched = false, waiting = false;
  std::uint8_t key = 0;
  ASSERT_EQ(RunDrawn(folder, "type \"x\"",
                     [&] {
                       station::DrawBmpDouble("A.BMP");
                       untouched = ScreenWord(0, 480 - 1) == kMarker && ScreenWord(10, 2) == kMarker;
                       waiting = pc::KeyPressed();
                       key = pc::ReadKey();
                     }),
            0);
  EXPECT_TRUE(untouched);
  EXPECT_TRUE(waiting);
  EXPECT_EQ(key, 'x');
}

TEST(BmpOtherWriters, ImageMagickFilesOfEightAndTwentyFourBitsDrawAsImageMagickReadsThem) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  folder.WriteFile("SRC.PPM", pictread::GradientPpm());
  const std::string dir = folder.path().string();
  ASSERT_TRUE(pictread::Shell("convert '" + dir + "/SRC.PPM' '" + dir + "/SRC.PNG'"));
  ASSERT_TRUE(pictread::Shell("convert '" + dir + "/SRC.PNG' -type truecolor BMP3:'" + dir + "/T24.BMP'"));
  ASSERT_TRUE(pictread::Shell("convert '" + dir + "/SRC.PNG' -colors 200 -type palette -compress none BMP3:'" + dir +
                              "/T8.BMP'"));
  // ImageMagick's own default: a larger info header, the palette after it.
  ASSERT_TRUE(
      pictread::Shell("convert '" + dir + "/SRC.PNG' -colors 200 -type palette -compress none '" + dir + "/T8V.BMP'"));
  for (const char* name : {"T24.BMP", "T8.BMP", "T8V.BMP"}) {
    const std::string file = folder.ReadFile(name);
    ASSERT_EQ(pictures::U16(file, 28), std::string(name) == "T24.BMP" ? 24u : 8u) << name;
    if (std::string(name) == "T8V.BMP") {
      ASSERT_GE(pictures::U16(file, 14), 108u);
    }
    const pictures::Image image = pictures::ReadWithImageMagick(folder / name);
    ASSERT_EQ(image.width, 37);
    std::vector<std::uint16_t> drawn;
    ASSERT_EQ(RunDrawn(folder, "",
                       [&] {
                         station::DrawBmpFull(50, 60, name);
                         for (int r = 0; r < 23; ++r)
                           for (int c = 0; c < 37; ++c) drawn.push_back(ScreenWord(50 + c, 61 + r));
                       }),
              0);
    for (int r = 0; r < 23; ++r)
      for (int c = 0; c < 37; ++c)
        ASSERT_EQ(drawn[r * 37 + c], pictread::Word15(image.Red(c, r), image.Green(c, r), image.Blue(c, r)))
            << name << " pixel " << c << " row " << r;
  }
}

TEST(LoadPicture, PutsEveryRowCutAtTheRightEdgeWithTheBannerAndZoomMark) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  folder.WriteFile("WIDE.BMP", Bmp(640, 20, 21, 16, [](int p, int i) { return Pattern(p, i); }));
  std::vector<std::string> faults;
  ASSERT_EQ(RunDrawn(folder, "",
                     [&] {
                       station::AbortFlag = 5;
                       station::ZoomMark = 7;
                       station::LoadPicture(100, 300, pc::NormalPut, "WIDE.BMP", 1);
                       for (int i = 0; i <= 20; ++i)
                         for (int p : {0, 300, 539})
                           if (ScreenWord(100 + p, 320 - i) != Pattern(p, i))
                             faults.push_back("row " + std::to_string(i));
                       if (ScreenWord(99, 310) != kMarker) faults.push_back("left of the picture");
                       if (station::AbortFlag != 0 || station::ZoomMark != 0) faults.push_back("flags");
                       // The banner (flag 0) in the drawing colour; flag 1 shows none.
                       int banner = 0;
                       for (int y = 60; y < 76; ++y)
                         for (int x = 350; x < 460; ++x) banner += ScreenWord(x, y) != kMarker;
                       if (banner != 0) faults.push_back("banner with flag 1");
                       pc::SetColor(station::DrawColor(32767));
                       station::LoadPicture(0, 200, pc::NormalPut, "WIDE.BMP", 0);
                       for (int y = 60; y < 76; ++y)
                         for (int x = 350; x < 460; ++x) banner += ScreenWord(x, y) == 32767;
                       if (banner == 0) faults.push_back("no banner with flag 0");
                       if (ScreenWord(639, 200) != Pattern(639, 20)) faults.push_back("full width at x 0");
                     }),
            0);
  EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST(LoadPicture, SpacePausesAndEscAborts) {
  struct Case {
    const char* script;
    std::uint8_t flag;
    bool all_rows, first_row_only, cleared;
    std::uint8_t abort, last_character;
  };
  const Case cases[] = {
      {"type \" q\"", 1, true, false, false, 0, 'q'},  {"type \" \\r\"", 1, true, false, false, 0, 13},
      {"type \"\\e\"", 0, false, false, true, 1, 0},   {"type \" \\e\"", 1, false, false, true, 1, 0},
      {"type \"\\e\"", 255, false, true, false, 1, 0},
  };
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  folder.WriteFile("A.BMP", Bmp(64, 20, 21, 16, [](int p, int i) { return Pattern(p, i); }));
  for (const Case& c : cases) {
    bool all = false, first_only = false, cleared = false;
    std::uint8_t abort = 9, character = 9;
    ASSERT_EQ(RunDrawn(folder, c.script,
                       [&] {
                         station::LoadPicture(0, 100, pc::NormalPut, "A.BMP", c.flag);
                         all = ScreenWord(3, 120) == Pattern(3, 0) && ScreenWord(3, 100) == Pattern(3, 20);
                         first_only = ScreenWord(3, 120) == Pattern(3, 0) && ScreenWord(3, 119) == kMarker;
                         cleared = ScreenWord(3, 120) == 0 && ScreenWord(600, 400) == 0;
                         abort = station::AbortFlag;
                         character = station::LastKey.character;
                       }),
              0);
    EXPECT_EQ(all, c.all_rows) << c.script << " flag " << int(c.flag);
    EXPECT_EQ(first_only, c.first_row_only) << c.script << " flag " << int(c.flag);
    EXPECT_EQ(cleared, c.cleared) << c.script << " flag " << int(c.flag);
    EXPECT_EQ(abort, c.abort) << c.script;
    EXPECT_EQ(character, c.last_character) << c.script;
  }
}

TEST(LoadPictureTurned, ShowsThePictureTurnedAndSavesTheScreen) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  fs::create_directory(folder / "PICS");
  folder.WriteFile("A.BMP", Bmp(100, 50, 51, 16, [](int p, int i) { return Pattern(p, i); }));
  std::uint8_t abort = 0;
  ASSERT_EQ(RunDrawn(folder, "wait 30 type \"TURN\\r\"",
                     [&] {
                       station::ListContext = 0;
                       station::LoadPictureTurned(0, 0, 0, "A.BMP", 1);
                       abort = station::AbortFlag;
                     }),
            0);
  EXPECT_EQ(abort, 1);
  ASSERT_EQ(pictures::FolderNames(folder / "PICS"), std::vector<std::string>{"TURN00.BMP"});
  const std::string saved = folder.ReadFile("PICS/TURN00.BMP");
  ASSERT_EQ(pictures::U32(saved, 18), 640u);
  ASSERT_EQ(pictures::U32(saved, 22), 450u);
  ASSERT_EQ(saved.size(), 54u + 451u * 1280u);
  // Stored row k holds screen row 450 - k; source pixel p of row i sits at column 640 - p of row i.
  for (int i = 0; i <= 50; i += 10)
    for (int p : {1, 42, 99})
      EXPECT_EQ(pictures::U16(saved, 54 + (450 - i) * 1280 + (640 - p) * 2), Pattern(p, i)) << p << " " << i;

  // Esc: the screen is cleared and nothing is saved.
  TempStationFolder folder2;
  pictures::PrepareFolder(folder2);
  fs::create_directory(folder2 / "PICS");
  folder2.WriteFile("A.BMP", Bmp(100, 50, 51, 16, [](int p, int i) { return Pattern(p, i); }));
  bool cleared = false;
  ASSERT_EQ(RunDrawn(folder2, "type \"\\e\"",
                     [&] {
                       station::LoadPictureTurned(0, 0, 0, "A.BMP", 0);
                       cleared = ScreenWord(639, 0) == 0 && station::AbortFlag == 1;
                     }),
            0);
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(pictures::FolderNames(folder2 / "PICS").empty());
}

TEST(BmpFilesLeftAlone, MissingAndUnreadableFilesDrawNothingAndEnd) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  fs::create_directory(folder / "PICS");
  folder.WriteFile("FOUR.BMP", Bmp(40, 10, 11, 4, [](int, int) { return 0u; }));
  folder.WriteFile("THIRTY2.BMP", Bmp(40, 10, 11, 32, [](int, int) { return 0u; }));
  std::string big_offset = Bmp(40, 10, 11, 16, [](int p, int i) { return Pattern(p, i); });
  big_offset[10] = 0x10;  // bfOffBits 4112
  big_offset[11] = 0x10;
  folder.WriteFile("OFFSET.BMP", big_offset);
  folder.WriteFile("WIDE.BMP", Bmp(1400, 4, 5, 24, [](int, int) { return 0xFFFFFFu; }));
  for (const char* name : {"NONE.BMP", "FOUR.BMP", "THIRTY2.BMP", "OFFSET.BMP", "WIDE.BMP"}) {
    bool untouched = true;
    std::uint8_t abort = 0;
    ASSERT_EQ(RunDrawn(folder, "",
                       [&] {
                         station::PicturePalette[3] = {1, 2, 3};
                         station::AbortFlag = 7;
                         station::DrawBmpDouble(name);
                         station::DrawBmpFull(0, 0, name);
                         station::DrawBmpHalf(0, 0, 0, name);
                         station::DrawBmpThird(0, 0, 0, name);
                         abort = station::AbortFlag;
                         station::LoadPicture(0, 0, 0, name, 1);
                         station::LoadPictureTurned(0, 0, 0, name, 1);
                         for (int y : {0, 5, 11, 300})
                           for (int x : {0, 20, 639}) untouched = untouched && ScreenWord(x, y) == kMarker;
                         untouched = untouched && station::PicturePalette[3].green == 2 && station::ZoomMark == 0;
                       }),
              0)
        << name;
    EXPECT_TRUE(untouched) << name;
    EXPECT_EQ(abort, 7) << name;
  }
  EXPECT_TRUE(pictures::FolderNames(folder / "PICS").empty());
}

}  // namespace
