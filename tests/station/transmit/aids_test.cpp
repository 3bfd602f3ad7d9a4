#include "station/transmit/aids.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/graph.h"
#include "pc/runtime.h"
#include "common/colors/colors.h"
#include "station/core/settings.h"
#include "tests/station/transmit/transmit_support.h"
#include "tests/support/png_image.h"

namespace station {
namespace {

constexpr std::uint16_t kGround = 0x4210;

class AidsTest : public ::testing::Test {
 protected:
  void SetUp() override { transmit::PrepareFolder(folder_); }
  void Run(const std::string& keys, const std::function<void()>& body) {
    const int code = transmit::RunInMachine(folder_, keys, [&] {
      transmit::StartGraphics();
      transmit::FillScreen(kGround);
      body();
    });
    ASSERT_EQ(code, 0);
  }
  testsupport::TempStationFolder folder_;
};

TEST_F(AidsTest, XYNetRulesEvery50PixelsAndLeavesTheKey) {
  struct Case {
    std::uint16_t w, h;
    int label_x, label_y;
  } cases[] = {{320, 240, 330, 242}, {640, 480, 613, 462}};
  for (const Case& c : cases) {
    std::vector<std::uint16_t> px;
    std::vector<std::uint16_t> beyond;
    bool waiting = false;
    std::uint8_t key = 0;
    Run("wait 0.2 type \"x\"", [&] {
      ShowXYNet(c.w, c.h, 255);
      waiting = pc::KeyPressed();
      key = pc::ReadKey();
      for (int i = 0; i <= c.w / 50; ++i) {
        px.push_back(transmit::PixelWord(50 * i, 120));
        px.push_back(transmit::PixelWord(50 * i + 1, 120));
      }
      for (int j = 0; j <= c.h / 50; ++j) {
        px.push_back(transmit::PixelWord(25, 50 * j));
        px.push_back(transmit::PixelWord(25, 50 * j + 1));
      }
      beyond = {transmit::PixelWord(50 * (c.w / 50) + 20, 120),
                transmit::PixelWord(2, 120),
                transmit::PixelWord(c.label_x, 46),
                transmit::PixelWord(c.label_x + 20, 56),
                transmit::PixelWord(c.label_x + 21, 56),
                transmit::PixelWord(3, c.label_y - 2),
                transmit::PixelWord(3, c.label_y + 17),
                transmit::PixelWord(3, c.label_y - 3)};
    });
    EXPECT_TRUE(waiting) << c.w;
    EXPECT_EQ(key, 'x') << c.w;
    for (std::size_t i = 0; i < px.size(); i += 2) {
      EXPECT_EQ(px[i], 0) << c.w << " line " << i / 2;
      EXPECT_EQ(px[i + 1], 0x7FFF) << c.w << " line " << i / 2;
    }
    const std::vector<std::uint16_t> expected_beyond = {kGround, kGround, 0, 0, kGround, 0, 0, kGround};
    EXPECT_EQ(beyond, expected_beyond) << c.w;
  }
}

TEST_F(AidsTest, ColorScaleShowsEveryColourNumbersColour) {
  std::vector<std::uint16_t> swatches;
  std::uint16_t above = 0;
  Run("wait 0.2 type \"x\"", [&] {
    ShowColorScale(640, 480, 255);
    for (int n = 0; n < 256; ++n) swatches.push_back(transmit::PixelWord(40 * (n % 16) + 1, 256 + 14 * (n / 16) + 1));
    above = transmit::PixelWord(5, 255);
  });
  ASSERT_EQ(swatches.size(), 256u);
  for (int n = 0; n < 256; ++n) EXPECT_EQ(swatches[n], ColorNumberToRgb15(static_cast<std::uint16_t>(n))) << n;
  EXPECT_EQ(swatches[249], PackRgb15(30, 30, 18));
  EXPECT_EQ(swatches[250], PackRgb15(5, 5, 5));
  EXPECT_EQ(above, kGround);
}

// The font help against the same texts written by hand, both caught on the monitor.
TEST_F(AidsTest, TextFontsShowEachFamilyInItsFontAndClearAfterTheKey) {
  const std::string shown = (folder_ / "shown.png").string(), reference = (folder_ / "reference.png").string();
  std::uint16_t cleared = 1, kept = 0;
  int height = 0;
  Run("wait 0.2 snap " + shown + "; wait 0.1 type \"x\"; wait 0.3 snap " + reference + "; wait 0.1 type \"y\"", [&] {
    pc::SetColor(DrawColor(PackRgb15(31, 31, 0)));
    ShowTextFonts(1, 240);
    cleared = transmit::PixelWord(20, 300);
    kept = transmit::PixelWord(20, 200);
    height = pc::TextHeight("A");
    if (pc::ReadKey() != 'x') return;
    pc::SetFillStyle(pc::SolidFill, FillColor(0));
    pc::Bar(0, 240, 640, 480);
    pc::OutTextXY(400, 280, "First ciffer in textfont is");
    pc::OutTextXY(400, 290, "font number and second ciffer");
    pc::OutTextXY(400, 300, "is text size.");
    pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 2);
    pc::OutTextXY(1, 280, "TEXTFONT TEKST");
    pc::OutTextXY(1, 320, "01..09  Default 8x8");
    pc::SetTextStyle(pc::TriplexFont, pc::HorizDir, 3);
    pc::OutTextXY(1, 350, "11..19  Triplex Font");
    pc::SetTextStyle(pc::ScriptFont, pc::HorizDir, 3);
    pc::OutTextXY(1, 380, "21..29  Script Font");
    pc::SetTextStyle(pc::BoldFont, pc::HorizDir, 1);
    pc::OutTextXY(1, 410, "31..39  Bold Font");
    pc::ReadKey();
  });
  EXPECT_EQ(cleared, 0);
  EXPECT_EQ(kept, kGround);
  EXPECT_EQ(height, 8);
  EXPECT_TRUE(testsupport::ReadPng(shown) == testsupport::ReadPng(reference));
}

}  // namespace
}  // namespace station
