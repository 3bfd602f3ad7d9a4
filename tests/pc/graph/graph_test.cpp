#include "pc/graph.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/bus.h"
#include "pc/dac.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "pc/video.h"
#include "tests/support/station_folder.h"

namespace pc {
namespace {

// A machine with a station folder holding the built driver and font files.
class Graph : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"HICOL32.BGI", "PAL256.BGI", "HICOL64.B0", "HICOL32.B1", "PAL256.B2", "TRIP.CHR", "LITT.CHR",
                          "SCRI.CHR", "BOLD.CHR"}) {
      folder_.Install(f);
    }
    Options o;
    o.Set("dir", folder_.path().string());
    ResetMachineForTest();
    InitBios(o);
    InitDos(o);
    InitGraphics(o);
  }
  void TearDown() override { ShutdownGraphics(); }

  // Opens a driver file by name; returns GraphResult.
  int Open(const std::string& name, int mode = 0) {
    int driver = InstallUserDriver(name);
    InitGraph(driver, mode, "");
    return GraphResult();
  }
  int OpenVga() {
    int driver = RegisterBGIdriver(BuiltinVgaDriver());
    int mode = VGAHi;
    InitGraph(driver, mode, "");
    return GraphResult();
  }
  // Hi-colour: sets the drawing, fill and pixel colour slots to one 15-bit word.
  static void AllSlots(std::uint16_t w) {
    for (int slot : {kDrawColorSlot, kFillColorSlot, kPixelColorSlot}) {
      SetRGBPalette(slot, (w >> 10) & 31, (w >> 5) & 31, w & 31);
    }
  }
  static std::uint16_t WordAt(int x, int y) {
    GetPixel(x, y);
    return LastPixelWord();
  }

  testsupport::TempStationFolder folder_;
};

TEST_F(Graph, DriverErrorsAreGraphResultsWithTheirTexts) {
  folder_.WriteFile("BROKEN.BGI", "not a driver at all");
  struct Case {
    std::string name;
    int mode;
    int code;
    std::string text;
  } cases[] = {
      {"MISSING", 0, grFileNotFound, "Device driver file not found (MISSING.BGI)"},
      {"BROKEN", 0, grInvalidDriver, "Invalid device driver file (BROKEN.BGI)"},
      {"HICOL32", 3, grInvalidMode, "Invalid graphics mode for selected driver"},
      {"HICOL32", -1, grInvalidMode, "Invalid graphics mode for selected driver"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " mode " + std::to_string(c.mode));
    const int r = Open(c.name, c.mode);
    EXPECT_EQ(r, c.code);
    EXPECT_EQ(GraphErrorMsg(r), c.text);
    EXPECT_FALSE(GraphicsActive());
    EXPECT_EQ(GraphResult(), grOk);  // read once, then cleared
  }
  // Registering opens nothing: a missing file fails only in InitGraph. Names are registered once.
  const int missing = InstallUserDriver("NOSUCH");
  EXPECT_GE(missing, 10);
  EXPECT_EQ(InstallUserDriver("nosuch"), missing);
  EXPECT_NE(InstallUserDriver("HICOL32"), missing);
  EXPECT_EQ(GraphResult(), grOk);
  int driver = VGA, mode = VGAHi;
  InitGraph(driver, mode, "");  // VGA not registered: the driver file would be needed
  EXPECT_EQ(GraphResult(), grFileNotFound);
  EXPECT_EQ(GraphErrorMsg(grNotDetected), "Graphics hardware not detected");
}

TEST_F(Graph, DriverModelsAndModes) {
  struct Case {
    std::string name;
    int mode;
    int max_x, max_y;
    unsigned max_color;
  } cases[] = {
      {"HICOL32", 0, 639, 479, 32767}, {"HICOL32", 1, 799, 599, 32767}, {"HICOL32", 2, 1023, 767, 32767},
      {"HICOL64", 0, 639, 479, 65535}, {"PAL256", 2, 1023, 767, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Install(c.name + ".B0");
    std::filesystem::copy_file(folder_ / (c.name + ".B0"), folder_ / (c.name + ".BGI"),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(Open(c.name, c.mode), grOk);
    EXPECT_EQ(GetMaxX(), c.max_x);
    EXPECT_EQ(GetMaxY(), c.max_y);
    EXPECT_EQ(GetMaxColor(), c.max_color);
    EXPECT_TRUE(GraphicsActive());
    CloseGraph();
    EXPECT_FALSE(GraphicsActive());
  }
  ASSERT_EQ(OpenVga(), grOk);
  EXPECT_EQ(GetMaxX(), 639);
  EXPECT_EQ(GetMaxY(), 479);
  EXPECT_EQ(GetMaxColor(), 15u);
}

TEST_F(Graph, HiColourSlotsAndFullPixelWords) {
  ASSERT_EQ(Open("HICOL32"), grOk);
  // The byte given to PutPixel is no colour: slot 1026 is.
  SetRGBPalette(kPixelColorSlot, 31, 16, 1);
  PutPixel(10, 10, 0);
  EXPECT_EQ(GetPixel(10, 10), (31u * 1024 + 16 * 32 + 1) & 0xFF);
  EXPECT_EQ(LastPixelWord(), 31 * 1024 + 16 * 32 + 1);
  // Components above 31 are taken modulo 32.
  SetRGBPalette(kPixelColorSlot, 216, 32, 33);
  PutPixel(11, 10, 255);
  EXPECT_EQ(WordAt(11, 10), (216 % 32) * 1024 + 0 * 32 + 1);
  // Line in slot 1024, Bar in slot 1025.
  SetRGBPalette(kDrawColorSlot, 0, 31, 0);
  SetRGBPalette(kFillColorSlot, 31, 0, 0);
  SetColor(7);
  Line(0, 20, 5, 20);
  SetFillStyle(SolidFill, 7);
  Bar(0, 30, 2, 31);
  EXPECT_EQ(WordAt(5, 20), 992);
  EXPECT_EQ(WordAt(1, 31), 31744);
  EXPECT_EQ(GetColor(), 7u);
  // Off the screen: black, and nothing is written.
  EXPECT_EQ(WordAt(640, 10), 0);
  EXPECT_EQ(WordAt(644, 479), 0);
  EXPECT_EQ(GetPixel(-1, 0), 0u);
  PutPixel(640, 640, 0);  // the receive loops' dummy plot
  EXPECT_EQ(WordAt(639, 479), 0);
}

TEST_F(Graph, SixteenBitDriverTakesFiveSixFiveComponents) {
  std::filesystem::copy_file(folder_ / "HICOL64.B0", folder_ / "HICOL64.BGI");
  ASSERT_EQ(Open("HICOL64"), grOk);
  SetRGBPalette(kPixelColorSlot, 15, 63, 31);
  PutPixel(0, 0, 0);
  EXPECT_EQ(WordAt(0, 0), 0x7FFF);
  Frame f = CaptureFrame();
  EXPECT_EQ(f.rgb[0], 0x7BFFFFu);  // red 15 of 31, green and blue full
}

TEST_F(Graph, PaletteAndVgaPixelsAreIndexes) {
  ASSERT_EQ(Open("PAL256"), grOk);
  PutPixel(3, 3, 0x1A7);  // above 255: the low byte
  EXPECT_EQ(GetPixel(3, 3), 0xA7u);
  EXPECT_EQ(LastPixelWord(), 0xA7);
  CloseGraph();
  ASSERT_EQ(OpenVga(), grOk);
  PutPixel(3, 3, 0x1C);
  EXPECT_EQ(GetPixel(3, 3), 0x0Cu);
  SetColor(14);
  Line(0, 0, 3, 0);
  EXPECT_EQ(GetPixel(3, 0), 14u);
  EXPECT_EQ(CaptureFrame().rgb[3], 0xFFFF55u);  // yellow of the standard palette
}

TEST_F(Graph, LineEndsIncludedAndLinePatterns) {
  ASSERT_EQ(OpenVga(), grOk);
  struct Case {
    int style;
    unsigned pattern;
    std::string expect;  // pixels 0..19 of the row
  } cases[] = {
      {SolidLn, 0, "XXXXXXXXXXXXXXXXXXXX"},
      {UserBitLn, 0x8080, "X.......X.......X..."},
      {UserBitLn, 0x8888, "X...X...X...X...X..."},
      {UserBitLn, 0xFFFF, "XXXXXXXXXXXXXXXXXXXX"},
  };
  int y = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    SetLineStyle(c.style, c.pattern, NormWidth);
    SetColor(15);
    Line(0, y, 19, y);
    std::string got;
    for (int x = 0; x < 20; ++x) got += GetPixel(x, y) == 15 ? 'X' : '.';
    EXPECT_EQ(got, c.expect);
    EXPECT_EQ(GetPixel(20, y), 0u);
    ++y;
  }
  // Lines running one past the edge clip silently; a reversed line covers the same pixels.
  SetLineStyle(SolidLn, 0, NormWidth);
  Line(639, 479, 639, 470);
  Line(600, 480, 640, 480);
  EXPECT_EQ(GetPixel(639, 470), 15u);
  EXPECT_EQ(GetPixel(639, 479), 15u);
}

TEST_F(Graph, BarFillsCornersInclusiveAndClips) {
  ASSERT_EQ(OpenVga(), grOk);
  SetFillStyle(SolidFill, 9);
  Bar(10, 10, 12, 13);
  EXPECT_EQ(GetPixel(10, 10), 9u);
  EXPECT_EQ(GetPixel(12, 13), 9u);
  EXPECT_EQ(GetPixel(13, 13), 0u);
  EXPECT_EQ(GetPixel(12, 14), 0u);
  EXPECT_EQ(GetPixel(9, 10), 0u);
  // Zero width erases one column; the screen size as the far corner clips.
  Bar(630, 0, 640, 480);
  EXPECT_EQ(GetPixel(639, 479), 9u);
  SetFillStyle(SolidFill, 0);
  Bar(635, 0, 635, 480);
  EXPECT_EQ(GetPixel(635, 100), 0u);
  EXPECT_EQ(GetPixel(634, 100), 9u);
  // Empty fill paints the background colour.
  SetFillStyle(EmptyFill, 12);
  Bar(630, 0, 639, 0);
  EXPECT_EQ(GetPixel(634, 0), 0u);
}

TEST_F(Graph, ImageSizeFollowsThePixelModel) {
  ASSERT_EQ(Open("HICOL32"), grOk);
  EXPECT_EQ(ImageSize(0, 0, 319, 59), 4u + 2 * 320 * 60);
  EXPECT_EQ(ImageSize(5, 5, 5, 5), 6u);
  CloseGraph();
  ASSERT_EQ(Open("PAL256"), grOk);
  EXPECT_EQ(ImageSize(0, 0, 319, 59), 4u + 320 * 60);
  EXPECT_EQ(ImageSize(0, 0, 639, 0), 644u);
}

// Fills a w x h area at (x, y) with a pattern of distinct pixel values.
void Pattern(int x0, int y0, int w, int h, bool hi) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned v = static_cast<unsigned>(x * 37 + y * 1031 + 5);
      if (hi) SetRGBPalette(kPixelColorSlot, (v >> 10) & 31, (v >> 5) & 31, v & 31);
      PutPixel(x0 + x, y0 + y, v);
    }
  }
}

TEST_F(Graph, ImageRoundTripsForEachOperation) {
  struct Model {
    const char* driver;
    bool hi;
    unsigned mask;
  } models[] = {{"HICOL32", true, 0xFFFF}, {"PAL256", false, 0xFF}};
  for (const Model& m : models) {
    SCOPED_TRACE(m.driver);
    ASSERT_EQ(Open(m.driver), grOk);
    Pattern(0, 0, 7, 3, m.hi);
    std::vector<std::uint8_t> block(ImageSize(0, 0, 6, 2));
    GetImage(0, 0, 6, 2, block.data());
    EXPECT_EQ(block[0], 6);
    EXPECT_EQ(block[2], 2);
    auto src = [&](int x, int y) { return m.hi ? WordAt(x, y) : static_cast<std::uint16_t>(GetPixel(x, y)); };
    struct Op {
      int op;
      unsigned (*f)(unsigned dst, unsigned src);
    } ops[] = {
        {NormalPut, [](unsigned, unsigned s) { return s; }},   {XORPut, [](unsigned d, unsigned s) { return d ^ s; }},
        {OrPut, [](unsigned d, unsigned s) { return d | s; }}, {AndPut, [](unsigned d, unsigned s) { return d & s; }},
        {NotPut, [](unsigned, unsigned s) { return ~s; }},
    };
    for (const Op& op : ops) {
      SCOPED_TRACE(op.op);
      // Destination: a background of known values at (100, 100).
      const unsigned background = m.hi ? 0x5A5A : 0xA5;
      if (m.hi) {
        SetRGBPalette(kFillColorSlot, (background >> 10) & 31, (background >> 5) & 31, background & 31);
      }
      SetFillStyle(SolidFill, background);
      Bar(100, 100, 106, 102);
      const unsigned dst = m.hi ? WordAt(100, 100) : GetPixel(100, 100);
      PutImage(100, 100, block.data(), op.op);
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x) {
          const unsigned want = op.f(dst, src(x, y)) & m.mask;
          ASSERT_EQ(src(100 + x, 100 + y), want) << "at " << x << "," << y;
        }
      }
      EXPECT_EQ(src(107, 100), 0);
    }
    CloseGraph();
  }
}

TEST_F(Graph, ImagesClipAtEveryEdge) {
  ASSERT_EQ(Open("HICOL32"), grOk);
  AllSlots(0x7FFF);
  // A 4 x 4 white block.
  Bar(0, 0, 3, 3);
  std::vector<std::uint8_t> block(ImageSize(0, 0, 3, 3));
  GetImage(0, 0, 3, 3, block.data());
  ClearDevice();
  PutImage(637, 477, block.data(), NormalPut);  // past the right and bottom edges
  PutImage(-2, -1, block.data(), NormalPut);    // past the left and top edges
  EXPECT_EQ(WordAt(639, 479), 0x7FFF);
  EXPECT_EQ(WordAt(637, 477), 0x7FFF);
  EXPECT_EQ(WordAt(0, 0), 0x7FFF);
  EXPECT_EQ(WordAt(1, 2), 0x7FFF);
  EXPECT_EQ(WordAt(2, 0), 0);
  EXPECT_EQ(WordAt(0, 3), 0);
  // Rows 480 and 481 are dropped; nothing wraps to the next row or to the top.
  PutImage(100, 478, block.data(), NormalPut);
  EXPECT_EQ(WordAt(100, 479), 0x7FFF);
  EXPECT_EQ(WordAt(100, 0), 0);
  // Reads off the screen give black pixels in the block.
  GetImage(638, 478, 641, 481, block.data());
  EXPECT_EQ(block[4 + 2 * 1] | (block[5 + 2 * 1] << 8), 0x7FFF);  // (639, 478)
  EXPECT_EQ(block[4 + 2 * 2] | (block[5 + 2 * 2] << 8), 0);       // (640, 478)
  EXPECT_EQ(block[4 + 2 * 8] | (block[5 + 2 * 8] << 8), 0);       // (638, 480)
}

TEST_F(Graph, PutImageObeysTheHeaderAsWritten) {
  ASSERT_EQ(Open("HICOL32"), grOk);
  // A row block whose header was patched: width field 2 * 2 + 1 (six pixels), height field 0.
  std::vector<std::uint8_t> row = {5, 0, 0, 0};
  for (std::uint16_t v : {1, 2, 3, 4, 5, 6, 7, 8}) {
    row.push_back(static_cast<std::uint8_t>(v));
    row.push_back(0);
  }
  PutImage(10, 20, row.data(), NormalPut);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(WordAt(10 + x, 20), x + 1);
  EXPECT_EQ(WordAt(16, 20), 0);
  EXPECT_EQ(WordAt(10, 21), 0);
}

TEST_F(Graph, DefaultFontMetricsAndGlyphs) {
  ASSERT_EQ(OpenVga(), grOk);
  for (unsigned size : {0u, 1u, 2u, 3u, 8u}) {
    SCOPED_TRACE(size);
    SetTextStyle(DefaultFont, HorizDir, size);
    const int n = size == 0 ? 1 : static_cast<int>(size);
    EXPECT_EQ(TextWidth("ABCDE"), 8 * n * 5);
    EXPECT_EQ(TextHeight("ABCDE"), 8 * n);
  }
  // Glyphs 24 and 25 are the arrows: an up arrow's tip is its top middle.
  SetTextStyle(DefaultFont, HorizDir, 2);
  SetColor(15);
  OutTextXY(100, 100, std::string(1, '\x18'));
  int lit = 0;
  for (int y = 100; y < 116; ++y) {
    for (int x = 100; x < 116; ++x) lit += GetPixel(x, y) == 15;
  }
  EXPECT_GT(lit, 20);
  EXPECT_EQ(GetPixel(99, 100), 0u);
  EXPECT_EQ(GetPixel(116, 108), 0u);
}

TEST_F(Graph, StrokedFontMetricsPerSize) {
  ASSERT_EQ(OpenVga(), grOk);
  // TextHeight per size 1..8 (the layout of the composition lines relies on these).
  struct Case {
    int font;
    int heights[8];
  } cases[] = {
      {TriplexFont, {18, 20, 23, 31, 41, 51, 62, 77}},
      {SmallFont, {5, 6, 6, 9, 12, 15, 18, 22}},
      {ScriptFont, {19, 22, 24, 33, 44, 55, 66, 82}},
      {BoldFont, {19, 22, 24, 33, 44, 55, 66, 82}},
  };
  for (const Case& c : cases) {
    for (unsigned size = 1; size <= 8; ++size) {
      SCOPED_TRACE("font " + std::to_string(c.font) + " size " + std::to_string(size));
      SetTextStyle(c.font, HorizDir, size);
      EXPECT_EQ(TextHeight("W"), c.heights[size - 1]);
      const int one = TextWidth("W");
      EXPECT_GT(one, 0);
      EXPECT_GE(TextWidth("WW"), 2 * one - 1);
      EXPECT_LE(TextWidth("WW"), 2 * one + 1);
    }
  }
  // Drawn text stays in its box: from y to below the baseline, from x to x + TextWidth.
  SetTextStyle(TriplexFont, HorizDir, 4);
  SetColor(15);
  OutTextXY(50, 50, "Hg");
  const int w = TextWidth("Hg"), h = TextHeight("Hg");
  int lit = 0, outside = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (GetPixel(x, y) != 15) continue;
      ++lit;
      if (x < 50 || x > 50 + w || y < 50 || y > 50 + h + h / 2) ++outside;
    }
  }
  EXPECT_GT(lit, 50);
  EXPECT_EQ(outside, 0);
}

TEST_F(Graph, MissingOrBrokenFontFallsBackToTheDefaultFont) {
  std::filesystem::remove(folder_ / "SCRI.CHR");
  folder_.WriteFile("BOLD.CHR", "PK\x08\x08 broken\x1A");
  ASSERT_EQ(OpenVga(), grOk);
  SetTextStyle(ScriptFont, HorizDir, 2);
  EXPECT_EQ(GraphResult(), grFontNotFound);
  EXPECT_EQ(TextHeight("A"), 16);
  EXPECT_EQ(TextWidth("AB"), 32);
  SetTextStyle(BoldFont, HorizDir, 3);
  EXPECT_EQ(GraphResult(), grInvalidFont);
  EXPECT_EQ(TextHeight("A"), 24);
}

// A character without an end mark ends where the next character's strokes start: "A" here
// draws its own line only, not "B"'s that follows it in the data.
TEST_F(Graph, AStrokedCharacterWithoutAnEndMarkStopsAtTheNextCharacter) {
  std::string font = std::string("PK\x08\x08X\x1A", 6);
  font += std::string("\x80\x00", 2);  // the font header at 128
  font.resize(128, '\0');
  // '+', 2 characters from "A", the strokes 22 bytes after the header, capital line 40.
  font += std::string("+\x02\x00\x00\x41\x16\x00\x00\x28\x00\x00", 11);
  font.resize(128 + 16, '\0');
  font += std::string("\x00\x00\x04\x00", 4);          // stroke offsets 0 and 4
  font += std::string("\x18\x18", 2);                  // widths
  font += std::string("\x80\x00\x94\x80", 4);          // A: move (0, 0), draw (20, 0), no end mark
  font += std::string("\x80\x1E\x94\x9E\x00\x00", 6);  // B: move (0, 30), draw (20, 30), end
  folder_.WriteFile("TRIP.CHR", font);
  ASSERT_EQ(OpenVga(), grOk);
  SetTextStyle(TriplexFont, HorizDir, 4);
  SetColor(15);
  OutTextXY(10, 100, "A");
  int baseline = 0, beyond = 0;
  for (int x = 0; x < 60; ++x) {
    baseline += GetPixel(x, 140) == 15;
    for (int y = 100; y < 135; ++y) beyond += GetPixel(x, y) == 15;
  }
  EXPECT_GE(baseline, 20);
  EXPECT_EQ(beyond, 0);
}

TEST_F(Graph, DacChangeRecoloursAPaletteSnapshot) {
  ASSERT_EQ(Open("PAL256"), grOk);
  PutPixel(0, 0, 17);
  PutPixel(1, 0, 200);
  SetDacRegister(17, 63, 0, 0);
  EXPECT_EQ(CaptureFrame().rgb[0], 0xFF0000u);
  // Through the ports: write index, then red, green, blue.
  OutPort(0x3C8, 17);
  OutPort(0x3C9, 0);
  OutPort(0x3C9, 63);
  OutPort(0x3C9, 32);
  Frame f = CaptureFrame();
  EXPECT_EQ(f.rgb[0], 0x00FF82u);
  // And read back through 3C7h/3C9h.
  OutPort(0x3C7, 17);
  EXPECT_EQ(InPort(0x3C9), 0);
  EXPECT_EQ(InPort(0x3C9), 63);
  EXPECT_EQ(InPort(0x3C9), 32);
  // A BIOS block load recolours as well; the DAC keeps 6 bits.
  const std::uint8_t grey[6] = {0x7F, 0x7F, 0x7F, 10, 10, 10};
  LoadDacBlock(199, 2, grey);
  EXPECT_EQ(CaptureFrame().rgb[1], 0x282828u);
  std::uint8_t r, g, b;
  GetDacRegister(199, r, g, b);
  EXPECT_EQ(r, 63);
}

TEST_F(Graph, StandardPaletteAtReset) {
  struct Case {
    int index;
    std::uint8_t r, g, b;
  } cases[] = {{0, 0, 0, 0},     {6, 42, 21, 0}, {15, 63, 63, 63}, {16, 0, 0, 0},
               {31, 63, 63, 63}, {32, 0, 0, 63}, {40, 63, 0, 0},   {255, 0, 0, 0}};
  for (const Case& c : cases) {
    std::uint8_t r, g, b;
    GetDacRegister(c.index, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{c.r, c.g, c.b})) << "register " << c.index;
  }
}

TEST_F(Graph, HiColourSnapshotExpandsComponents) {
  ASSERT_EQ(Open("HICOL32"), grOk);
  SetRGBPalette(kPixelColorSlot, 31, 0, 16);
  PutPixel(0, 0, 0);
  Frame f = CaptureFrame();
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 480);
  EXPECT_EQ(f.rgb[0], 0xFF0084u);
  EXPECT_EQ(f.rgb[1], 0u);
}

TEST_F(Graph, TeletypeWritesOnTheGraphicsScreen) {
  ASSERT_EQ(OpenVga(), grOk);
  SetCursorPosition(2, 1);
  BiosTeletype('A');
  int lit = 0;
  for (int y = 8; y < 16; ++y) {
    for (int x = 16; x < 24; ++x) lit += GetPixel(x, y) != 0;
  }
  EXPECT_GT(lit, 5);
  EXPECT_EQ(CursorColumn(), 3);
}

void DrawWithoutGraphics() { Bar(0, 0, 10, 10); }

TEST(GraphNotInitialised, FirstDrawingCallEndsTheProgram) {
  testsupport::TempStationFolder folder;
  Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  testing::internal::CaptureStderr();
  const int code = RunProgramWith(o, ProgramInfo{"TEST.EXE"}, DrawWithoutGraphics);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("BGI Error: Graphics not initialized (use InitGraph)"), std::string::npos);
}

}  // namespace
}  // namespace pc
