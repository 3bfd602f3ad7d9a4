// Files written by ImageMagick in VELDO14: 8-bit BMPs and GIFs show their own palette (each
// pixel its index, the colour registers the file's colours), 16- and 24-bit BMPs the colour
// cube's entry of each pixel's colour.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pc/dac.h"
#include "pc/graph.h"
#include "common/colors/palette.h"
#include "station/core/services.h"
#include "station/pictures/bmpread.h"
#include "station/pictures/gif.h"
#include "tests/station/pictread/fixtures.h"
#include "tests/station/pictures/pictures_support.h"

namespace {

using Rgb = std::array<int, 3>;
using testsupport::TempStationFolder;

TEST(PaletteOtherWriters, ImageMagickBmpAndGifFilesShowTheirColours) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  folder.Install("PAL256.BGI");
  folder.WriteFile("SRC.PPM", pictread::GradientPpm());
  const std::string dir = folder.path().string();
  const std::string src = "'" + dir + "/SRC.PPM' ";
  ASSERT_TRUE(pictread::Shell("convert " + src + "-colors 200 -type palette -compress none BMP3:'" + dir + "/T8.BMP'"));
  // ImageMagick's own default: a larger info header, the palette after it.
  ASSERT_TRUE(pictread::Shell("convert " + src + "-colors 200 -type palette -compress none '" + dir + "/T8V.BMP'"));
  ASSERT_TRUE(pictread::Shell("convert " + src + "-define bmp:subtype=RGB555 BMP3:'" + dir + "/T16.BMP'"));
  ASSERT_TRUE(pictread::Shell("convert " + src + "-type truecolor BMP3:'" + dir + "/T24.BMP'"));
  ASSERT_TRUE(pictread::Shell("convert " + src + "-colors 200 '" + dir + "/T.GIF'"));
  // The reader takes the image block right after the colour table, as in GIF87a files.
  const pictures::Image gif = pictures::ReadWithImageMagick(folder / "T.GIF");
  folder.WriteFile("T.GIF", pictread::StripExtensions(folder.ReadFile("T.GIF")));
  struct Case {
    const char* name;
    unsigned bits;  // 0: GIF
  } cases[] = {{"T8.BMP", 8}, {"T8V.BMP", 8}, {"T16.BMP", 16}, {"T24.BMP", 24}, {"T.GIF", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = folder.ReadFile(c.name);
    if (c.bits != 0) {
      ASSERT_EQ(pictures::U16(file, 28), c.bits);
      if (std::string(c.name) == "T8V.BMP") {
        ASSERT_GE(pictures::U16(file, 14), 108u);
      }
    }
    const pictures::Image image = c.bits == 0 ? gif : pictures::ReadWithImageMagick(folder / c.name);
    ASSERT_EQ(image.width, 37);
    std::vector<unsigned> index;
    std::vector<Rgb> shown;
    ASSERT_EQ(pictures::RunInMachine(folder, "",
                                     [&] {
                                       pictures::StartGraphics();
                                       station::BuildCubePalette();
                                       if (c.bits == 0) {
                                         station::DrawGifFile(50, 60, c.name);
                                       } else {
                                         station::DrawBmpFull(50, 59, c.name);
                                       }
                                       for (int r = 0; r < 23; ++r)
                                         for (int x = 0; x < 37; ++x) {
                                           const unsigned i = pc::GetPixel(50 + x, 60 + r);
                                           std::uint8_t rgb[3];
                                           pc::GetDacRegister(static_cast<int>(i), rgb[0], rgb[1], rgb[2]);
                                           index.push_back(i);
                                           shown.push_back({rgb[0], rgb[1], rgb[2]});
                                         }
                                     }),
              0);
    ASSERT_EQ(index.size(), 37u * 23u);
    for (int r = 0; r < 23; ++r)
      for (int x = 0; x < 37; ++x) {
        const std::size_t k = static_cast<std::size_t>(r * 37 + x);
        const int red = image.Red(x, r), green = image.Green(x, r), blue = image.Blue(x, r);
        if (c.bits == 8 || c.bits == 0) {
          // The file's own palette entry, at the colour registers' 6 bits.
          ASSERT_EQ(shown[k], (Rgb{red >> 2, green >> 2, blue >> 2})) << "pixel " << x << " row " << r;
        } else {
          // The cube entry of the colour's top four bits, shown in the cube's colours (the
          // 16-bit file's own 5-bit word: ImageMagick widens it when reading back).
          const std::uint16_t word =
              c.bits == 16
                  ? static_cast<std::uint16_t>(pictures::U16(file, pictures::U16(file, 10) + (22 - r) * 76 + 2 * x))
                  : pictread::Word15(red, green, blue);
          const unsigned cube = station::CubeIndex(word);
          ASSERT_EQ(index[k], cube) << "pixel " << x << " row " << r;
          ASSERT_EQ(shown[k], (Rgb{11 * static_cast<int>(cube / 42), 10 * static_cast<int>(cube % 42 / 6),
                                   11 * static_cast<int>(cube % 6)}))
              << "pixel " << x << " row " << r;
        }
      }
  }
}

}  // namespace
