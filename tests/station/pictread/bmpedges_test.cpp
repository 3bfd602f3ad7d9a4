// The BMP readers at their edges, in either edition: a header and palette block (bfOffBits)
// running past the end of the file is refused by every reader as a file too short for a header;
// an info header larger than 40 bytes puts the palette after it; pictures too narrow for their
// scale put no row; under the other edition's driver no row is put past its block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/graph.h"
#include "common/colors/colors.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "common/colors/palette.h"
#include "station/pictures/bmpread.h"
#include "station/pictures/bmpsave.h"
#include "station/pictures/chooserstate.h"
#include "station/screen/tools.h"
#include "tests/station/pictread/fixtures.h"
#include "tests/station/pictures/pictures_support.h"

#ifdef STATION_256
#define BMP_EDGES PaletteBmpEdges
#else
#define BMP_EDGES BmpEdges
#endif

namespace {

using pictread::Bmp;
using testsupport::TempStationFolder;

// The edition's driver, and the other edition's.
#ifdef STATION_256
constexpr const char* kDriverFile = "PAL256.BGI";
constexpr const char* kOtherDriver = "HICOL32";
#else
constexpr const char* kDriverFile = "HICOL32.BGI";
constexpr const char* kOtherDriver = "PAL256";
#endif

// The stored value of a screen pixel: a colour word, or a palette index.
unsigned Pixel(int x, int y) {
  pc::GetPixel(x, y);
  return pc::LastPixelWord();
}

// Screen pixels at points spread over the screen.
std::vector<unsigned> Probe() {
  std::vector<unsigned> got;
  for (int y : {0, 1, 5, 120, 479})
    for (int x : {0, 3, 200, 639}) got.push_back(Pixel(x, y));
  return got;
}

// An 8-bit picture of every pixel index 1 with a palette of 256 entries, entry 1 as given.
std::string EightBit(int width, int height, std::uint32_t entry1) {
  std::vector<std::uint32_t> palette(256, 0x000000);
  palette[1] = entry1;
  return Bmp(
      width, height, height + 1, 8, [](int, int) { return 1u; }, palette);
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

// Truncated and oversized header blocks: nothing drawn, nothing saved, in every reader.
TEST(BMP_EDGES, AHeaderBlockPastTheEndIsRefusedByEveryReader) {
  struct Case {
    const char* name;
    std::string bytes;
    bool whole_header = false;  // ReadBmpHeader takes it (the readers refuse it later)
  } cases[] = {
      {"CUT.BMP", EightBit(320, 240, 0xFFFFFF).substr(0, 600)},  // bfOffBits 1078 in 600 bytes
      {"CUTINFO.BMP", WithInfoHeader(EightBit(32, 8, 0xFFFFFF), 124, 124).substr(0, 100)},
      {"SHORT.BMP", EightBit(32, 8, 0xFFFFFF).substr(0, 30)},
      {"ONLYHEAD.BMP", EightBit(32, 8, 0xFFFFFF).substr(0, 54)},
      // Whole, but a header block larger than every reader's buffer (bfOffBits 5000).
      {"BIGOFF.BMP",
       [] {
         std::string b = EightBit(32, 8, 0xFFFFFF);
         b[10] = static_cast<char>(5000 & 0xFF);
         b[11] = static_cast<char>(5000 >> 8);
         b.resize(6000, '\x01');
         return b;
       }(),
       true},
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
    EXPECT_EQ(header, c.whole_header);
    EXPECT_EQ(width, c.whole_header ? 32 : 12345);
    EXPECT_TRUE(untouched);
  }
}

// The palette is read after the info header whose size biSize gives; a size that does not fit
// before the pixels leaves the palette right after a 40-byte header.
TEST(BMP_EDGES, ThePaletteFollowsTheInfoHeader) {
  const std::string plain = EightBit(4, 2, 0xFC8028);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"40 bytes", plain},
      {"108 bytes", WithInfoHeader(plain, 108, 108)},
      {"124 bytes", WithInfoHeader(plain, 124, 124)},
      {"a size past the pixels",
       [&] {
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

// Screen pixels at points of the rows a picture drawn at (x, 0) would take (rows 1..20), away
// from its first column and from the clearing bar below its rows.
std::vector<unsigned> RowProbe() {
  std::vector<unsigned> got;
  for (int y : {1, 5, 15})
    for (int x : {3, 200, 450, 639}) got.push_back(Pixel(x, y));
  return got;
}

// A picture of 1 or 2 pixels drawn at half or a third of its size has no pixel to put in a
// row: the screen beside it keeps what it had (a block 0 wide would be taken as one of 65,536
// pixels and put a stripe of stale bytes), at the left edge, far left and inside.
TEST(BMP_EDGES, PicturesNarrowerThanTheirScalePutNoRow) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  folder.Install(kDriverFile);
  for (int w : {1, 2}) folder.WriteFile("W" + std::to_string(w) + ".BMP", EightBit(w, 60, 0xFFFFFF));
  struct Case {
    const char* name;
    bool third;
    int x;
  } cases[] = {
      {"W1.BMP", false, 0}, {"W1.BMP", true, 0}, {"W2.BMP", true, 0}, {"W1.BMP", true, -2000}, {"W2.BMP", true, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.third ? " a third at " : " half at ") + std::to_string(c.x));
    bool untouched = false;
    ASSERT_EQ(pictures::RunInMachine(folder, "",
                                     [&] {
                                       pictures::StartGraphics();
                                       pc::SetFillStyle(pc::SolidFill, station::FillColor(0x1234));
                                       pc::Bar(0, 0, 639, 479);
                                       const std::vector<unsigned> before = RowProbe();
                                       if (c.third) {
                                         station::DrawBmpThird(static_cast<std::int16_t>(c.x), 0, pc::NormalPut,
                                                               c.name);
                                       } else {
                                         station::DrawBmpHalf(static_cast<std::int16_t>(c.x), 0, pc::NormalPut, c.name);
                                       }
                                       untouched = RowProbe() == before;
                                     }),
              0);
    EXPECT_TRUE(untouched);
  }
}

// The other edition's driver reads another number of bytes a pixel: a picture whose block it
// would read past the row buffer is refused, a narrower one is put within its block.
TEST(BMP_EDGES, UnderTheOtherDriverNoRowIsReadPastItsBlock) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  folder.Install(std::string(kOtherDriver) + ".BGI");
  // 1500 pixels of 8 bits fit the 2048-byte buffer at one byte a pixel, not at two.
  folder.WriteFile("WIDE.BMP", EightBit(1500, 4, 0xFFFFFF));
  folder.WriteFile("NARROW.BMP", EightBit(100, 4, 0xFFFFFF));
  std::vector<unsigned> before, wide, narrow_beside;
  unsigned narrow_inside = 0, background = 0;
  ASSERT_EQ(pictures::RunInMachine(folder, "",
                                   [&] {
                                     station::GraphDriver =
                                         static_cast<std::uint16_t>(pc::InstallUserDriver(kOtherDriver, nullptr));
                                     station::GraphMode = 0;
                                     station::GraphicsOn(station::GraphDriver, station::GraphMode);
                                     station::Settings.ScreenWidth = 640;
                                     station::Settings.ScreenHeight = 480;
                                     pc::SetFillStyle(pc::SolidFill, 7);
                                     pc::Bar(0, 0, 639, 479);
                                     before = RowProbe();
                                     background = Pixel(1, 2);
                                     station::DrawBmpFull(0, 0, "WIDE.BMP");
                                     wide = RowProbe();
                                     station::DrawBmpFull(0, 0, "NARROW.BMP");
                                     narrow_inside = Pixel(1, 2);
                                     // Right of the picture's rows (its clearing bar ends at x = 320).
                                     for (int y : {0, 1, 2, 3}) narrow_beside.push_back(Pixel(450, y));
                                   }),
            0);
  EXPECT_EQ(wide, before) << "the wide picture is refused";
  EXPECT_NE(narrow_inside, background) << "the narrow picture is drawn";
  EXPECT_EQ(narrow_beside, std::vector<unsigned>(4, before[2])) << "nothing beside the narrow picture";
}

}  // namespace
