#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/station_folder.h"

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

bool ReadPng(const std::string& path, Image& img) {
  png_image p{};
  p.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&p, path.c_str())) return false;
  p.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> buf(PNG_IMAGE_SIZE(p));
  if (!png_image_finish_read(&p, nullptr, buf.data(), 0, nullptr)) return false;
  img.width = static_cast<int>(p.width);
  img.height = static_cast<int>(p.height);
  img.rgb.resize(static_cast<std::size_t>(img.width * img.height));
  for (std::size_t i = 0; i < img.rgb.size(); ++i) {
    img.rgb[i] = (std::uint32_t{buf[3 * i]} << 16) | (std::uint32_t{buf[3 * i + 1]} << 8) | buf[3 * i + 2];
  }
  return true;
}

std::uint32_t Expand(unsigned r5, unsigned g5, unsigned b5) {
  auto e = [](unsigned v) { return (v << 3) | (v >> 2); };
  return (e(r5) << 16) | (e(g5) << 8) | e(b5);
}

TEST(DrawDemo, SnapshotShowsWhatWasDrawn) {
  testsupport::TempStationFolder folder;
  for (const char* f : {"HICOL32.BGI", "TRIP.CHR", "LITT.CHR", "SCRI.CHR", "BOLD.CHR"}) folder.Install(f);
  const std::string shot = (folder / "shot.png").string();
  const std::string cmd = std::string("'") + DRAWDEMO_PROGRAM + "' --front=headless --dir '" + folder.path().string() +
                          "' --snap-at-exit '" + shot + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  Image img;
  ASSERT_TRUE(ReadPng(shot, img));
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 480);
  // Grey bars: bar i is grey level i, corners included.
  for (int i : {0, 1, 16, 31}) {
    EXPECT_EQ(img.At(20 * i, 0), Expand(i, i, i)) << "bar " << i;
    EXPECT_EQ(img.At(20 * i + 19, 59), Expand(i, i, i)) << "bar " << i;
  }
  EXPECT_EQ(img.At(0, 60), 0u);
  // The colour field.
  EXPECT_EQ(img.At(255, 127), Expand(31, 31, 16));
  EXPECT_EQ(img.At(80, 64 + 20), Expand(10, 10, 16));
  // Line patterns: 8080h lights every 8th pixel, 8888h every 4th.
  EXPECT_EQ(img.At(639, 140), 0xFFFFFFu);
  EXPECT_EQ(img.At(8, 150), 0xFFFFFFu);
  EXPECT_EQ(img.At(4, 150), 0u);
  EXPECT_EQ(img.At(4, 160), 0xFFFFFFu);
  EXPECT_EQ(img.At(6, 160), 0u);
  // The circle's rightmost point.
  EXPECT_EQ(img.At(590, 100), Expand(23, 23, 0));
  // Each text line lights pixels in its band, nothing spills above the first.
  auto lit = [&](int y1, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = 0; x < 400; ++x) n += img.At(x, y) == 0xFFFFFFu;
    }
    return n;
  };
  EXPECT_EQ(lit(170, 179), 0);
  for (auto [y1, y2] : {std::pair{180, 187}, {195, 210}, {215, 260}, {265, 275}, {280, 325}, {330, 375}}) {
    EXPECT_GT(lit(y1, y2), 30) << y1;
  }
  // The XORed copy: white XOR grey level i is grey level 31 - i.
  EXPECT_EQ(img.At(320 + 20 * 3, 400), Expand(28, 28, 28));
  EXPECT_EQ(img.At(320, 459), 0xFFFFFFu);
  // The teletype's text at column 50, row 22 (8x8 cells).
  int tele = 0;
  for (int y = 176; y < 184; ++y) {
    for (int x = 400; x < 464; ++x) tele += img.At(x, y) != 0;
  }
  EXPECT_GT(tele, 40);
}

}  // namespace
