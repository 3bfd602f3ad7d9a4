#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/station_folder.h"

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

Image ReadPng(const std::filesystem::path& path) {
  Image img;
  png_image p{};
  p.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&p, path.c_str())) return img;
  p.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(p));
  if (!png_image_finish_read(&p, nullptr, bytes.data(), 0, nullptr)) return img;
  img.width = static_cast<int>(p.width);
  img.height = static_cast<int>(p.height);
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
    img.rgb.push_back(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
  return img;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  return lines;
}

TEST(DemoProgram, RunsHeadlessWithAKeyScript) {
  testsupport::TempStationFolder folder;
  const std::string dir = folder.path().string() + "/";
  const auto r =
      testsupport::RunExecutable(DEMO_PROGRAM, folder,
                                 {"--keys=wait 1 snap " + dir + "title.png; key F7; type \"Ole\\bx\\r\"",
                                  "--text-at-exit=" + dir + "exit.txt", "--snap-at-exit=" + dir + "exit.png"});
  EXPECT_EQ(r.exit_code, 3) << r.output;
  const auto lines = Lines(folder.ReadFile("exit.txt"));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[2], std::string(19, ' ') + "\xDB\xDB\xDD \xDE\xDB\xDB  DEMO  \xDB\xDB\xDD \xDE\xDB\xDB");
  const std::string letters = "\xBA  S\x91rlig \x92 \x9B \x9D \x86 \x8F";
  EXPECT_EQ(lines[5].substr(9, letters.size()), letters);
  EXPECT_EQ(lines[11], std::string(35, ' ') + "BLINKING");
  EXPECT_EQ(lines[19], "Press a key code 65");
  EXPECT_EQ(lines[20], "Your name: Olx");
  EXPECT_EQ(lines[21], "Hello, Olx!");

  const Image title = ReadPng(folder.path() / "title.png");
  ASSERT_EQ(title.width, 640);
  ASSERT_EQ(title.height, 400);
  EXPECT_EQ(title.At(4, 4), 0x0000AAu);                    // blue background
  EXPECT_EQ(title.At(19 * 8 + 3, 2 * 16 + 8), 0xFFFF55u);  // a yellow full block of the banner
  int white = 0;
  for (int y = 11 * 16; y < 12 * 16; ++y) {
    for (int x = 35 * 8; x < 43 * 8; ++x) white += title.At(x, y) == 0xFFFFFFu;
  }
  EXPECT_GT(white, 100) << "the blinking text is shown in bright white";
  const Image exit = ReadPng(folder.path() / "exit.png");
  ASSERT_EQ(exit.width, 640);
  EXPECT_EQ(exit.At(4, 19 * 16 + 4), 0x000000u);  // the prompt rows on black
}

TEST(DemoProgram, WaitingForAKeyThatNeverComesEndsTheRun) {
  testsupport::TempStationFolder folder;
  const auto r = testsupport::RunExecutable(DEMO_PROGRAM, folder, {"--text-at-exit=" + (folder / "t.txt").string()});
  EXPECT_EQ(r.exit_code, 251) << r.output;
  EXPECT_NE(folder.ReadFile("t.txt").find("Press a key"), std::string::npos);
}

}  // namespace
