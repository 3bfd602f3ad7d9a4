// The 256-colour edition's GIF reader: the picture's palette goes into the colour registers
// ("PLEASE WAIT" in index 255 meanwhile) and each pixel is its palette index, so a picture drawn
// earlier takes the new colours too.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "pc/dac.h"
#include "pc/graph.h"
#include "pc/runtime.h"
#include "common/colors/palette.h"
#include "station/core/services.h"
#include "station/pictures/gif.h"
#include "tests/station/pictread/fixtures.h"
#include "tests/station/pictures/pictures_support.h"

namespace {

using testsupport::TempStationFolder;

TEST(PaletteGif, PixelsAreIndexesAndThePaletteIsLoaded) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  folder.Install("PAL256.BGI");
  pictread::GifPicture g;
  g.width = 300;
  g.height = 4;
  g.bits = 2;
  g.palette = {0x000000, 0xFF0000, 0x00FC00, 0x0000F8};
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) g.pixels.push_back(static_cast<std::uint8_t>((x / 10) % 4));
  folder.WriteFile("A.GIF", pictread::Gif(g));
  std::vector<unsigned> row;
  unsigned wait_text = 0;
  std::array<std::uint8_t, 3> red{}, blue{}, earlier{};
  ASSERT_EQ(pictures::RunInMachine(folder, "",
                                   [&] {
                                     pictures::StartGraphics();
                                     pc::PutPixel(600, 400, 3);  // drawn before, in index 3
                                     station::DrawGifFile(0, 100, "A.GIF");
                                     for (int x = 5; x < 300; x += 10) row.push_back(pc::GetPixel(x, 102));
                                     for (int y = 20; y < 28; ++y)
                                       for (int x = 20; x < 108; ++x) wait_text += pc::GetPixel(x, y) == 255;
                                     pc::GetDacRegister(1, red[0], red[1], red[2]);
                                     pc::GetDacRegister(3, blue[0], blue[1], blue[2]);
                                     pc::GetDacRegister(pc::GetPixel(600, 400), earlier[0], earlier[1], earlier[2]);
                                   }),
            0);
  ASSERT_EQ(row.size(), 30u);
  for (std::size_t k = 0; k < row.size(); ++k) EXPECT_EQ(row[k], k % 4) << "column " << 10 * k + 5;
  EXPECT_GT(wait_text, 50u) << "PLEASE WAIT in index 255";
  EXPECT_EQ(red, (std::array<std::uint8_t, 3>{63, 0, 0}));
  EXPECT_EQ(blue, (std::array<std::uint8_t, 3>{0, 0, 62}));
  EXPECT_EQ(earlier, blue) << "the earlier pixel shows the new colour of its index";
}

// A reader's message is drawn after the picture's palette has been loaded: it reads in that
// palette however its first entries look (here index 0 white and the next ones light grey).
TEST(PaletteGif, ItsMessagesReadInThePicturesPalette) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  folder.Install("PAL256.BGI");
  pictread::GifPicture g;
  g.width = 8;
  g.height = 2;
  g.bits = 8;
  g.palette.assign(256, 0xF3F3F3);
  g.palette[0] = 0xFFFFFF;
  g.palette[200] = 0x000000;
  g.pixels.assign(16, 1);
  const std::string gif = pictread::Gif(g);
  folder.WriteFile("NODESC.GIF", gif.substr(0, 13 + 768 + 6));  // no whole image descriptor
  int darkest = 999, brightest = -1;
  ASSERT_EQ(pictures::RunInMachine(folder, "",
                                   [&] {
                                     pictures::StartGraphics();
                                     pc::GotoXY(1, 1);
                                     station::DrawGifFile(0, 100, "NODESC.GIF");
                                     // "GIF resolution not found" in the cells of row 0.
                                     for (int y = 0; y < 8; ++y)
                                       for (int x = 0; x < 8 * 24; ++x) {
                                         std::uint8_t r, gr, b;
                                         pc::GetDacRegister(static_cast<int>(pc::GetPixel(x, y)), r, gr, b);
                                         darkest = std::min(darkest, r + gr + b);
                                         brightest = std::max(brightest, r + gr + b);
                                       }
                                   }),
            0);
  EXPECT_GE(brightest - darkest, 150) << "text and background differ";
}

}  // namespace
