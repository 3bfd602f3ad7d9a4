// The 256-colour edition's BMP readers: pixels become palette indexes (an 8-bit file's own, the
// colour cube's for 16 and 24 bits), the palette left by an 8-bit file stays for later pictures,
// LoadPicture loads the colour cube, and a missing file draws nothing.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pc/dac.h"
#include "pc/graph.h"
#include "station/core/services.h"
#include "station/pictures/bmpread.h"
#include "tests/station/pictread/fixtures.h"
#include "tests/station/pictures/pictures_support.h"

namespace {

using Rgb = std::array<std::uint8_t, 3>;
using testsupport::TempStationFolder;

Rgb Dac(unsigned i) {
  Rgb rgb{};
  pc::GetDacRegister(static_cast<int>(i), rgb[0], rgb[1], rgb[2]);
  return rgb;
}

// A picture of 4 rows (5 stored) whose every row holds the values.
std::string Picture(int bits, const std::vector<std::uint32_t>& values,
                    const std::vector<std::uint32_t>& palette = {}) {
  return pictread::Bmp(
      static_cast<int>(values.size()), 4, 5, bits, [&](int p, int) { return values[p]; }, palette);
}

TEST(PaletteBmpRead, PixelsBecomePaletteIndexes) {
  struct Case {
    const char* name;
    int bits;
    std::vector<std::uint32_t> values;
    std::vector<unsigned> indexes;
  } cases[] = {
      {"16 bits", 16, {32767, 31744, 0, 198}, {251, 210, 0, 7}},
      {"24 bits", 24, {0x0800FF, 0xFFFF00, 0xFFFFFF, 0x000000}, {5, 246, 251, 0}},
      {"8 bits", 8, {7, 200, 0, 255}, {7, 200, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempStationFolder folder;
    pictures::PrepareFolder(folder);
    folder.Install("PAL256.BGI");
    folder.WriteFile("A.BMP",
                     Picture(c.bits, c.values,
                             c.bits == 8 ? std::vector<std::uint32_t>(256, 0x102030) : std::vector<std::uint32_t>{}));
    std::vector<unsigned> got;
    ASSERT_EQ(pictures::RunInMachine(folder, "",
                                     [&] {
                                       pictures::StartGraphics();
                                       station::DrawBmpFull(10, 20, "A.BMP");
                                       for (int p = 0; p < 4; ++p) got.push_back(pc::GetPixel(10 + p, 22));
                                     }),
              0);
    EXPECT_EQ(got, c.indexes);
  }
}

// Index 7 red from an 8-bit file's palette; a 16-bit picture drawn afterwards whose pixel is cube
// index 7 shows red too, since the readers load the palette as it stands.
TEST(PaletteBmpRead, AnEightBitPaletteStaysForLaterPictures) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  folder.Install("PAL256.BGI");
  std::vector<std::uint32_t> palette(256, 0);
  palette[7] = 0xFC0000;
  folder.WriteFile("P8.BMP", Picture(8, {7, 7}, palette));
  folder.WriteFile("P16.BMP", Picture(16, {198, 198}));
  Rgb after8{}, after16{};
  unsigned shown = 0;
  ASSERT_EQ(pictures::RunInMachine(folder, "",
                                   [&] {
                                     pictures::StartGraphics();
                                     station::DrawBmpFull(0, 0, "P8.BMP");
                                     after8 = Dac(pc::GetPixel(0, 2));
                                     station::DrawBmpFull(100, 0, "P16.BMP");
                                     shown = pc::GetPixel(100, 2);
                                     after16 = Dac(shown);
                                   }),
            0);
  EXPECT_EQ(after8, (Rgb{63, 0, 0}));
  EXPECT_EQ(shown, 7u);
  EXPECT_EQ(after16, (Rgb{63, 0, 0}));
}

// LoadPicture shows a 16-bit picture in the colour cube, whatever the palette held before.
TEST(PaletteBmpRead, LoadPictureShowsTheColourCube) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  folder.Install("PAL256.BGI");
  std::vector<std::uint32_t> palette(256, 0x00FF00);
  folder.WriteFile("P8.BMP", Picture(8, {210}, palette));
  folder.WriteFile("P16.BMP", Picture(16, {31744, 992}));
  unsigned red_index = 0;
  Rgb red{}, green{};
  ASSERT_EQ(pictures::RunInMachine(folder, "",
                                   [&] {
                                     pictures::StartGraphics();
                                     station::DrawBmpFull(0, 0, "P8.BMP");  // index 210 green
                                     station::LoadPicture(0, 100, pc::NormalPut, "P16.BMP", 1);
                                     red_index = pc::GetPixel(0, 102);
                                     red = Dac(red_index);
                                     green = Dac(pc::GetPixel(1, 102));
                                   }),
            0);
  EXPECT_EQ(red_index, 210u);
  EXPECT_EQ(red, (Rgb{55, 0, 0}));
  EXPECT_EQ(green, (Rgb{0, 60, 0}));
}

// A missing file draws nothing in every reader and the program goes on, as in the other edition.
TEST(PaletteBmpRead, AMissingFileDrawsNothingAndTheProgramGoesOn) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  folder.Install("PAL256.BGI");
  bool returned = false, untouched = true;
  const int code = pictures::RunInMachine(folder, "", [&] {
    pictures::StartGraphics();
    pc::SetFillStyle(pc::SolidFill, 9);
    pc::Bar(0, 0, 639, 479);
    station::DrawBmpDouble("NONE.BMP");
    station::DrawBmpFull(0, 0, "NONE.BMP");
    station::DrawBmpHalf(0, 0, pc::NormalPut, "NONE.BMP");
    station::DrawBmpThird(0, 0, pc::NormalPut, "NONE.BMP");
    for (int y : {0, 2, 100, 479})
      for (int x : {0, 5, 639}) untouched = untouched && pc::GetPixel(x, y) == 9;
    returned = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(returned);
  EXPECT_TRUE(untouched);
}

}  // namespace
