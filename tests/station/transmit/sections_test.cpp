// The transmit sections' passes as a table: the mode, the key pending before the pass and the
// keys the chooser, the pages and the transmit screens get, against the key the pass leaves,
// the list context and whether the composition was drawn; and whole sections, which reset
// ZoomMark on leaving.
#include "station/transmit/sections.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pc/video.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/pictures/chooserstate.h"
#include "station/screen/tools.h"
#include "station/transmit/catalog.h"
#include "station/transmit/compose.h"
#include "tests/station/transmit/transmit_support.h"
#include "tests/support/screen_rows.h"

namespace station {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kF1 = 59, kF9 = 67, kF10 = 68;

struct Pass {
  KeyRecord key;
  std::uint8_t list_context = 0;
  bool graphics = false;
  std::string tx1;
};

enum class Section { kFax, kSstv };

struct Case {
  const char* what;
  Section section;
  std::uint16_t mode;
  std::uint8_t list_context;
  KeyRecord pending;
  const char* keys;
  // after the pass
  std::uint8_t character;
  std::uint8_t code;
  std::uint8_t list_context_after;
  bool drawn;  // the graphics screen is on (the composition was drawn)
};

KeyRecord Ext(std::uint8_t code) { return KeyRecord{0, code, 1, 0}; }
KeyRecord Char(std::uint8_t c) { return KeyRecord{c, 0, 0, 0}; }

class SectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transmit::PrepareFolder(folder_);
    fs::create_directory(folder_ / "TEXT");
    fs::create_directory(folder_ / "VIEW");
    // In the composition folder, and beside the station for the modes without a folder.
    for (const char* at : {"TEXT/", ""}) {
      folder_.WriteFile(std::string(at) + "AA.STX", "2;255;256;0;0;FIRST\r\n");
      folder_.WriteFile(std::string(at) + "BB.STX", "#0;0;0;PIC.GIF\r\n");
    }
  }
  Pass RunPass(const Case& c) {
    Pass p;
    const int code = transmit::RunInMachine(folder_, c.keys, [&] {
      transmit::StartGraphics();
      GraphicsOff();
      ModeNumber = c.mode;
      ListContext = c.list_context;
      Settings.ViewfileFolder = "VIEW\\";
      Settings.OwnCall = "TX1TST";
      CwIdOn = 0;
      LastKey = c.pending;
      if (c.section == Section::kFax) {
        FaxSectionLoop();
      } else {
        SstvSectionLoop();
      }
      p.key = LastKey;
      p.list_context = ListContext;
      p.graphics = pc::GraphicsActive();
      p.tx1 = TxText[1];
    });
    EXPECT_EQ(code, 0);
    return p;
  }
  testsupport::TempStationFolder folder_;
};

TEST_F(SectionsTest, OnePassLeavesTheKeyForTheNext) {
  const Case cases[] = {
      {"chooser left with Esc", Section::kSstv, 9, 1, Ext(kF1), "key Esc", 'Q', 0, 1, false},
      {"Enter: drawn, no transmitter in mode 9", Section::kSstv, 9, 1, Ext(kF1), "key Enter", 0, kF9, 1, true},
      {"Enter in mode 15: the b/w SSTV screen, left with Q", Section::kSstv, 15, 1, Ext(kF1), "key Enter; key Q", 'Q',
       0, 1, false},
      {"F9 in the chooser: the editor comes next", Section::kSstv, 9, 1, Ext(kF1), "key F9", 0, kF10, 1, false},
      {"F10 pending: the editor, left with F9", Section::kSstv, 9, 1, Ext(kF10), "type \"HI\\r\"; key F9", 0, kF9, 1,
       true},
      {"F10 pending in mode 15: editor, then the b/w SSTV screen", Section::kSstv, 15, 1, Ext(kF10), "key F9; key Q",
       'Q', 0, 1, false},
      {"editor left with Esc: the chooser comes next", Section::kSstv, 9, 1, Ext(kF10), "key Esc", 0, kF1, 1, false},
      {"Alt-V without viewfiles: the chooser comes next", Section::kSstv, 9, 1, Ext(kF1), "key Alt-V", 0, kF1, 1, true},
      {"Alt-G left with Q ends the section", Section::kSstv, 9, 1, Ext(kF1), "key Alt-G; key Q", 'Q', 0, 0, false},
      {"Alt-G, S: the chooser opens again", Section::kSstv, 9, 1, Ext(kF1), "key Alt-G; key S;", 0, kF1, 1, true},
      {"Alt-G, S on a blank entry: the chooser opens again", Section::kSstv, 9, 1, Ext(kF1),
       "key Right; key Alt-G; key S", 0, kF1, 1, true},
      {"nothing pending: the pass reads a key", Section::kSstv, 9, 1, Char(0), "key q", 'q', 0, 1, false},
      {"Alt-F10 without viewfiles: the chooser of compositions comes next", Section::kSstv, 9, 255, Ext(kF1), "", 0,
       kF1, 1, true},
      {"FAX: Enter, no transmitter in mode 7", Section::kFax, 7, 1, Ext(kF1), "key Enter", 0, kF9, 1, true},
      {"FAX: Enter in mode 1, the FAX screen left with Q", Section::kFax, 1, 1, Ext(kF1), "key Enter; key Q", 'Q', 0, 1,
       false},
      {"FAX: Q pending returns at once", Section::kFax, 1, 1, Char('Q'), "", 'Q', 0, 1, false},
      {"FAX: editor, F9, the FAX screen", Section::kFax, 1, 1, Ext(kF10), "key F9; key Q", 'Q', 0, 1, false},
      {"FAX: editor left with Esc, no FAX screen", Section::kFax, 1, 1, Ext(kF10), "key Esc", 0, kF1, 1, false},
      {"FAX: Esc in a GIF: the chooser comes next, not the FAX screen", Section::kFax, 1, 1, Ext(kF1),
       "key Down; key Enter; key Esc", 0, kF1, 1, true},
  };
  ASSERT_EQ(std::system(("convert -size 320x240 plasma:fractal -seed 7 " + (folder_ / "PIC.GIF").string()).c_str()), 0);
  std::string gif = folder_.ReadFile("PIC.GIF");
  if (const std::size_t at = gif.find("\x21\xF9\x04"); at != std::string::npos) gif.erase(at, 8);
  folder_.WriteFile("PIC.GIF", gif);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(folder_ / "VIEW")) fs::remove(e.path());
    const Pass p = RunPass(c);
    EXPECT_EQ(p.key.character, c.character);
    EXPECT_EQ(p.key.code, c.code);
    EXPECT_EQ(p.list_context, c.list_context_after);
    EXPECT_EQ(p.graphics, c.drawn);
  }
}

// After the viewfile generation the chooser opens on the text screen (not drawn by the BIOS over
// the generator's graphics screen): its names stand in the text cells.
TEST_F(SectionsTest, TheChooserAfterTheGenerationIsOnTheTextScreen) {
  const std::string listed = (folder_ / "listed.txt").string();
  bool graphics = true;
  const int code = transmit::RunInMachine(folder_, "key Alt-G; key S; wait 1 text " + listed + "; key Esc", [&] {
    transmit::StartGraphics();
    ModeNumber = 27;
    Settings.ViewfileFolder = "VIEW\\";
    LastKey = Ext(kF1);
    SstvSectionLoop();  // Alt-G, S: the viewfile of AA.STX, F1 pending
    SstvSectionLoop();  // the chooser again, left with Esc
    graphics = pc::GraphicsActive();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(folder_ / "VIEW" / "AA.ST!"));
  const std::vector<std::string> rows = testsupport::ScreenRows(folder_.ReadFile("listed.txt"));
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 6), "AA.STX");
  EXPECT_EQ(rows[1].substr(0, 6), "BB.STX");
  EXPECT_FALSE(graphics);
}

// Alt-F10 opens the catalogue without a key; with viewfiles it waits for the operator.
TEST_F(SectionsTest, AltF10OpensTheCatalogueAndWaits) {
  folder_.WriteFile("VIEW/AA.ST!", std::string(4244, '\x11'));
  const Case c{"", Section::kSstv, 9, 255, Ext(kF1), "wait 30 key Esc", 'Q', 0, 0, true};
  const Pass p = RunPass(c);
  EXPECT_EQ(p.key.character, 'Q');
  EXPECT_EQ(p.list_context, 0);
}

// Whole sections: Alt-F10 in a colour SSTV mode ends with Esc in the catalogue; both sections
// leave ZoomMark at 0 and their closing key.
TEST_F(SectionsTest, SectionsEndWithZoomMarkBackAtZero) {
  folder_.WriteFile("VIEW/AA.ST!", std::string(4244, '\x11'));
  struct Whole {
    Section section;
    std::uint16_t mode;
    std::uint8_t list_context;
    const char* keys;
    KeyRecord after;
  } wholes[] = {
      {Section::kSstv, 27, 255, "wait 2 key Esc", Char('S')},
      {Section::kSstv, 15, 1, "key Esc", Char('S')},
      {Section::kFax, 1, 1, "key Enter; key Q", Char(0)},
  };
  for (const Whole& w : wholes) {
    SCOPED_TRACE(w.keys);
    KeyRecord after;
    std::uint16_t zoom = 1;
    const int code = transmit::RunInMachine(folder_, w.keys, [&] {
      transmit::StartGraphics();
      ModeNumber = w.mode;
      ListContext = w.list_context;
      Settings.ViewfileFolder = "VIEW\\";
      CwIdOn = 0;
      ZoomMark = 250;
      if (w.section == Section::kFax) {
        FaxTransmitSection();
      } else {
        SstvTransmitSection();
      }
      after = LastKey;
      zoom = ZoomMark;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(after.character, w.after.character);
    EXPECT_EQ(after.code, 0);
    EXPECT_EQ(zoom, 0);
  }
}

}  // namespace
}  // namespace station
