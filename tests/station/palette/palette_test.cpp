// The 256-colour edition's palette colour model and the palette-index rules of its receive
// screens: cube indexes of colour words and of 4-bit components, the grey ramp, the brightest
// screen colour, the FAX grey index, the palette rotation and the synced screen's segments.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pc/dac.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "station/core/buffers.h"
#include "common/colors/colors.h"
#include "station/core/modes.h"
#include "common/colors/palette.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/receive/faxbw.h"
#include "station/receive/sstvsynced.h"
#include "station/screen/rxframe.h"
#include "station/screen/sstvline.h"
#include "station/screen/tools.h"
#include "tests/support/station_folder.h"

namespace station {
namespace {

// A colour word becomes the index of its colour-cube entry, through the colour seam as well.
TEST(PaletteColourModel, ColourWordsAreCubeIndexes) {
  struct Case {
    const char* name;
    std::uint16_t word;
    std::uint8_t index;
  } cases[] = {{"white", 32767, 251}, {"black", 0, 0}, {"red", 31744, 210},
               {"green", 992, 36},    {"blue", 31, 5}, {"FAX label ink", 6, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CubeIndexOfRgb15(c.word), c.index);
    EXPECT_EQ(DrawColorIndex(c.word), c.index);
    EXPECT_EQ(FillColorIndex(c.word), c.index);
    EXPECT_EQ(PixelColorIndex(c.word), c.index);
    EXPECT_EQ(DrawColor(c.word), c.index);
    EXPECT_EQ(FillColor(c.word), c.index);
    EXPECT_EQ(PixelColor(c.word), c.index);
  }
}

// Received components: 4-bit levels (1..16 in the synced screen); a 5-bit converter's levels
// beyond the cube take the brightest step of their own component.
TEST(PaletteColourModel, CubeIndexOfFourBitComponents) {
  struct Case {
    std::uint16_t r, g, b;
    std::uint8_t index;
  } cases[] = {{15, 15, 15, 251}, {16, 16, 16, 251}, {0, 0, 0, 0},      {15, 0, 0, 210},     {0, 15, 0, 36},
               {0, 0, 15, 5},     {3, 3, 3, 49},     {31, 31, 31, 251}, {31, 0, 0, 210},     {0, 31, 0, 36},
               {0, 0, 31, 5},     {20, 8, 2, 228},   {32, 32, 32, 251}, {255, 255, 255, 251}};
  for (const Case& c : cases) {
    EXPECT_EQ(CubeIndexOf4Bit(c.r, c.g, c.b), c.index) << c.r << " " << c.g << " " << c.b;
  }
}

// One FAX sample to its grey-ramp index: the log table first, then the negative; 5-bit samples
// beyond the 4-bit scale take the brightest entry of the table and of the ramp.
TEST(PaletteFaxGrey, SampleToRampIndex) {
  struct Case {
    std::uint16_t sample;
    bool log, negative;
    std::uint8_t index;
  } cases[] = {{15, false, false, 240}, {15, false, true, 15}, {1, true, false, 32},   {1, true, true, 223},
               {0, false, false, 0},    {0, false, true, 255}, {8, false, false, 128}, {13, true, false, 240},
               {16, false, false, 255}, {31, false, true, 0},  {20, true, false, 240}, {31, true, true, 15}};
  for (const Case& c : cases) {
    NegativeMode = c.negative ? 1 : 0;
    EXPECT_EQ(FaxGrayIndex(c.sample, c.log), c.index)
        << c.sample << (c.log ? " log" : "") << (c.negative ? " neg" : "");
  }
  EXPECT_EQ(LogGrayTable.size(), 16u);
  EXPECT_EQ(LogGrayTable[1], 2);
}

// The synced screen's segments come from the line alone: a Scottie line of 966 samples is three
// segments of 322, the full 320-pixel picture; Martin loses 5 samples first.
TEST(PaletteSyncedScreen, SegmentStartsFromTheLine) {
  struct Case {
    std::uint16_t mode, samples;
    std::int16_t second, third;
  } cases[] = {{26, 966, 322, 644}, {25, 971, 322, 644}, {25, 4, 0, 0}};
  for (const Case& c : cases) {
    ModeNumber = c.mode;
    PictureX = c.samples;
    LineStartOffset = 9;
    LineCorrection = 7;
    SyncedLineSegments();
    EXPECT_EQ(Segment1Start, 0) << c.mode;
    EXPECT_EQ(Segment2Start, c.second) << c.mode;
    EXPECT_EQ(Segment3Start, c.third) << c.mode;
  }
}

TEST(PaletteEditionStart, InterlaceStartsAtFive) { EXPECT_EQ(Interlace, 5); }

// The routines that load the colour registers or read the screen, on the palette driver.
class PaletteScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Install("PAL256.B0");
    std::filesystem::copy_file(folder_ / "PAL256.B0", folder_ / "PAL256.BGI");
    pc::Options o;
    o.Set("dir", folder_.path().string());
    pc::ResetMachineForTest();
    pc::InitDos(o);
    pc::InitGraphics(o);
    int driver = pc::InstallUserDriver("PAL256");
    int mode = 0;
    pc::InitGraph(driver, mode, "");
    ASSERT_EQ(pc::GraphResult(), pc::grOk);
  }
  void TearDown() override { pc::ShutdownGraphics(); }
  static std::array<std::uint8_t, 3> Dac(int i) {
    std::array<std::uint8_t, 3> rgb{};
    pc::GetDacRegister(i, rgb[0], rgb[1], rgb[2]);
    return rgb;
  }
  testsupport::TempStationFolder folder_;
};

TEST_F(PaletteScreen, GreyRampEndsInPaletteAndRegisters) {
  BuildGrayRampPalette();
  using Rgb = std::array<std::uint8_t, 3>;
  for (int i : {0, 1, 2, 3}) EXPECT_EQ(Dac(i), (Rgb{0, 0, 0})) << i;
  for (int i : {252, 253, 254, 255}) EXPECT_EQ(Dac(i), (Rgb{63, 63, 63})) << i;
  EXPECT_EQ(Dac(128), (Rgb{32, 32, 32}));
  EXPECT_EQ(PicturePalette[255].red, 63);
  EXPECT_EQ(PicturePalette[4].green, 1);
}

// The brightest sampled pixel (every tenth column and row) when it is brighter than register
// 255, else 255.
TEST_F(PaletteScreen, BrightestScreenColor) {
  BuildGrayRampPalette();
  PicturePalette[255] = {0, 0, 0};
  PicturePalette[17] = {40, 40, 40};
  PicturePalette[18] = {63, 63, 63};
  LoadDacPalette();
  EXPECT_EQ(BrightestScreenColor(320, 240), 255) << "black picture, register 255 black";
  pc::PutPixel(20, 30, 17);
  pc::PutPixel(25, 30, 18);  // between the samples
  EXPECT_EQ(BrightestScreenColor(320, 240), 17);
  pc::PutPixel(320, 240, 18);  // the last sample, both ends included
  EXPECT_EQ(BrightestScreenColor(320, 240), 18);
  PicturePalette[255] = {63, 63, 63};
  LoadDacPalette();
  EXPECT_EQ(BrightestScreenColor(320, 240), 255) << "not brighter than register 255";
}

// A palette whose brightest colour is entry 0 (the background's index, as some writers order
// their palettes): the texts go to the brightest other colour, or to 255, never to 0.
TEST_F(PaletteScreen, BrightestScreenColorNeverTakesTheBackground) {
  BuildGrayRampPalette();
  PicturePalette[0] = {63, 63, 63};
  PicturePalette[255] = {0, 0, 0};
  PicturePalette[17] = {40, 40, 40};
  LoadDacPalette();
  EXPECT_EQ(BrightestScreenColor(320, 240), 255) << "only the background";
  pc::PutPixel(20, 30, 17);
  EXPECT_EQ(BrightestScreenColor(320, 240), 17);
}

// A 5-bit converter (setup choice 3) on the palette screens: its values are taken by their top
// four bits, so the whole grey scale shows on the FAX screen and on the colour SSTV screens
// instead of everything from 16 up at full strength; the 4-bit converter's levels are unchanged.
TEST_F(PaletteScreen, FiveBitConverterShowsTheWholeScale) {
  struct Case {
    std::uint16_t resolution, value;
    std::uint8_t fax_index, sstv_red_index;
  } cases[] = {{3, 31, 240, 210}, {3, 30, 240, 210}, {3, 16, 128, 84}, {3, 8, 64, 42},
               {3, 1, 0, 0},      {1, 15, 240, 210}, {1, 8, 128, 84}};
  ComponentOrder = 2;
  Segment1Start = 0;
  Segment2Start = 100;
  Segment3Start = 200;
  PictureWidth = 320;
  PictureX = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.resolution) + ": " + std::to_string(c.value));
    Settings.AdResolution = c.resolution;
    SetupAdConverter();
    NegativeMode = 0;
    EXPECT_EQ(FaxGrayIndex(c.value, false), c.fax_index);
    LineBuffer[10][0] = static_cast<std::uint8_t>(c.value);
    LineBuffer[110][0] = 0;
    LineBuffer[210][0] = 0;
    PlotLinePixel(0, 5);
    EXPECT_EQ(pc::GetPixel(10, 5), c.sstv_red_index);
  }
  Settings.AdResolution = 1;
  SetupAdConverter();
}

// ChangePalette turns the palette (red from green, green from blue, blue from red) without
// touching a pixel; three turns give the palette back.
TEST_F(PaletteScreen, ChangePaletteThreeTimesRestores) {
  BuildCubePalette();
  pc::PutPixel(5, 5, 210);
  using Rgb = std::array<std::uint8_t, 3>;
  const Rgb red = Dac(210);
  ASSERT_EQ(red, (Rgb{55, 0, 0}));
  ChangePalette(320, 240);
  EXPECT_EQ(Dac(210), (Rgb{0, 0, 55}));
  EXPECT_EQ(Dac(36), (Rgb{60, 0, 0})) << "green became red";
  EXPECT_EQ(pc::GetPixel(5, 5), 210u);
  ChangePalette(320, 240);
  EXPECT_EQ(Dac(210), (Rgb{0, 55, 0}));
  ChangePalette(320, 240);
  EXPECT_EQ(Dac(210), red);
  EXPECT_EQ(Dac(36), (Rgb{0, 60, 0}));
}

// GraytoneStretch on palette indexes in whole numbers: (m - minimum) x 255 / (maximum - minimum)
// truncated, so the maximum always gives 255 (in floating point 1..192 gave 254 for 192).
const std::function<void()>* g_screen_body = nullptr;
TEST(PaletteGraytoneStretch, TheMaximumGivesWhite) {
  struct Case {
    const char* typed;
    std::vector<std::pair<int, int>> indexes;  // before, after
  } cases[] = {
      {"1\r192\r", {{192, 255}, {1, 0}, {0, 0}, {193, 255}, {96, 126}, {191, 253}}},
      {"\r\r", {{0, 0}, {128, 128}, {255, 255}}},
      {"3\r200\r", {{200, 255}, {4, 1}, {101, 126}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testsupport::TempStationFolder folder;
    folder.Install("PAL256.BGI");
    folder.WriteFile("VELDO14.EXE", "program");
    pc::Options o;
    o.Set("dir", folder.path().string());
    o.Set("front", "headless");
    o.Set("max-seconds", "60");
    o.Set("keys", std::string("type \"") + c.typed + "\"");
    std::vector<int> after;
    const std::function<void()> body = [&] {
      Settings.ScreenWidth = 640;
      Settings.ScreenHeight = 480;
      int driver = pc::InstallUserDriver("PAL256", nullptr);
      int mode = 0;
      pc::InitGraph(driver, mode, "");
      for (std::size_t i = 0; i < c.indexes.size(); ++i) pc::PutPixel(static_cast<int>(i), 5, c.indexes[i].first);
      GraytoneStretch(0, 0, 40, 10);
      for (std::size_t i = 0; i < c.indexes.size(); ++i)
        after.push_back(static_cast<int>(pc::GetPixel(static_cast<int>(i), 5)));
    };
    g_screen_body = &body;
    ASSERT_EQ(pc::RunProgramWith(o, {"VELDO14.EXE"}, [] { (*g_screen_body)(); }), 0);
    ASSERT_EQ(after.size(), c.indexes.size());
    for (std::size_t i = 0; i < c.indexes.size(); ++i) EXPECT_EQ(after[i], c.indexes[i].second) << c.indexes[i].first;
  }
}

}  // namespace
}  // namespace station
