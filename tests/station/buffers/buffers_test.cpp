#include "station/core/buffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/graph.h"
#include "pc/machine.h"
#include "station/core/settings.h"
#include "tests/support/station_folder.h"

namespace station {
namespace {

using testsupport::TempStationFolder;

// ---- LineBuffer, picture cursor, TxText ----

void FillWith(std::uint8_t b) { std::memset(LineBuffer, b, sizeof LineBuffer); }

TEST(LineBuffer, IsSixteenThousandThreeHundredEightyEightBytes) { EXPECT_EQ(sizeof LineBuffer, 16388u); }

TEST(FillLineBuffer, SetsTheFirstThreeBytesOfCellsUpTo2000) {
  FillWith(7);
  FillLineBuffer(0x1200 + 216);
  for (int cell = 0; cell < kLineBufferCells; ++cell) {
    for (int b = 0; b < 4; ++b) {
      const std::uint8_t expected = cell <= 2000 && b < 3 ? 216 : 7;
      ASSERT_EQ(LineBuffer[cell][b], expected) << "cell " << cell << " byte " << b;
    }
  }
}

TEST(ResetPicture, ClearsTheBufferOnlyWhenAskedAndSetsTheCursor) {
  struct Case {
    std::uint16_t x, y, extra, clear;
    std::uint8_t byte_after;
  } cases[] = {{0, 0, 0, 0, 9}, {12, 34, 56, 0, 9}, {0, 0, 0, 1, 0}, {65535, 479, 1, 1, 0}, {3, 4, 0, 2, 9}};
  for (const Case& c : cases) {
    FillWith(9);
    PictureX = 1111;
    PictureY = 2222;
    ResetPicture(c.x, c.y, c.extra, c.clear);
    EXPECT_EQ(PictureX, c.x);
    EXPECT_EQ(PictureY, c.y);
    for (int cell = 0; cell < kLineBufferCells; ++cell) {
      for (int b = 0; b < 4; ++b)
        ASSERT_EQ(LineBuffer[cell][b], c.byte_after) << "clear " << c.clear << " cell " << cell;
    }
  }
}

TEST(ClearTxText, EmptiesTheGivenLines) {
  struct Case {
    std::uint8_t first, last;
    int kept_from, kept_to;  // lines outside first..last keep their text
  } cases[] = {{1, 15, 0, 0}, {2, 15, 1, 1}, {5, 4, 1, 15}, {15, 15, 1, 14}};
  for (const Case& c : cases) {
    for (int i = 1; i <= kTxTextLines; ++i) TxText[i] = "LINE " + std::to_string(i);
    ClearTxText(c.first, c.last);
    for (int i = 1; i <= kTxTextLines; ++i) {
      const bool cleared = i >= c.first && i <= c.last;
      EXPECT_EQ(TxText[i].empty(), cleared) << "lines " << int{c.first} << ".." << int{c.last} << " line " << i;
    }
  }
  for (int i = 1; i <= kTxTextLines; ++i) TxText[i] = "X";
  ClearTxText();
  for (int i = 1; i <= kTxTextLines; ++i) EXPECT_EQ(TxText[i], "") << i;
}

// ---- screen image file ----

// A hi-colour driver file of one 640 x 480 mode, in the machine's driver file format.
std::string HiColourDriver() {
  return std::string("PCGD") + '\x01' + '\x01' + '\x01' + '\x00' + '\x80' + '\x02' + '\xE0' + '\x01';
}

std::uint16_t Pattern(int x, int y) { return static_cast<std::uint16_t>((x * 7 + y * 131 + (x ^ y)) & 0x7FFF); }

std::vector<std::uint8_t> GrabScreen(int x1, int y1, int x2, int y2) {
  std::vector<std::uint8_t> block(pc::ImageSize(x1, y1, x2, y2));
  pc::GetImage(x1, y1, x2, y2, block.data());
  return block;
}

void StartGraphics() {
  int driver = pc::InstallUserDriver("TESTHI");
  int mode = 0;
  pc::InitGraph(driver, mode, "");
  ASSERT_EQ(pc::GraphResult(), pc::grOk);
  Settings.ScreenWidth = 640;
  Settings.ScreenHeight = 480;
}

void DrawPattern() {
  std::vector<std::uint8_t> block(4 + 2 * 640 * 480);
  block[0] = 639 & 0xFF;
  block[1] = 639 >> 8;
  block[2] = 479 & 0xFF;
  block[3] = 479 >> 8;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::uint16_t w = Pattern(x, y);
      block[4 + 2 * (y * 640 + x)] = w & 0xFF;
      block[5 + 2 * (y * 640 + x)] = w >> 8;
    }
  }
  pc::PutImage(0, 0, block.data(), pc::NormalPut);
}

std::vector<std::uint8_t> g_before, g_after;
std::uint8_t g_saved_after_save, g_saved_after_restore;

void SaveClearRestore() {
  StartGraphics();
  DrawPattern();
  g_before = GrabScreen(0, 0, 319, 479);
  SaveScreenImage();
  g_saved_after_save = ScreenImageSaved;
  pc::ClearDevice();
  RestoreScreenImage();
  g_saved_after_restore = ScreenImageSaved;
  g_after = GrabScreen(0, 0, 319, 479);
  pc::CloseGraph();
}

pc::Options FolderOptions(const TempStationFolder& folder) {
  pc::Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  return o;
}

TEST(ScreenImage, SaveThenRestoreGivesBackTheLeftHalfExactly) {
  TempStationFolder folder;
  folder.WriteFile("TESTHI.BGI", HiColourDriver());
  ASSERT_EQ(pc::RunProgramWith(FolderOptions(folder), pc::ProgramInfo{"VELDO30.EXE"}, SaveClearRestore), 0);
  EXPECT_EQ(g_saved_after_save, 1);
  EXPECT_EQ(g_saved_after_restore, 0);
  ASSERT_EQ(g_after.size(), g_before.size());
  EXPECT_TRUE(g_after == g_before);

  // 8 blocks of 320 x 60 colour words, each with its header, one after the other.
  const std::string file = folder.ReadFile("SCRIMAGE.IMG");
  ASSERT_EQ(file.size(), 307232u);
  for (int i = 0; i < 8; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * 38404;
    EXPECT_EQ(static_cast<std::uint8_t>(file[at]) | static_cast<std::uint8_t>(file[at + 1]) << 8, 319) << i;
    EXPECT_EQ(static_cast<std::uint8_t>(file[at + 2]) | static_cast<std::uint8_t>(file[at + 3]) << 8, 59) << i;
    const int x = 5, y = i * 60 + 3;
    const std::size_t pixel = at + 4 + 2 * (3 * 320 + x);
    EXPECT_EQ(static_cast<std::uint8_t>(file[pixel]) | static_cast<std::uint8_t>(file[pixel + 1]) << 8, Pattern(x, y))
        << i;
  }
}

void RestoreWithoutFile() {
  StartGraphics();
  DrawPattern();
  g_before = GrabScreen(0, 0, 639, 479);
  ScreenImageSaved = 1;
  RestoreScreenImage();
  g_saved_after_restore = ScreenImageSaved;
  g_after = GrabScreen(0, 0, 639, 479);
  pc::CloseGraph();
}

TEST(ScreenImage, RestoreWithoutAFileDrawsNothingAndKeepsTheFlag) {
  TempStationFolder folder;
  folder.WriteFile("TESTHI.BGI", HiColourDriver());
  ASSERT_EQ(pc::RunProgramWith(FolderOptions(folder), pc::ProgramInfo{"VELDO30.EXE"}, RestoreWithoutFile), 0);
  EXPECT_EQ(g_saved_after_restore, 1);
  EXPECT_TRUE(g_after == g_before);
}

}  // namespace
}  // namespace station
