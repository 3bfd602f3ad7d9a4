// The compositions, viewfiles and slide show of the 256-colour edition: colour numbers are
// palette indexes, a viewfile holds one grey level a pixel, from the colour register of the
// pixel's index, the slide show shows one composition a screen, 2 seconds unless told, and the
// screen aids draw in palette indexes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/bus.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "common/colors/palette.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/main/state.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/viewer.h"
#include "station/transmit/aids.h"
#include "station/transmit/catalog.h"
#include "station/transmit/compose.h"
#include "station/transmit/txshow.h"
#include "tests/support/grey_bmp.h"
#include "tests/support/station_folder.h"

namespace {

using namespace station;
namespace fs = std::filesystem;

const std::function<void()>* g_body = nullptr;

int RunOnPaletteScreen(const testsupport::TempStationFolder& folder, const std::string& keys,
                       const std::function<void()>& body) {
  folder.Install("PAL256.BGI");
  folder.WriteFile("VELDO14.EXE", "program");
  pc::Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  o.Set("max-seconds", "600");
  if (!keys.empty()) o.Set("keys", keys);
  g_body = &body;
  return pc::RunProgramWith(o, {"VELDO14.EXE"}, [] {
    ResetStationState();
    Settings.ScreenWidth = 640;
    Settings.ScreenHeight = 480;
    Settings.FaxBwTextFolder = Settings.FaxColorTextFolder = Settings.SstvBwTextFolder = Settings.SstvColorTextFolder =
        "TEXT\\";
    Settings.ViewfileFolder = "VIEW\\";
    ModeNumber = 27;
    ListContext = 1;
    GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver("PAL256", nullptr));
    GraphMode = 0;
    GraphicsOn(GraphDriver, GraphMode);
    BuildCubePalette();
    (*g_body)();
  });
}

std::uint8_t GreyOf(unsigned index) {
  const PaletteEntry e = PicturePalette[index];
  return static_cast<std::uint8_t>((30 * e.red + 59 * e.green + 11 * e.blue) / 25);
}

// Stripes of indexes 5, 41, 210 and 255 over the quarter screen, read every sixth pixel: at
// 640 x 480 the viewfile is 52 and 39, then 53 x 40 grey bytes; white (63, 63, 63) is 252.
TEST(PaletteViewfile, OneGreyByteAPixelFromTheColourRegisters) {
  testsupport::TempStationFolder folder;
  fs::create_directory(folder / "TEXT");
  fs::create_directory(folder / "VIEW");
  folder.WriteFile("TEXT/TEST.STX",
                   "5;0;0;99;239;@B\r\n41;100;0;199;239;@B\r\n210;200;0;319;119;@B\r\n"
                   "255;200;120;319;239;@B\r\n");
  std::uint8_t greys[256] = {};
  ASSERT_EQ(RunOnPaletteScreen(folder, "key S",
                               [&] {
                                 ClearFileNameList();
                                 FileNameList[1] = "TEST.STX";
                                 FileNameCount = 1;
                                 GenerateViewfiles(1);
                                 for (unsigned i = 0; i < 256; ++i) greys[i] = GreyOf(i);
                               }),
            0);
  const std::string bytes = folder.ReadFile("VIEW/TEST.ST!");
  ASSERT_EQ(bytes.size(), 2124u);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]) | static_cast<std::uint8_t>(bytes[1]) << 8, 52);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[2]) | static_cast<std::uint8_t>(bytes[3]) << 8, 39);
  EXPECT_EQ(greys[255], 252);
  const auto stripe = [](int x, int y) -> unsigned {
    if (y > 239 || x > 319) return 0;
    if (x < 100) return 5;
    if (x < 200) return 41;
    return y < 120 ? 210 : 255;
  };
  int wrong = 0;
  for (int l = 1; l <= 40; ++l) {
    for (int k = 1; k <= 53; ++k) {
      const auto got = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(4 + (l - 1) * 53 + (k - 1))]);
      if (got != greys[stripe(6 * k, 6 * l)]) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Each viewfile is generated in its own composition's colours: a composition of bars after one
// with an 8-bit grey picture is drawn in the colour cube again (index 210 red, grey level
// (30 x 55) div 25 = 66), not in the picture's palette (52, 52, 52 gives 208).
TEST(PaletteViewfile, EachCompositionInItsOwnColours) {
  testsupport::TempStationFolder folder;
  fs::create_directory(folder / "TEXT");
  fs::create_directory(folder / "VIEW");
  folder.WriteFile("GREY.BMP", testsupport::GreyRampBmp());
  folder.WriteFile("TEXT/A.STX", "#0;0;0;GREY.BMP\r\n");
  folder.WriteFile("TEXT/B.STX", "210;0;0;319;239;@B\r\n");
  ASSERT_EQ(RunOnPaletteScreen(folder, "key A",
                               [] {
                                 ClearFileNameList();
                                 FileNameList[1] = "A.STX";
                                 FileNameList[2] = "B.STX";
                                 FileNameCount = 2;
                                 GenerateViewfiles(1);
                               }),
            0);
  const std::string picture = folder.ReadFile("VIEW/A.ST!"), bars = folder.ReadFile("VIEW/B.ST!");
  ASSERT_EQ(picture.size(), 2124u);
  ASSERT_EQ(bars.size(), 2124u);
  EXPECT_EQ(static_cast<std::uint8_t>(picture[4]), 128) << "the picture in its own grey (32, 32, 32)";
  for (std::size_t i : {4u, 1000u, 2000u}) EXPECT_EQ(static_cast<std::uint8_t>(bars[i]), 66) << i;
}

// The generator starts its placement cursor at (10, 10), where the editor and the transmit
// sections start theirs: the placeholders of an "@C" line are drawn from there, one under the other.
TEST(PaletteViewfile, TheGeneratorPlacesLinesFromTenTen) {
  testsupport::TempStationFolder folder;
  fs::create_directory(folder / "TEXT");
  fs::create_directory(folder / "VIEW");
  folder.WriteFile("TEXT/CALLS.STX", "2;255;256;0;0;@C\r\n");
  int top = -1, left = 640;
  ASSERT_EQ(RunOnPaletteScreen(folder, "key S",
                               [&] {
                                 ClearFileNameList();
                                 FileNameList[1] = "CALLS.STX";
                                 FileNameCount = 1;
                                 GenerateViewfiles(1);
                                 for (int y = 0; y < 240; ++y) {
                                   for (int x = 0; x < 320; ++x) {
                                     if (pc::GetPixel(x, y) != 255) continue;
                                     if (top < 0) top = y;
                                     left = std::min(left, x);
                                   }
                                 }
                               }),
            0);
  EXPECT_EQ(top, 10);
  EXPECT_EQ(left, 10);
}

// A composition chosen in the catalogue (shown in the grey ramp) is drawn and sent in the colour
// cube: after Enter the palette and the colour registers hold the cube again.
TEST(PaletteCatalogue, TheChosenCompositionGetsTheColourCube) {
  testsupport::TempStationFolder folder;
  fs::create_directory(folder / "TEXT");
  fs::create_directory(folder / "VIEW");
  folder.WriteFile("TEXT/RED.STX", "210;0;0;319;239;@B\r\n");
  folder.WriteFile("VIEW/RED.ST!", std::string(2124, '\x40'));
  PaletteEntry entry{};
  std::uint8_t dac[3] = {};
  std::string chosen;
  ASSERT_EQ(RunOnPaletteScreen(folder, "wait 5 key Enter",
                               [&] {
                                 ClearFileNameList();
                                 FileNameList[1] = "RED.STX";
                                 FileNameCount = 1;
                                 ShowTransmitCatalog();
                                 chosen = ChosenFileName;
                                 entry = PicturePalette[210];
                                 pc::OutPort(0x3C7, 210);
                                 for (std::uint8_t& c : dac) c = static_cast<std::uint8_t>(pc::InPort(0x3C9));
                               }),
            0);
  EXPECT_EQ(chosen, "RED.STX");
  EXPECT_EQ(entry.red, 55);
  EXPECT_EQ(entry.green, 0);
  EXPECT_EQ(entry.blue, 0);
  EXPECT_EQ(dac[0], 55);
  EXPECT_EQ(dac[1], 0);
}

// Colour numbers are palette indexes: 2;12;256;0;0;ABC draws its text in index 12 and no
// background (256), a bar item of colour 200 fills with index 200.
TEST(PaletteComposition, ColourNumbersArePaletteIndexes) {
  testsupport::TempStationFolder folder;
  unsigned text = 0, other = 0, bar = 0;
  ASSERT_EQ(RunOnPaletteScreen(folder, "",
                               [&] {
                                 PlacementCursorY = 0;
                                 DrawTextLine("ABC", 0, 0, 2, 12, 256);
                                 for (int y = 0; y < 40; ++y)
                                   for (int x = 0; x < 80; ++x) {
                                     const unsigned i = pc::GetPixel(x, y);
                                     if (i == 12)
                                       ++text;
                                     else if (i != 0)
                                       ++other;
                                   }
                                 DrawBarItem(0, 0, "200;300;300;310;310;@B");
                                 bar = pc::GetPixel(305, 305);
                               }),
            0);
  EXPECT_GT(text, 20u);
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(bar, 200u);
}

// An empty answer to the seconds prompt gives 2 seconds; each composition fills the screen from
// (0, 20): the second one (a bar of index 77) replaces the first (index 9) after the pause, its
// name and its picture's name in the title band in index 255, its text's position counted twice.
TEST(PaletteSlideShow, OneCompositionAScreenTwoSecondsEach) {
  testsupport::TempStationFolder folder;
  fs::create_directory(folder / "TEXT");
  folder.WriteFile("TEXT/A.STX", "9;20;30;300;200;@B\r\n");
  folder.WriteFile("TEXT/B.STX", "77;20;30;300;200;@B\r\n#5;5;0;NOPE.BMP\r\n1;12;256;30;100;T\r\n");
  std::uint16_t seconds = 0;
  unsigned second = 0, title = 0, picture_name = 0, text_twice = 0, text_once = 0;
  const std::string prompts = (folder / "prompts.txt").string();
  ASSERT_EQ(RunOnPaletteScreen(folder, "key Enter; text " + prompts + "; type \"\\r\\r\\r\\r\"; at 4.5 key q",
                               [&] {
                                 ShowTransmitFiles();
                                 seconds = SlideSeconds;
                                 second = pc::GetPixel(160, 120);
                                 for (int y = 0; y < 20; ++y)
                                   for (int x = 0; x < 40; ++x) title += pc::GetPixel(x, y) == 255;
                                 // "NOPE.BMP" (64 pixels wide) ends 8 pixels left of the middle.
                                 for (int y = 4; y < 12; ++y)
                                   for (int x = 248; x < 312; ++x) picture_name += pc::GetPixel(x, y) == 255;
                                 // The text at (30, 100) of the composition at (0, 20), counted twice.
                                 for (int y = 0; y < 8; ++y)
                                   for (int x = 0; x < 8; ++x) {
                                     text_twice += pc::GetPixel(60 + x, 220 + y) == 12;
                                     text_once += pc::GetPixel(30 + x, 120 + y) == 12;
                                   }
                               }),
            0);
  EXPECT_EQ(seconds, 2);
  EXPECT_EQ(second, 77u) << "the second composition on the whole screen";
  EXPECT_GT(title, 5u) << "B in the title band";
  EXPECT_GT(picture_name, 20u) << "the picture name right-aligned in the title band";
  EXPECT_GT(text_twice, 5u);
  EXPECT_EQ(text_once, 0u);
  EXPECT_NE(folder.ReadFile("prompts.txt").find("Second for every pictures ..........: 2"), std::string::npos);
}

// The colour scale's swatch n is palette index n; the XY net's light lines take the brightest
// picture colour (index 7 here, brighter than register 255), its dark lines index 0.
TEST(PaletteScreenAids, ColourScaleAndXYNetInPaletteIndexes) {
  testsupport::TempStationFolder folder;
  std::vector<unsigned> swatches;
  unsigned light = 0, dark = 99;
  ASSERT_EQ(RunOnPaletteScreen(folder, "key x; key x",
                               [&] {
                                 ShowColorScale(640, 480, 255);
                                 for (int n = 0; n < 256; ++n)
                                   swatches.push_back(pc::GetPixel(40 * (n % 16) + 2, 480 - 224 + 14 * (n / 16) + 2));
                                 PicturePalette[7] = {63, 63, 0};
                                 PicturePalette[255] = {20, 20, 20};
                                 LoadDacPalette();
                                 pc::SetFillStyle(pc::SolidFill, 7);
                                 pc::Bar(0, 0, 319, 239);
                                 ShowXYNet(320, 240, 736);
                                 light = pc::GetPixel(51, 20);
                                 dark = pc::GetPixel(50, 20);
                               }),
            0);
  ASSERT_EQ(swatches.size(), 256u);
  for (unsigned n = 0; n < 256; ++n) EXPECT_EQ(swatches[n], n);
  EXPECT_EQ(light, 7u);
  EXPECT_EQ(dark, 0u);
}

}  // namespace
