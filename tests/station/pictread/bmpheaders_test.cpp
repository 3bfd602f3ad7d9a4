// BMP header blocks that do not fit: a header and palette block (bfOffBits) running past the end
// of the file is refused by every reader as a file too short for a header, in either edition;
// an info header larger than 40 bytes puts the palette after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/graph.h"
#include "station/core/colors.h"
#include "station/core/palette.h"
#include "station/pictures/bmpread.h"
#include "station/pictures/bmpsave.h"
#include "station/pictures/chooserstate.h"
#include "station/screen/tools.h"
#include "tests/station/pictread/fixtures.h"
#include "tests/station/pictures/pictures_support.h"

#ifdef STATION_256
#define BMP_HEADERS PaletteBmpHeaders
#else
#define BMP_HEADERS BmpHeaders
#endif

namespace {

using pictread::Bmp;
using testsupport::TempStationFolder;

// The edition's driver file.
#ifdef STATION_256
constexpr const char* kDriverFile = "PAL256.BGI";
#else
constexpr const char* kDriverFile = "HICOL32.BGI";
#endif

// Screen pixels at points spread over the screen.
std::vector<unsigned> Probe() {
  std::vector<unsigned> got;
  for (int y : {0, 1, 5, 120, 479})
    for (int x : {0, 3, 200, 639}) got.push_back(pc::GetPixel(x, y));
  return got;
}

// An 8-bit picture of every pixel index 1 with a palette of 256 entries, entry 1 as given.
std::string EightBit(int width, int height, std::uint32_t entry1) {
  std::vector<std::uint32_t> palette(256, 0x000000);
  palette[1] = entry1;
  return Bmp(width, height, height + 1, 8, [](int, int) { return 1u; }, palette);
}

// The picture with an info header of info bytes: the extra bytes (filled with 0xEE) after the
// 40 that the fixture writes, bfOffBits and biSize moved with them.
std::string WithInfoHeader(std::string bmp, std::uint32_t info, std::uint32_t stored_size) {
  bmp.insert(54, std::string(info - 40, '\xEE'));
  std::string size;
  pictread::Put32(size, stored_size);
  bmp.replace(14, 4, size);
  std::string offbits;
  pictread::Put32(offbits, 54 + (info - 40) + 1024);
  bmp.replace(10, 4, offbits);
  return bmp;
}

TEST(BMP_HEADERS, AHeaderBlockPastTheEndIsRefusedByEveryReader) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"CUT.BMP", EightBit(320, 240, 0xFFFFFF).substr(0, 600)},  // bfOffBits 1078 in 600 bytes
      {"CUTINFO.BMP", WithInfoHeader(EightBit(32, 8, 0xFFFFFF), 124, 124).substr(0, 100)},
      {"SHORT.BMP", EightBit(32, 8, 0xFFFFFF).substr(0, 30)},
      {"ONLYHEAD.BMP", EightBit(32, 8, 0xFFFFFF).substr(0, 54)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempStationFolder folder;
    pictures::PrepareFolder(folder);
    folder.Install(kDriverFile);
    folder.WriteFile(c.name, c.bytes);
    bool header = true, untouched = false;
    std::int32_t width = 0;
    ASSERT_EQ(pictures::RunInMachine(folder, "",
                                     [&] {
                                       pictures::StartGraphics();
                                       pc::SetFillStyle(pc::SolidFill, station::FillColor(0x1234));
                                       pc::Bar(0, 0, 639, 479);
                                       const std::vector<unsigned> before = Probe();
                                       station::BmpHeader.biWidth = 12345;
                                       header = station::ReadBmpHeader(c.name);
                                       station::DrawBmpDouble(c.name);
                                       station::DrawBmpFull(0, 0, c.name);
                                       station::DrawBmpHalf(0, 0, pc::NormalPut, c.name);
                                       station::DrawBmpThird(0, 0, pc::NormalPut, c.name);
                                       station::LoadPicture(0, 0, pc::NormalPut, c.name, 1);
                                       station::LoadPictureTurned(0, 0, pc::NormalPut, c.name, 1);
                                       width = station::BmpHeader.biWidth;
                                       untouched = Probe() == before && station::ZoomMark == 0;
                                     }),
              0);
    EXPECT_FALSE(header);
    EXPECT_EQ(width, 12345);
    EXPECT_TRUE(untouched);
  }
}

// The palette is read after the info header whose size biSize gives; a size that does not fit
// before the pixels leaves the palette right after a 40-byte header.
TEST(BMP_HEADERS, ThePaletteFollowsTheInfoHeader) {
  const std::string plain = EightBit(4, 2, 0xFC8028);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"40 bytes", plain},
      {"108 bytes", WithInfoHeader(plain, 108, 108)},
      {"124 bytes", WithInfoHeader(plain, 124, 124)},
      {"a size past the pixels", [&] {
         std::string b = plain;
         b[14] = b[15] = b[16] = '\xFF';
         b[17] = 0x7F;
         return b;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStationFolder folder;
    pictures::PrepareFolder(folder);
    folder.Install(kDriverFile);
    folder.WriteFile("P.BMP", c.bytes);
    station::PaletteEntry drawn{}, loaded{};
    ASSERT_EQ(pictures::RunInMachine(folder, "",
                                     [&] {
                                       pictures::StartGraphics();
                                       station::DrawBmpFull(0, 0, "P.BMP");
                                       drawn = station::PicturePalette[1];
                                       station::PicturePalette[1] = {};
                                       station::LoadPicture(0, 100, pc::NormalPut, "P.BMP", 1);
                                       loaded = station::PicturePalette[1];
                                     }),
              0);
    for (const station::PaletteEntry& e : {drawn, loaded}) {
      EXPECT_EQ(e.red, 63);
      EXPECT_EQ(e.green, 32);
      EXPECT_EQ(e.blue, 10);
    }
  }
}

}  // namespace
