#include "common/colors/colors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "tests/support/station_folder.h"

namespace station {
namespace {

TEST(ColorNumberToRgb15, CubeGreysAndBeyond) {
  struct Case {
    std::uint16_t n, word;
  } cases[] = {{0, 0},      {5, 30},      {6, 160}, {41, 990}, {42, 6144}, {249, PackRgb15(30, 30, 18)},
               {250, 5285}, {255, 31710}, {256, 0}, {300, 0}};
  for (const Case& c : cases) EXPECT_EQ(ColorNumberToRgb15(c.n), c.word) << "n = " << c.n;
}

TEST(PackRgb15, NoMasking) {
  EXPECT_EQ(PackRgb15(31, 31, 31), 32767);
  EXPECT_EQ(PackRgb15(32, 0, 0), 32768);
  EXPECT_EQ(PackRgb15(0, 32, 0), 1024);
  EXPECT_EQ(PackRgb15(64, 0, 0), 0);  // 16-bit arithmetic wraps
}

// What the colour routines send to the hi-colour drivers, read back from pixels they colour.
class ColorSlots : public ::testing::Test {
 protected:
  void Open(const std::string& family) {
    folder_.Install(family + ".B0");
    std::filesystem::copy_file(folder_ / (family + ".B0"), folder_ / (family + ".BGI"));
    pc::Options o;
    o.Set("dir", folder_.path().string());
    pc::ResetMachineForTest();
    pc::InitDos(o);
    pc::InitGraphics(o);
    int driver = pc::InstallUserDriver(family);
    int mode = 0;
    pc::InitGraph(driver, mode, "");
    ASSERT_EQ(pc::GraphResult(), pc::grOk);
  }
  void TearDown() override { pc::ShutdownGraphics(); }
  static std::uint16_t Word(int x, int y) {
    pc::GetPixel(x, y);
    return pc::LastPixelWord();
  }
  testsupport::TempStationFolder folder_;
};

TEST_F(ColorSlots, FifteenBitDriver) {
  Open("HICOL32");
  struct Case {
    std::uint16_t w, seen;
  } cases[] = {{32767, 32767}, {31, 31}, {736, 736}, {24288, 24288}, {0x8000 | 992, 992}};
  int x = 0;
  for (const Case& c : cases) {
    pc::SetColor(DrawColor(c.w));
    pc::Line(x, 0, x, 0);
    pc::SetFillStyle(pc::SolidFill, FillColor(c.w));
    pc::Bar(x, 1, x, 1);
    pc::PutPixel(x, 2, PixelColor(c.w));
    for (int y = 0; y < 3; ++y) EXPECT_EQ(Word(x, y), c.seen) << "w = " << c.w << " row " << y;
    ++x;
  }
  PixelColorRgb(216, 32, 5);  // passed on unchanged: the driver takes them modulo 32
  pc::PutPixel(50, 0, 0);
  EXPECT_EQ(Word(50, 0), PackRgb15(216 % 32, 0, 5));
}

TEST_F(ColorSlots, SixteenBitDriverSplitsFiveSixFive) {
  Open("HICOL64");
  // DrawColor(32767) sends (15, 63, 31): the word comes back unchanged in 5-6-5.
  pc::SetColor(DrawColor(32767));
  pc::Line(0, 0, 0, 0);
  EXPECT_EQ(Word(0, 0), 32767);
  // PixelColor always splits 5-5-5: red 31, green 31, blue 31 become 5-6-5 fields.
  pc::PutPixel(1, 0, PixelColor(32767));
  EXPECT_EQ(Word(1, 0), (31 << 11) | (31 << 5) | 31);
}

TEST_F(ColorSlots, PaletteDriverGetsTheNumberItself) {
  Open("PAL256");
  pc::SetColor(DrawColor(7));
  pc::Line(0, 0, 0, 0);
  pc::SetFillStyle(pc::SolidFill, FillColor(1057 * 3));
  pc::Bar(1, 0, 1, 0);
  EXPECT_EQ(pc::GetPixel(0, 0), 7u);
  EXPECT_EQ(pc::GetPixel(1, 0), (1057u * 3) & 0xFF);
}

}  // namespace
}  // namespace station
