// The 256-colour edition's screen image file: 8 blocks of 321 x 60 one-byte pixels, rows 0..479
// whatever the screen height.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/graph.h"
#include "pc/machine.h"
#include "station/core/buffers.h"
#include "station/core/settings.h"
#include "tests/support/station_folder.h"

namespace station {
namespace {

// A palette driver file of one 640 x 600 mode, in the machine's driver file format.
std::string PaletteDriver600() {
  return std::string("PCGD") + '\x01' + '\x03' + '\x01' + '\x00' + '\x80' + '\x02' + '\x58' + '\x02';
}

std::uint8_t Pattern(int x, int y) { return static_cast<std::uint8_t>(x * 3 + y * 7 + (x >> 4)); }

std::vector<std::uint8_t> Grab(int x1, int y1, int x2, int y2) {
  std::vector<std::uint8_t> block(pc::ImageSize(x1, y1, x2, y2));
  pc::GetImage(x1, y1, x2, y2, block.data());
  return block;
}

std::vector<std::uint8_t> g_before, g_after, g_below_after;

void SaveClearRestore() {
  int driver = pc::InstallUserDriver("TESTPAL");
  int mode = 0;
  pc::InitGraph(driver, mode, "");
  if (pc::GraphResult() != pc::grOk) return;
  Settings.ScreenWidth = 640;
  Settings.ScreenHeight = 600;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 640; ++x) pc::PutPixel(x, y, Pattern(x, y));
  }
  g_before = Grab(0, 0, 320, 479);
  SaveScreenImage();
  pc::ClearDevice();
  RestoreScreenImage();
  g_after = Grab(0, 0, 320, 479);
  g_below_after = Grab(0, 480, 320, 569);
  pc::CloseGraph();
}

TEST(PaletteScreenImage, KeepsColumns0To320OfRows0To479) {
  testsupport::TempStationFolder folder;
  folder.WriteFile("TESTPAL.BGI", PaletteDriver600());
  pc::Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  ASSERT_EQ(pc::RunProgramWith(o, pc::ProgramInfo{"VELDO14.EXE"}, SaveClearRestore), 0);
  ASSERT_FALSE(g_before.empty());
  EXPECT_TRUE(g_after == g_before);
  const std::vector<std::uint8_t> below_pixels(g_below_after.begin() + 4, g_below_after.end());
  EXPECT_EQ(below_pixels, std::vector<std::uint8_t>(below_pixels.size(), 0)) << "rows below 479 stay cleared";

  const std::string file = folder.ReadFile("SCRIMAG2.IMG");
  ASSERT_EQ(file.size(), 8u * (4 + 321 * 60));
  EXPECT_EQ(static_cast<std::uint8_t>(file[0]) | static_cast<std::uint8_t>(file[1]) << 8, 320);
  EXPECT_EQ(static_cast<std::uint8_t>(file[2]) | static_cast<std::uint8_t>(file[3]) << 8, 59);
  const std::size_t last_block = 7u * (4 + 321 * 60);
  EXPECT_EQ(static_cast<std::uint8_t>(file[last_block + 4 + 59 * 321 + 320]), Pattern(320, 479));
}

}  // namespace
}  // namespace station
