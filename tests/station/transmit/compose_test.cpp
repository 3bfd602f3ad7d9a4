#include "station/transmit/compose.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/graph.h"
#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "common/colors/colors.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/pictures/bmpread.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/gif.h"
#include "station/pictures/lastsaved.h"
#include "station/pictures/viewer.h"
#include "station/screen/tools.h"
#include "tests/station/transmit/transmit_support.h"

namespace station {
namespace {

constexpr std::uint16_t kGround = 0x4210;  // the screen's colour before drawing

TEST(ParseNumberField, ReadsSignedWrappedNumbersAndZeroForAnythingElse) {
  struct Case {
    const char* text;
    std::int16_t value;
    std::size_t pos;  // after the field
  } cases[] = {
      {"12;x", 12, 3},       {"  12;", 12, 5}, {"+7;", 7, 3}, {"-5;", -5, 3}, {"$1F;", 31, 4},
      {"12 ;", 0, 4},        {";", 0, 1},      {"1a;", 0, 3}, {"-;", 0, 2},   {"70000;", 4464, 6},
      {"40000;", -25536, 6}, {"12", 0, 0},     {"", 0, 0},    {"3;4;", 3, 2},
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(ParseNumberField(c.text, pos), c.value) << '"' << c.text << '"';
    EXPECT_EQ(pos, c.pos) << '"' << c.text << '"';
  }
}

class ComposeTest : public ::testing::Test {
 protected:
  void SetUp() override { transmit::PrepareFolder(folder_); }
  // Runs body on the graphics screen, the station's composition state as at start-up.
  void Run(const std::function<void()>& body, const std::string& keys = "") {
    const int code = transmit::RunInMachine(folder_, keys, [&] {
      transmit::StartGraphics();
      body();
    });
    ASSERT_EQ(code, 0);
  }
  testsupport::TempStationFolder folder_;
};

void Text(int font, unsigned size, std::uint16_t colour_number, int x, int y, const char* text) {
  pc::SetTextStyle(font, pc::HorizDir, size);
  pc::SetColor(DrawColor(ColorNumberToRgb15(colour_number)));
  pc::OutTextXY(x, y, text);
}

void Fill(std::uint16_t colour_number, int x1, int y1, int x2, int y2) {
  pc::SetFillStyle(pc::SolidFill, FillColor(ColorNumberToRgb15(colour_number)));
  pc::Bar(x1, y1, x2, y2);
}

// Compositions drawn over a filled screen against the same drawing done by hand.
TEST_F(ComposeTest, CompositionLinesDrawWhereTheirFieldsSay) {
  struct Case {
    const char* name;
    std::uint16_t mode;
    std::vector<std::string> lines;
    std::function<void()> reference;
  } cases[] = {
      {"automatic flow",
       1,
       {"2;255;256;0;0;HELLO", "2;255;256;0;0;WORLD"},
       [] {
         Text(pc::DefaultFont, 2, 255, 10, 10, "HELLO");
         Text(pc::DefaultFont, 2, 255, 10, 35, "WORLD");
       }},
      {"explicit position then the same Y",
       1,
       {"3;255;256;100;50;A", "3;255;256;100;50;B", "1;255;256;0;0;C"},
       [] {
         Text(pc::DefaultFont, 3, 255, 100, 50, "A");
         Text(pc::DefaultFont, 3, 255, 100, 83, "B");
         Text(pc::DefaultFont, 1, 255, 10, 116, "C");
       }},
      {"texts holding # or @, too large font codes",
       1,
       {"2;255;0;0;0;TEXT #1", "40;255;256;0;0;ABC", "1;255;256;0;0;", "1;255;256;0;0;A@Z;C"},
       [] {}},
      {"background bar only up to 15 in black-and-white modes",
       1,
       {"2;255;20;0;0;ABC", "2;3;15;0;0;ABC"},
       [] {
         Fill(15, 6, 33, 10 + 48 + 4, 35 + 16 + 4);
         Text(pc::DefaultFont, 2, 3, 10, 35, "ABC");
         Text(pc::DefaultFont, 2, 255, 10, 10, "ABC");
       }},
      {"background bar up to 255 in colour modes",
       20,
       {"2;255;20;0;0;ABC", "2;255;256;0;0;XY"},
       [] {
         Fill(20, 6, 6, 10 + 48 + 4, 10 + 16 + 4);
         Text(pc::DefaultFont, 2, 255, 10, 10, "ABC");
         Text(pc::DefaultFont, 2, 255, 10, 35, "XY");
       }},
      {"missing fields read 0, a malformed one too",
       1,
       {"2;255;HI", "1;255;256;$;0;LO;W"},
       [] {
         Fill(0, 6, 8, 10 + 32 + 4, 10 + 16 + 4);
         Text(pc::DefaultFont, 2, 255, 10, 10, "HI");
         Text(pc::DefaultFont, 1, 255, 10, 35, "LO;W");
       }},
      {"FontCode counts by its low byte, size 0 draws nothing",
       1,
       {"258;255;256;0;0;AB", "10;255;256;0;0;CD"},
       [] { Text(pc::DefaultFont, 2, 255, 10, 10, "AB"); }},
      {"bars",
       1,
       {"20;5;6;50;60;@B whatever", "250;-10;470;700;490;@B"},
       [] {
         Fill(20, 5, 6, 50, 60);
         Fill(250, -10, 470, 700, 490);
       }},
      {"contest number counts its position twice",
       1,
       {"2;255;256;100;100;@X", "2;255;256;0;0;@X"},
       [] {
         Text(pc::DefaultFont, 2, 255, 200, 200, "007");
         Text(pc::DefaultFont, 2, 255, 10, 125, "007");  // the cursor moved on from 100
       }},
      {"partner calls skip empty slots and calls with @",
       1,
       {"1;255;256;0;0;@C", "1;255;256;0;0;@CX"},
       [] {
         Text(pc::DefaultFont, 1, 255, 10, 10, "LA1AB");
         Text(pc::DefaultFont, 1, 255, 10, 27, "OZ9ZZ");
       }},
      {"partner calls at an explicit position",
       1,
       {"1;255;256;300;20;@C"},
       [] {
         Text(pc::DefaultFont, 1, 255, 600, 40, "LA1AB");
         Text(pc::DefaultFont, 1, 255, 600, 57, "OZ9ZZ");  // X holds for every call
       }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint16_t> drawn, expected;
    Run([&] {
      ModeNumber = c.mode;
      ContestNumber = 7;
      QsoPartnerCalls[1] = "LA1AB";
      QsoPartnerCalls[3] = "SM@X";
      QsoPartnerCalls[4] = "OZ9ZZ";
      transmit::FillScreen(kGround);
      for (std::size_t j = 0; j < c.lines.size(); ++j) TxText[j + 1] = c.lines[j];
      TransmitDone = 1;
      RenderStxFile("#");
      EXPECT_EQ(TransmitDone, 0) << c.name;
      EXPECT_EQ(PlacementCursorX, 10) << c.name;
      EXPECT_EQ(PlacementCursorY, 10) << c.name;
      EXPECT_EQ(TxText[1], c.lines[0]) << c.name << ": \"#\" keeps the composition";
      drawn = transmit::Capture(640, 480);
      transmit::FillScreen(kGround);
      c.reference();
      expected = transmit::Capture(640, 480);
    });
    std::size_t differ = 0;
    int first_x = -1, first_y = -1;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      if (drawn[i] != expected[i] && differ++ == 0) {
        first_x = static_cast<int>(i % 640);
        first_y = static_cast<int>(i / 640);
      }
    }
    EXPECT_EQ(differ, 0u) << c.name << ": first at (" << first_x << ", " << first_y << ")";
    bool any = false;
    for (std::uint16_t w : drawn) any = any || w != kGround;
    EXPECT_EQ(any, c.name != std::string("texts holding # or @, too large font codes")) << c.name;
  }
}

// The stroked fonts' offsets place the background bar around the glyphs.
TEST_F(ComposeTest, StrokedFontBackgroundsUseTheFontsOffsets) {
  struct Case {
    std::uint8_t code;
    int font;
    unsigned size;
    int top, bottom, advance;
  } cases[] = {{13, pc::TriplexFont, 3, 9, 3, 2}, {22, pc::ScriptFont, 2, 10, 6, 4}, {37, pc::BoldFont, 7, 33, 24, 16}};
  for (const Case& c : cases) {
    std::vector<std::uint16_t> drawn, expected;
    std::int16_t cursor_y = 0;
    Run([&] {
      ModeNumber = 20;
      transmit::FillScreen(kGround);
      PlacementCursorY = 30;
      DrawTextLine("Ag", 0, 0, c.code, 255, 3);
      cursor_y = PlacementCursorY;
      drawn = transmit::Capture(640, 480);
      transmit::FillScreen(kGround);
      pc::SetTextStyle(c.font, pc::HorizDir, c.size);
      const int w = pc::TextWidth("Ag"), h = pc::TextHeight("Ag");
      EXPECT_EQ(cursor_y, 30 + h + c.advance) << int(c.code);
      Fill(3, 6, 30 + c.top - 4, 10 + w + 4, 30 + c.bottom + h + 4);
      Text(c.font, c.size, 255, 10, 30, "Ag");
      expected = transmit::Capture(640, 480);
    });
    EXPECT_TRUE(drawn == expected) << int(c.code);
  }
}

TEST_F(ComposeTest, FilesGiveAtMost15LinesOf50Characters) {
  std::filesystem::create_directory(folder_ / "TEXT");
  std::string file;
  for (int j = 1; j <= 20; ++j) {
    file += j == 2 ? std::string(70, 'x') : "1;255;256;0;0;L" + std::to_string(j);
    file += "\r\n";
  }
  folder_.WriteFile("TEXT/LONG.STX", file);
  folder_.WriteFile("TEXT/SHORT.STX", "20;0;0;9;9;@B\r\n");
  std::vector<std::string> after_long, after_missing, after_short;
  std::vector<std::uint16_t> short_pixels;
  Run([&] {
    RenderStxFile("LONG.STX");
    after_long.assign(TxText + 1, TxText + 16);
    TxPictureName = "old";
    RenderStxFile("MISSING.STX");
    EXPECT_TRUE(TxPictureName.empty());
    after_missing.assign(TxText + 1, TxText + 16);
    transmit::FillScreen(kGround);
    RenderStxFile("SHORT.STX");
    after_short.assign(TxText + 1, TxText + 16);
    short_pixels = {transmit::PixelWord(9, 9), transmit::PixelWord(10, 10)};
  });
  ASSERT_EQ(after_long.size(), 15u);
  EXPECT_EQ(after_long[0], "1;255;256;0;0;L1");
  EXPECT_EQ(after_long[1], std::string(50, 'x'));
  EXPECT_EQ(after_long[2], "1;255;256;0;0;L3");
  EXPECT_EQ(after_long[14], "1;255;256;0;0;L15");
  EXPECT_EQ(after_missing, after_long);
  EXPECT_EQ(after_short[0], "20;0;0;9;9;@B");
  for (int j = 1; j < 15; ++j) EXPECT_EQ(after_short[j], "") << j;
  EXPECT_EQ(short_pixels[0], ColorNumberToRgb15(20));
  EXPECT_EQ(short_pixels[1], kGround);
}

TEST_F(ComposeTest, StarComposesTheCurrentPictureCutTo50) {
  std::vector<std::string> lines;
  Run([&] {
    TxText[3] = "old";
    CurrentPictureName = "C:\\PICS\\M1PIC.BMP";
    RenderStxFile("*");
    lines.push_back(TxText[1]);
    lines.push_back(TxText[3]);
    CurrentPictureName = "C:\\" + std::string(44, 'A') + ".BMP";
    RenderStxFile("*");
    lines.push_back(TxText[1]);
    lines.push_back(TxPictureName);
  });
  EXPECT_EQ(lines[0], "#0;0;0;C:\\PICS\\M1PIC.BMP");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], ("#0;0;0;C:\\" + std::string(44, 'A')).substr(0, 50));
  EXPECT_EQ(lines[3], "") << "a cut name is not found";
}

TEST_F(ComposeTest, SlideShowRenderingMovesEveryItemAndShowsPlaceholders) {
  std::filesystem::create_directory(folder_ / "SHOW");
  folder_.WriteFile("SHOW/A.STX",
                    "1;255;256;0;0;T1\r\n1;255;256;20;5;T2\r\n20;0;0;9;9;@B\r\n2;255;256;0;0;@X\r\n"
                    "1;255;256;50;50;@C\r\n");
  std::vector<std::uint16_t> drawn, expected;
  Run([&] {
    ViewerPath = "SHOW\\";
    QsoPartnerCalls[1] = "LA1AB";
    ContestNumber = 7;
    transmit::FillScreen(kGround);
    RenderStxFileAt(100, 40, "A.STX");
    EXPECT_EQ(PlacementCursorY, 10);
    drawn = transmit::Capture(640, 480);
    transmit::FillScreen(kGround);
    Text(pc::DefaultFont, 1, 255, 110, 50, "T1");
    Text(pc::DefaultFont, 1, 255, 130, 72, "T2");
    Fill(20, 100, 40, 109, 49);
    for (int i = 0; i < 6; ++i) {
      Text(pc::DefaultFont, 1, 255, 150, 90 + 17 * i, ("CALL-" + std::to_string(i + 1)).c_str());
    }
    expected = transmit::Capture(640, 480);
  });
  EXPECT_TRUE(drawn == expected);
}

}  // namespace
}  // namespace station

namespace station {
namespace {

// A 24-bit BMP of w x h pixels in a colour pattern.
std::string Bmp24(int w, int h) {
  const int row = (w * 3 + 3) / 4 * 4;
  const int size = 54 + row * h;
  std::string b(static_cast<std::size_t>(size), '\0');
  auto put16 = [&](int at, int v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
  };
  auto put32 = [&](int at, int v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16 & 0xFFFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  put16(26, 1);
  put16(28, 24);
  put32(34, row * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int at = 54 + y * row + x * 3;
      b[at] = static_cast<char>(40 + 20 * x);
      b[at + 1] = static_cast<char>(200 - 20 * y);
      b[at + 2] = static_cast<char>((x * y * 17) & 0xFF);
    }
  }
  return b;
}

class PictureItemTest : public ComposeTest {};

TEST_F(PictureItemTest, PictureLinesChooseTheReaderByExtensionAndMarker) {
  folder_.WriteFile("PIC.BMP", Bmp24(12, 9));
  // A GIF from ImageMagick without its graphic control block, which the reader does not expect.
  ASSERT_EQ(std::system(("convert -size 14x10 gradient:red-blue -strip " + (folder_ / "PIC.GIF").string()).c_str()), 0);
  std::string gif = folder_.ReadFile("PIC.GIF");
  if (const std::size_t at = gif.find("\x21\xF9\x04"); at != std::string::npos) gif.erase(at, 8);
  folder_.WriteFile("PIC.GIF", gif);
  folder_.WriteFile("VELDO.LSF", "X\r\nA.BMP\r\nB.BMP\r\nPIC.BMP\r\n");
  const std::string half = "\xAB", third = "\xAC";
  // A missing picture is named on the screen, without its size marker, as the GIF reader names
  // its own missing file; the rest of the composition is drawn.
  auto missing = [](const char* name) { return [name] { pc::Writeln(std::string(name) + " NOT FOUND"); }; };
  struct Case {
    const char* line;
    std::string picture_name;  // TxPictureName afterwards
    std::function<void()> reference;
    bool shows;  // something is drawn
  } cases[] = {
      {"#10;20;0;PIC.BMP", "PIC.BMP", [] { LoadPicture(10, 20, 0, "PIC.BMP", 255); }, true},
      {"#10;20;0;PIC.BMP!", "PIC.BMP!", [] { DrawBmpHalf(10, 20, 0, "PIC.BMP!"); }, true},
      {"#-3;4;2;PIC.BMP$", "PIC.BMP$", [] { DrawBmpThird(-3, 4, 2, "PIC.BMP$"); }, true},
      {"#0;0;1;*[3]!", "PIC.BMP" + half, [&] { DrawBmpHalf(0, 0, 1, "PIC.BMP" + half); }, true},
      {"#30;40;0;*$", "PIC.BMP" + third, [&] { DrawBmpThird(30, 40, 0, "PIC.BMP" + third); }, true},
      {"#7;8;0;*", "PIC.BMP", [] { LoadPicture(7, 8, 0, "PIC.BMP", 255); }, true},
      {"#5;6;0;PIC.GIF", "PIC.GIF", [] { DrawGifFile(5, 6, "PIC.GIF"); }, true},
      {"#0;0;0;pic.bmp", "pic.bmp", [] {}, false},
      {"#0;0;0;NONE.BMP", "", missing("NONE.BMP"), true},
      {"#0;0;0;NONE.BMP!", "", missing("NONE.BMP"), true},
      {"#0;0;1;*[1]!", "A.BMP" + half, missing("A.BMP"), true},
  };
  for (const Case& c : cases) {
    std::vector<std::uint16_t> drawn, expected, bar;
    std::string name;
    Run([&] {
      CurrentPictureName = "PIC.BMP";
      transmit::FillScreen(kGround);
      pc::GotoXY(1, 1);
      TxText[1] = c.line;
      TxText[2] = "0;200;200;220;220;@B";
      RenderStxFile("#");
      name = TxPictureName;
      drawn = transmit::Capture(100, 100);
      for (int k = 200; k <= 220; k += 10) bar.push_back(transmit::PixelWord(k, k));
      transmit::FillScreen(kGround);
      pc::GotoXY(1, 1);
      c.reference();
      expected = transmit::Capture(100, 100);
    });
    EXPECT_EQ(name, c.picture_name) << c.line;
    EXPECT_TRUE(drawn == expected) << c.line;
    bool any = false;
    for (std::uint16_t w : drawn) any = any || w != kGround;
    EXPECT_EQ(any, c.shows) << c.line;
    for (std::uint16_t w : bar) EXPECT_NE(w, kGround) << c.line << ": the line after it is drawn";
  }
}

TEST_F(ComposeTest, ASetAbortFlagStopsAfterTheFirstLineWithoutFinishing) {
  std::uint16_t pixel = 0;
  std::uint8_t done = 0;
  Run([&] {
    transmit::FillScreen(kGround);
    TxText[1] = "20;0;0;30;30;@B";
    TxText[2] = "20;40;40;60;60;@B";
    AbortFlag = 1;
    TransmitDone = 1;
    PlacementCursorY = 99;
    RenderStxFile("#");
    pixel = transmit::PixelWord(10, 10);
    done = TransmitDone;
  });
  EXPECT_EQ(pixel, kGround) << "the line after the abort check is not drawn";
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace station

namespace station {
namespace {

// The colour SSTV modes hand over to their transmit screen, which takes the waiting Esc; the
// other modes return to the section with the key still waiting.
TEST_F(ComposeTest, ColourSstvModesEnterTheirTransmitScreen) {
  struct Case {
    std::uint16_t mode;
    bool entered;
  } cases[] = {{15, false}, {20, false}, {27, true}, {33, true}, {1, false}};
  for (const Case& c : cases) {
    bool waiting = false;
    std::uint8_t done = 1;
    std::int16_t cursor_y = 0;
    Run(
        [&] {
          ModeNumber = c.mode;
          SetModeParameters(ModeNumber);
          TxText[1] = "2;255;256;0;0;HELLO";
          TransmitDone = 1;
          RenderStxFile("#");
          done = TransmitDone;
          cursor_y = PlacementCursorY;
          waiting = pc::KeyPressed();
        },
        "type \"\\e\"");
    EXPECT_EQ(waiting, !c.entered) << c.mode;
    EXPECT_EQ(done, 0) << c.mode;
    EXPECT_EQ(cursor_y, 10) << c.mode;
  }
}

}  // namespace
}  // namespace station
