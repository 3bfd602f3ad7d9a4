// Viewfiles and the transmit catalogue: the bytes of a generated viewfile, "S", "A" and "Q" of
// the generator, pages of 100 and 200 thumbnails with PgUp/PgDn, Enter, F10 and Esc, and
// viewfiles of the wrong length.
#include "station/transmit/catalog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "pc/graph.h"
#include "station/core/buffers.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/core/services.h"
#include "station/pictures/chooser.h"
#include "station/pictures/chooserstate.h"
#include "station/transmit/compose.h"
#include "tests/station/transmit/transmit_support.h"
#include "tests/support/png_image.h"

namespace station {
namespace {

namespace fs = std::filesystem;

std::string Name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "C%03d.STX", i);
  return name;
}

std::uint16_t Word(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                               << 8);
}

// A viewfile of one colour word.
std::string Viewfile(std::uint16_t word, std::size_t length = 4244, std::uint16_t w1 = 52, std::uint16_t h1 = 39) {
  std::string bytes;
  for (std::uint16_t v : {w1, h1}) bytes += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  while (bytes.size() + 2 <= length) bytes += {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
  bytes.resize(length, '\0');
  return bytes;
}

class CatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transmit::PrepareFolder(folder_);
    fs::create_directory(folder_ / "TEXT");
    fs::create_directory(folder_ / "VIEW");
  }
  // Runs body in mode 27 with the compositions listed as FileNameList 1..count.
  int Run(int count, const std::string& keys, const std::function<void()>& body) {
    return transmit::RunInMachine(folder_, keys, [&] {
      transmit::StartGraphics();
      ModeNumber = 27;
      Settings.ViewfileFolder = "VIEW\\";
      ClearFileNameList();
      for (int i = 1; i <= count; ++i) FileNameList[i] = Name(i);
      FileNameCount = static_cast<std::uint16_t>(count);
      body();
    });
  }
  // count compositions, each with a viewfile of colour word i (or none).
  void Compositions(int count, bool viewfiles) const {
    for (int i = 1; i <= count; ++i) {
      folder_.WriteFile("TEXT/" + Name(i), "2;255;256;0;0;NUMBER " + std::to_string(i) + "\r\n");
      if (viewfiles) {
        std::string view = Name(i);
        view.back() = '!';
        folder_.WriteFile("VIEW/" + view, Viewfile(static_cast<std::uint16_t>(i)));
      }
    }
  }
  testsupport::TempStationFolder folder_;
};

// The colour number of the quarter-screen stripes below at (x, y).
std::uint16_t StripeAt(int x, int y) {
  if (y > 239 || x > 319) return 0;
  if (x < 100) return 5;
  if (x < 200) return 41;
  return y < 120 ? 210 : 252;
}

TEST_F(CatalogTest, AViewfileHoldsEverySixthPixelOfTheQuarterScreen) {
  folder_.WriteFile("TEXT/TEST.STX",
                    "5;0;0;99;239;@B\r\n41;100;0;199;239;@B\r\n210;200;0;319;119;@B\r\n"
                    "252;200;120;319;239;@B\r\n");
  ASSERT_EQ(Run(0, "key S",
                [] {
                  FileNameList[1] = "TEST.STX";
                  FileNameCount = 1;
                  GenerateViewfiles(1);
                  EXPECT_EQ(LastKey.code, 59);  // F1 pending: the chooser opens again
                }),
            0);
  const std::string bytes = folder_.ReadFile("VIEW/TEST.ST!");
  ASSERT_EQ(bytes.size(), 4244u);
  EXPECT_EQ(Word(bytes, 0), 52);
  EXPECT_EQ(Word(bytes, 2), 39);
  int wrong = 0;
  for (int l = 1; l <= 40; ++l) {
    for (int k = 1; k <= 53; ++k) {
      const std::uint16_t expected = ColorNumberToRgb15(StripeAt(6 * k, 6 * l));
      if (Word(bytes, 4 + 2 * ((l - 1) * 53 + (k - 1))) != expected) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(CatalogTest, GeneratorAnswers) {
  Compositions(5, false);
  // "A" on the third entry: entries 3 to the end; Enter and other keys are ignored first.
  ASSERT_EQ(Run(5, "key Enter; key x; key a", [] { GenerateViewfiles(3); }), 0);
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(fs::exists(folder_ / "VIEW" / ("C00" + std::to_string(i) + ".ST!")), i >= 3) << i;
  // "Q" and Esc quit with F1 pending and ChooserResult 9.
  for (const char* key : {"key Q", "key Esc"}) {
    ASSERT_EQ(Run(5, key,
                  [] {
                    GenerateViewfiles(1);
                    EXPECT_EQ(ChooserResult, 9);
                    EXPECT_EQ(AbortFlag, 1);
                    EXPECT_EQ(LastKey.code, 59);
                    EXPECT_TRUE(ChosenFileName.empty());
                  }),
              0);
  }
  EXPECT_FALSE(fs::exists(folder_ / "VIEW" / "C001.ST!"));
  // A listed composition that is missing ends the generation without a word.
  fs::remove(folder_ / "TEXT" / "C002.STX");
  ASSERT_EQ(Run(5, "key A", [] { GenerateViewfiles(1); }), 0);
  EXPECT_TRUE(fs::exists(folder_ / "VIEW" / "C001.ST!"));
  EXPECT_FALSE(fs::exists(folder_ / "VIEW" / "C002.ST!"));
}

struct Page {
  std::uint16_t cells[kCatalogCells];
  std::uint16_t top;
  std::uint8_t result;
  KeyRecord key;
  std::string chosen;
  std::string tx1;
  std::uint16_t first_cell_word;
};

Page Catalog() {
  ShowTransmitCatalog();
  Page p{};
  std::copy(CatalogCellTable, CatalogCellTable + kCatalogCells, p.cells);
  p.top = CatalogTop;
  p.result = ChooserResult;
  p.key = LastKey;
  p.chosen = ChosenFileName;
  p.tx1 = TxText[1];
  p.first_cell_word = transmit::PixelWord(20, 20);
  return p;
}

TEST_F(CatalogTest, OneHundredThumbnailsOnOnePage) {
  Compositions(100, true);
  Page p{};
  // PgDn during navigation needs 144 viewfiles; Enter sends the framed composition.
  ASSERT_EQ(Run(100, "wait 5 key PgDn; key Right; key Down; key Enter", [&] { p = Catalog(); }), 0);
  EXPECT_EQ(p.cells[0], 1);
  EXPECT_EQ(p.cells[99], 100);
  EXPECT_EQ(p.cells[100], 0);
  EXPECT_EQ(p.top, 0);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.key.character, 0);
  EXPECT_EQ(p.key.code, 67);  // F9: the section renders and transmits
  EXPECT_EQ(p.chosen, Name(14));
  EXPECT_EQ(p.first_cell_word, 1);

  // F10: the composition is already in TxText for the editor.
  ASSERT_EQ(Run(100, "wait 5 key Right; key F10", [&] { p = Catalog(); }), 0);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.key.code, 68);
  EXPECT_EQ(p.chosen, Name(2));
  EXPECT_EQ(p.tx1, "2;255;256;0;0;NUMBER 2");

  // Enter on a cell without a thumbnail names entry 0, which is no composition: the page is
  // built again and the catalogue waits; Esc then quits with F1 pending.
  ASSERT_EQ(Run(100, "wait 5 key End; key Up; key Left; key Enter; wait 5 key Esc",
                [&] {
                  CatalogCursor = {11, 11, 11, 11};
                  p = Catalog();
                }),
            0);
  EXPECT_EQ(p.result, 9);
  EXPECT_EQ(p.key.code, 59);
  EXPECT_TRUE(p.chosen.empty());

  // Esc while the thumbnails load stops the loading.
  ASSERT_EQ(Run(100, "key Esc; wait 5 key q", [&] { p = Catalog(); }), 0);
  EXPECT_EQ(p.cells[99], 0);
}

TEST_F(CatalogTest, TwoHundredThumbnailsPageBy72) {
  Compositions(200, true);
  struct Case {
    const char* keys;
    std::uint16_t top;
    std::uint16_t first, last;  // list indexes of cell 0 and of the last filled cell
    int filled;
  } cases[] = {
      {"wait 5 key Enter", 0, 1, 144, 144},
      {"wait 5 key PgDn; wait 5 key Enter", 72, 72, 200, 129},
      {"wait 5 key PgDn; wait 5 key PgDn; wait 5 key PgDn; wait 5 key Enter", 144, 144, 200, 57},
      {"wait 5 key PgDn; wait 5 key PgUp; wait 5 key PgUp; wait 5 key Enter", 0, 1, 144, 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Page p{};
    ASSERT_EQ(Run(200, c.keys, [&] { p = Catalog(); }), 0);
    EXPECT_EQ(p.top, c.top);
    EXPECT_EQ(p.cells[0], c.first);
    EXPECT_EQ(p.cells[c.filled - 1], c.last);
    if (c.filled < kCatalogCells) {
      EXPECT_EQ(p.cells[c.filled], 0);
    }
    EXPECT_EQ(p.chosen, Name(c.first));
  }
}

TEST_F(CatalogTest, ViewfilesOfTheWrongLengthOrSizeShowOnlyWhatTheyHold) {
  Compositions(4, false);
  folder_.WriteFile("VIEW/C001.ST!", Viewfile(0x1234, 10));
  folder_.WriteFile("VIEW/C002.ST!", Viewfile(0x2345, 9000));
  folder_.WriteFile("VIEW/C003.ST!", Viewfile(0x3456, 4244, 4999, 4999));
  folder_.WriteFile("VIEW/C004.ST!", "");
  Page p{};
  std::uint16_t words[4] = {};
  ASSERT_EQ(Run(4, "wait 5 key q",
                [&] {
                  p = Catalog();
                  for (int i = 0; i < 4; ++i) words[i] = transmit::PixelWord(53 * i + 20, 20);
                }),
            0);
  EXPECT_EQ(p.cells[3], 4);
  EXPECT_EQ(words[0], 0);  // beyond the three pixels of the file: black
  EXPECT_EQ(words[1], 0x2345);
  EXPECT_EQ(words[2], 0x3456);
  EXPECT_EQ(words[3], 0);
}

// While the thumbnails load, "PLEASE" and " WAIT" stand in white in the bottom-right cell; the
// box is cleared when the page holds fewer than 144 thumbnails.
TEST_F(CatalogTest, PleaseWaitWhileTheThumbnailsLoad) {
  Compositions(100, true);
  const std::string loading = (folder_ / "loading.png").string(), loaded = (folder_ / "loaded.png").string();
  ASSERT_EQ(Run(100, "at 0.001 snap " + loading + "; wait 5 snap " + loaded + "; key q", [] { Catalog(); }), 0);
  // White pixels of the cell's rows y0..y1: "PLEASE" at 450..457, " WAIT" at 460..467.
  const auto white = [](const std::string& png, int y0, int y1) {
    const testsupport::RgbImage image = testsupport::ReadPng(png);
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
      for (int x = 587; x < 640; ++x)
        n += image.at(x, y)[0] > 200 && image.at(x, y)[1] > 200 && image.at(x, y)[2] > 200;
    }
    return n;
  };
  EXPECT_GT(white(loading, 450, 457), 30);
  EXPECT_GT(white(loading, 460, 467), 20);
  EXPECT_EQ(white(loaded, 440, 479), 0);
}

// With fewer than 144 viewfiles PgDn while the thumbnails load moves on by 72 (from 72
// viewfiles on), and PgUp in navigation takes the catalogue back; a page that would begin
// beyond the list is not offered.
TEST_F(CatalogTest, PagesReachedWhileLoadingCanBeLeftAgain) {
  Compositions(100, true);
  struct Case {
    const char* keys;
    std::uint16_t top, first;
  } cases[] = {
      {"key PgDn; wait 5 key Enter", 72, 72},
      {"key PgDn; wait 5 key PgUp; wait 5 key Enter", 0, 1},
      {"key PgDn; key PgDn; wait 5 key PgDn; wait 5 key Enter", 72, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Page p{};
    ASSERT_EQ(Run(100, c.keys, [&] { p = Catalog(); }), 0);
    EXPECT_EQ(p.top, c.top);
    EXPECT_EQ(p.cells[0], c.first);
    EXPECT_EQ(p.chosen, Name(c.first));
    EXPECT_EQ(p.key.code, 67);
  }
}

// A page kept from an earlier visit with a longer list gives way to the first page of a short one.
TEST_F(CatalogTest, APageBeyondAShorterListOpensOnTheFirst) {
  Compositions(3, true);
  Page p{};
  ASSERT_EQ(Run(3, "wait 5 key Right; key Enter",
                [&] {
                  CatalogTop = 144;
                  p = Catalog();
                }),
            0);
  EXPECT_EQ(p.top, 0);
  EXPECT_EQ(p.cells[2], 3);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.chosen, Name(2));
}

// Without a thumbnail to frame (no viewfile at all, or Esc before the first was loaded) the
// catalogue leaves F1 pending and nothing chosen, so the chooser opens again; the list-only
// chooser of Alt-F10 gives way to the chooser of compositions.
TEST_F(CatalogTest, WithoutAThumbnailTheChooserOpensAgain) {
  Compositions(2, false);
  struct Case {
    const char* keys;
    bool viewfiles;
    std::uint8_t context;
  } cases[] = {{"", false, 1}, {"", false, 255}, {"key Esc; wait 5 key Enter", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    if (c.viewfiles) Compositions(2, true);
    Page p{};
    std::uint8_t context = 0;
    ASSERT_EQ(Run(2, c.keys,
                  [&] {
                    ListContext = c.context;
                    p = Catalog();
                    context = ListContext;
                  }),
              0);
    EXPECT_EQ(p.cells[0], 0);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.key.character, 0);
    EXPECT_EQ(p.key.code, 59);
    EXPECT_TRUE(p.chosen.empty());
    EXPECT_EQ(context, 1);
  }
}

// Alt-P saves the catalogue's screen as a picture; the compositions stay listed, so the framed
// one is sent afterwards.
TEST_F(CatalogTest, AltPSavesTheScreenAndTheCatalogueStillSends) {
  Compositions(3, true);
  Page p{};
  ASSERT_EQ(Run(3, "wait 5 key Alt-P; type \"CAT\\r\"; wait 5 key Right; key Enter",
                [&] {
                  DisplayLayout = 1;  // as the receive screens leave it: the save writes every row
                  p = Catalog();
                }),
            0);
  int saved = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder_.path())) saved += e.path().filename() == "CAT00.BMP";
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.key.code, 67);
  EXPECT_EQ(p.chosen, Name(2));
}

// The generator draws the placeholders "CALL-1" .. "CALL-5" of an "@C" line one under the other
// from the top: in size 2 at rows 0, 25, .. 100, none after the fifth.
TEST_F(CatalogTest, TheGeneratorDrawsFiveCallPlaceholdersFromTheTop) {
  folder_.WriteFile("TEXT/CALLS.STX", "2;255;256;0;0;@C\r\n");
  int first = -1, last = -1;
  ASSERT_EQ(Run(0, "key S",
                [&] {
                  FileNameList[1] = "CALLS.STX";
                  FileNameCount = 1;
                  GenerateViewfiles(1);
                  for (int y = 0; y < 240; ++y) {
                    for (int x = 0; x < 320; ++x) {
                      if (transmit::PixelWord(x, y) != ColorNumberToRgb15(255)) continue;
                      if (first < 0) first = y;
                      last = y;
                    }
                  }
                }),
            0);
  EXPECT_GE(first, 0);
  EXPECT_LT(first, 4);
  EXPECT_GE(last, 100);
  EXPECT_LE(last, 115);
}

// A folder of 300 compositions: the chooser lists 288, "A" makes their viewfiles, and the
// catalogue, opened from the list-only chooser, shows the first 144.
TEST_F(CatalogTest, ThreeHundredCompositions) {
  for (int i = 1; i <= 300; ++i) folder_.WriteFile("TEXT/" + Name(i), std::to_string(i % 250) + ";0;0;319;239;@B\r\n");
  Page p{};
  ASSERT_EQ(Run(0, "key Alt-G; key A; at 200 key Enter",
                [&] {
                  ListContext = 1;
                  FileMask = "*.STX";
                  FileChooser("", "");
                  ASSERT_EQ(LastKey.character, 'G');
                  EXPECT_EQ(FileNameCount, 288);
                  GenerateViewfiles(1);
                  ListContext = 255;  // list only, as for Alt-F10: "V" at once
                  FileChooser("", "");
                  ASSERT_EQ(LastKey.character, 'V');
                  GraphicsOn(GraphDriver, GraphMode);
                  p = Catalog();
                }),
            0);
  int viewfiles = 0;
  for (const auto& e : fs::directory_iterator(folder_ / "VIEW")) viewfiles += e.path().extension() == ".ST!";
  EXPECT_EQ(viewfiles, 288);
  EXPECT_EQ(p.cells[143], 144);
  EXPECT_EQ(p.chosen, Name(1));
}

}  // namespace
}  // namespace station
