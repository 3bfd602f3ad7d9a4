// GIF reader: palettes of several sizes, LZW codes widening up to 12 bits with table clears,
// interlaced rows, the right screen edge, files written by ImageMagick, pause and Esc, corrupt
// and truncated files, and too little heap.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/pictures/bmpconvert.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/gif.h"
#include "tests/station/pictread/fixtures.h"
#include "tests/station/pictures/pictures_support.h"

namespace {

using pictread::GifPicture;
using pictread::ScreenWord;
using testsupport::TempStationFolder;

constexpr std::uint16_t kMarker = 0x5555;

int RunDrawn(const TempStationFolder& folder, const std::string& script, const std::function<void()>& body) {
  return pictures::RunInMachine(folder, script, [&] {
    pictures::StartGraphics();
    pc::SetFillStyle(pc::SolidFill, station::FillColor(kMarker));
    pc::Bar(0, 0, 639, 479);
    body();
  });
}

GifPicture Picture(int width, int height, int bits, std::uint32_t seed, bool noisy) {
  GifPicture g;
  g.width = width;
  g.height = height;
  g.bits = bits;
  std::mt19937 rng(seed);
  for (int k = 0; k < (1 << bits); ++k) g.palette.push_back(rng() & 0xFFFFFF);
  const int colours = 1 << bits;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      g.pixels.push_back(static_cast<std::uint8_t>(noisy ? rng() % colours : ((x / 3 + y * 5) % colours)));
  return g;
}

std::uint16_t Expected(const GifPicture& g, int x, int y) {
  const std::uint32_t c = g.palette[g.pixels[y * g.width + x]];
  return pictread::Word15(c >> 16 & 255, c >> 8 & 255, c & 255);
}

// The first wrong pixel of g drawn at (x0, y0), or "" when every visible pixel is right.
std::string Compare(const GifPicture& g, int x0, int y0) {
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width && x0 + x < 640; ++x)
      if (y0 + y < 480 && ScreenWord(x0 + x, y0 + y) != Expected(g, x, y))
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
  return "";
}

TEST(GifDecoding, PicturesOfEveryKindDrawWithTheirPalettes) {
  struct Case {
    const char* name;
    GifPicture picture;
    int x0, y0;
  };
  std::vector<Case> cases;
  cases.push_back({"TWO.GIF", Picture(16, 8, 1, 1, true), 5, 7});  // m 2: codes of 3 bits widening to 4
  GifPicture sixty_four = Picture(40, 12, 6, 2, false);
  for (int x = 0; x < 40; ++x) sixty_four.pixels[x] = static_cast<std::uint8_t>(62 + x % 2);
  cases.push_back({"SIXTY4.GIF", sixty_four, 0, 100});
  // 256 colours of noise: the table fills and clears, codes reach 12 bits. The file pieces start
  // at the minimum code size byte; a first sub-block of 253 bytes puts a length byte on the last
  // byte of the first 6400-byte piece, one of 254 on the first byte of the second.
  GifPicture noise = Picture(200, 150, 8, 3, true);
  noise.first_block = 253;
  cases.push_back({"NOISE.GIF", noise, 300, 20});
  GifPicture noise2 = Picture(200, 150, 8, 8, true);
  noise2.first_block = 254;
  cases.push_back({"NOISE2.GIF", noise2, 300, 200});
  GifPicture interlaced = Picture(30, 20, 4, 4, false);
  for (int y = 0; y < 20; ++y) interlaced.pixels[y * 30] = static_cast<std::uint8_t>(y % 16);
  interlaced.interlaced = true;
  cases.push_back({"INTER.GIF", interlaced, 100, 300});
  // Interlaced pictures of 2 to 4 rows have empty passes, which are skipped.
  for (int height : {2, 3, 4}) {
    GifPicture low = Picture(12, height, 2, 9, false);
    low.interlaced = true;
    static const char* const kNames[] = {"", "", "INTER2.GIF", "INTER3.GIF", "INTER4.GIF"};
    cases.push_back({kNames[height], low, 200 + 20 * height, 300});
  }
  cases.push_back({"WIDE.GIF", Picture(800, 6, 5, 5, false), 0, 400});  // cut at column 640
  GifPicture odd_code = Picture(50, 10, 3, 6, true);
  odd_code.min_code = 7;  // a larger minimum code size than the palette needs
  cases.push_back({"ODD.GIF", odd_code, 500, 300});

  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  for (const Case& c : cases) folder.WriteFile(c.name, pictread::Gif(c.picture));
  ASSERT_GT(folder.ReadFile("NOISE.GIF").size(), 13000u);
  std::vector<std::string> faults(cases.size());
  std::uint16_t beyond_wide = 0;
  std::map<std::string, std::uint16_t> below;
  ASSERT_EQ(RunDrawn(folder, "",
                     [&] {
                       for (std::size_t k = 0; k < cases.size(); ++k) {
                         station::DrawGifFile(static_cast<std::int16_t>(cases[k].x0),
                                              static_cast<std::int16_t>(cases[k].y0), cases[k].name);
                         faults[k] = Compare(cases[k].picture, cases[k].x0, cases[k].y0);
                         const int under = cases[k].y0 + cases[k].picture.height;
                         below[cases[k].name] = under < 480 ? ScreenWord(cases[k].x0, under) : kMarker;
                       }
                       beyond_wide = ScreenWord(100, 406);
                     }),
            0);
  for (std::size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(faults[k], "") << cases[k].name;
  EXPECT_EQ(beyond_wide, kMarker);
  for (const Case& c : cases) EXPECT_EQ(below[c.name], kMarker) << c.name << ": the row below the picture";
}

TEST(GifDecoding, ImageMagickPicturesDrawAsImageMagickReadsThem) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  std::string ppm = "P6\n150 90\n255\n";
  std::mt19937 rng(9);
  for (int k = 0; k < 150 * 90; ++k)
    for (int c = 0; c < 3; ++c) ppm.push_back(static_cast<char>(rng() & 255));
  folder.WriteFile("SRC.PPM", ppm);
  const std::string dir = folder.path().string();
  for (const char* interlace : {"none", "GIF"}) {
    ASSERT_TRUE(pictread::Shell("convert '" + dir + "/SRC.PPM' -interlace " + interlace + " '" + dir + "/IM.GIF'"));
    const pictures::Image image = pictures::ReadWithImageMagick(folder / "IM.GIF");
    ASSERT_EQ(image.width, 150);
    folder.WriteFile("IM.GIF", pictread::StripExtensions(folder.ReadFile("IM.GIF")));
    std::string fault;
    ASSERT_EQ(RunDrawn(folder, "",
                       [&] {
                         station::DrawGifFile(10, 10, "IM.GIF");
                         for (int y = 0; y < 90 && fault.empty(); ++y)
                           for (int x = 0; x < 150 && fault.empty(); ++x)
                             if (ScreenWord(10 + x, 10 + y) !=
                                 pictread::Word15(image.Red(x, y), image.Green(x, y), image.Blue(x, y)))
                               fault = "pixel " + std::to_string(x) + "," + std::to_string(y);
                       }),
              0);
    EXPECT_EQ(fault, "") << "interlace " << interlace;
  }
}

TEST(GifDecoding, SpacePausesAndEscClearsTheScreenForTheChooser) {
  struct Case {
    const char* script;
    bool drawn;
    std::uint8_t abort;
  };
  const Case cases[] = {
      {"type \" q\"", true, 0}, {"type \" \\r\"", true, 0}, {"type \"\\e\"", false, 1}, {"type \" \\e\"", false, 1}};
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  const GifPicture g = Picture(60, 40, 8, 7, true);
  folder.WriteFile("A.GIF", pictread::Gif(g));
  for (const Case& c : cases) {
    std::string fault = "not run";
    std::uint16_t corner = 1;
    station::KeyRecord key;
    std::uint8_t abort = 9;
    ASSERT_EQ(RunDrawn(folder, c.script,
                       [&] {
                         station::DrawGifFile(0, 0, "A.GIF");
                         fault = Compare(g, 0, 0);
                         corner = ScreenWord(600, 400);
                         key = station::LastKey;
                         abort = station::AbortFlag;
                       }),
              0);
    EXPECT_EQ(fault.empty(), c.drawn) << c.script;
    EXPECT_EQ(abort, c.abort) << c.script;
    EXPECT_EQ(corner, c.abort ? 0 : kMarker) << c.script;
    if (c.abort) {
      EXPECT_EQ(key.character, 0);
      EXPECT_EQ(key.code, 59);
      EXPECT_EQ(key.extended, 1);
    }
  }
}

TEST(GifErrors, CorruptAndTruncatedFilesGiveTheirTextAndEnd) {
  const GifPicture g = Picture(64, 32, 8, 11, true);
  const std::string good = pictread::Gif(g);
  const std::size_t descriptor = 13 + 768;
  std::string gif89 =
      good.substr(0, descriptor) + std::string("!\xF9\x04\x00\x00\x00\x00\x00", 8) + good.substr(descriptor);
  gif89[4] = '9';
  std::string big_code = good;
  big_code[descriptor + 10] = 12;
  std::mt19937 rng(5);
  std::string garbage = good.substr(0, descriptor + 11);
  for (int b = 0; b < 40; ++b) {
    garbage.push_back(static_cast<char>(255));
    for (int k = 0; k < 255; ++k) garbage.push_back(static_cast<char>(rng()));
  }
  struct Case {
    const char* name;
    std::string bytes;  // not written when empty
    std::vector<std::string> text;
  };
  const std::vector<Case> cases = {
      {"NONE.GIF", "", {"NONE.GIF NOT FOUND", "Please press   Q"}},
      {"SHORT.GIF", good.substr(0, 12), {"SHORT.GIF NOT GIF FORMAT", "Please press Q"}},
      {"PNG.GIF", "\x89PNG\r\n\x1a\n" + good.substr(8), {"PNG.GIF NOT GIF FORMAT", "Please press Q"}},
      {"EXT.GIF", gif89, {"GIF resolution not found", "Please press  <Q>"}},
      {"NOTABLE.GIF", good.substr(0, 400), {"GIF resolution not found", "Please press  <Q>"}},
      {"NODESC.GIF", good.substr(0, descriptor + 6), {"GIF resolution not found", "Please press  <Q>"}},
      {"CUT.GIF", good.substr(0, good.size() / 2), {}},
      {"NOEND.GIF", good.substr(0, good.size() - 2), {}},
      {"GARBAGE.GIF", garbage, {}},
      {"BIGCODE.GIF", big_code, {}},
  };
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  for (const Case& c : cases)
    if (!c.bytes.empty()) folder.WriteFile(c.name, c.bytes);
  for (const Case& c : cases) {
    std::vector<std::string> rows;
    std::uint8_t abort = 9;
    long heap_before = 0, heap_after = -1;
    // The texts go to the console; on the text screen they can be read back.
    ASSERT_EQ(pictures::RunInMachine(folder, "",
                                     [&] {
                                       pictures::SetFolders();
                                       heap_before = pc::MaxAvail();
                                       if (c.text.empty()) {
                                         pictures::StartGraphics();
                                         heap_before = pc::MaxAvail();
                                       }
                                       station::DrawGifFile(0, 0, c.name);
                                       heap_after = pc::MaxAvail();
                                       abort = station::AbortFlag;
                                       rows = pictures::ScreenRows();
                                     }),
              0)
        << c.name;
    EXPECT_EQ(abort, 0) << c.name;
    EXPECT_EQ(heap_after, heap_before) << c.name;
    if (!c.text.empty()) {
      EXPECT_EQ(rows[0], c.text[0]) << c.name;
      EXPECT_EQ(rows[1], c.text[1]) << c.name;
    }
  }
}

TEST(GifErrors, TooLittleHeapLeavesGraphicsWithItsText) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  folder.WriteFile("A.GIF", pictread::Gif(Picture(20, 10, 4, 1, false)));
  for (long spare : {7000L, 12000L}) {
    std::vector<std::string> rows;
    std::uint8_t mode = 0;
    std::uint8_t palette_red = 0;
    ASSERT_EQ(RunDrawn(folder, "",
                       [&] {
                         // Leave spare bytes: the row buffer takes 2048, then each code buffer wants 6400.
                         const long take = pc::MaxAvail() - spare;
                         void* block = pc::GetMem(static_cast<std::size_t>(take));
                         station::DrawGifFile(0, 0, "A.GIF");
                         mode = pc::CurrentVideoMode();
                         rows = pictures::ScreenRows();
                         palette_red = station::PicturePalette[1].red;
                         pc::FreeMem(block, static_cast<std::size_t>(take));
                       }),
              0);
    EXPECT_EQ(rows[0], "WRONG FILE FORMAT") << spare;
    EXPECT_EQ(rows[1], "Please press  Q") << spare;
    EXPECT_EQ(mode, 3) << spare;
    EXPECT_NE(palette_red, 0) << "the header is read before the heap is looked at";
  }
}

}  // namespace
