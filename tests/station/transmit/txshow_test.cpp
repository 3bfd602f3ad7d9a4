// The transmit slide show: its prompts, the name range, the quarters in turn, labels, the key
// that stops the show and the pause, a folder without compositions, and Esc at the path.
#include "station/transmit/txshow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/video.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/viewer.h"
#include "station/transmit/compose.h"
#include "tests/station/transmit/transmit_support.h"
#include "tests/support/png_image.h"

namespace station {
namespace {

namespace fs = std::filesystem;

// Prompt answers after the path: seconds, labels, start name, stop name.
std::string Answers(const std::string& path, const std::string& seconds, const std::string& rest = "\\r\\r\\r") {
  return "type \"" + path + "\\r" + seconds + "\\r" + rest + "\"";
}

// A composition of one bar of colour number c at x1..x2 of its quarter (rows 30..200).
std::string Bar(int c, int x1 = 20, int x2 = 300) {
  return std::to_string(c) + ";" + std::to_string(x1) + ";30;" + std::to_string(x2) + ";200;@B\r\n";
}

struct Shown {
  std::uint16_t seconds = 99;
  std::uint8_t names = 9;
  std::string start, stop, path;
  std::uint16_t quarter_words[4] = {};  // at (160, 120) of each quarter
  bool graphics = false;
};

class TxShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transmit::PrepareFolder(folder_);
    fs::create_directory(folder_ / "TEXT");
  }
  Shown Show(const std::string& keys, const std::function<void(Shown&)>& probe = {}) {
    Shown s;
    const int code = transmit::RunInMachine(folder_, keys, [&] {
      transmit::StartGraphics();
      ModeNumber = 27;
      ShowTransmitFiles();
      s.seconds = SlideSeconds;
      s.names = ShowSlideNames;
      s.start = SlideStartName;
      s.stop = SlideStopName;
      s.path = ViewerPath;
      s.graphics = pc::GraphicsActive();
      if (s.graphics) {
        for (int q = 0; q < 4; ++q) s.quarter_words[q] = transmit::PixelWord(q % 2 * 320 + 160, q / 2 * 240 + 120);
      }
      if (probe) probe(s);
    });
    EXPECT_EQ(code, 0);
    return s;
  }
  testsupport::TempStationFolder folder_;
};

TEST_F(TxShowTest, PromptsTakeTheirDefaultsAndRefuse45Seconds) {
  folder_.WriteFile("TEXT/ONE.STX", Bar(5));
  const std::string prompts = (folder_ / "prompts.txt").string();
  const Shown s = Show("key Enter; type \"45\\r\"; text " + prompts + "; type \"29\\r\\r\\r\\r\"; wait 1 key q");
  EXPECT_EQ(s.seconds, 29);
  EXPECT_EQ(s.names, 1);
  EXPECT_EQ(s.start, "0");
  EXPECT_EQ(s.stop, "Z");
  EXPECT_EQ(s.path, "TEXT\\");
  const std::string text = folder_.ReadFile("prompts.txt");
  EXPECT_NE(text.find("PATH to SSTV transmit files (*.STX).: TEXT\\"), std::string::npos);
  EXPECT_NE(text.find("Show transmit files in 320 + 240 pixel format"), std::string::npos);
  EXPECT_NE(text.find("Second for every pictures ..........: 0"), std::string::npos) << "asked again";
  EXPECT_NE(s.quarter_words[0], 0);

  // "n" turns the labels off; names are upper-cased, a path gets its backslash.
  const Shown t = Show(Answers("text", "0", "n\\rab\\rac\\r") + "; wait 1 key q");
  EXPECT_EQ(t.names, 0);
  EXPECT_EQ(t.start, "AB");
  EXPECT_EQ(t.stop, "AC");
  EXPECT_EQ(t.path, "TEXT\\");
}

TEST_F(TxShowTest, TheNameRangeABToACShowsABCAndAC1Only) {
  folder_.WriteFile("TEXT/A.STX", Bar(250));
  folder_.WriteFile("TEXT/ABC.STX", Bar(5));
  folder_.WriteFile("TEXT/AC1.STX", Bar(41));
  folder_.WriteFile("TEXT/AD.STX", Bar(210));
  // Five seconds a position: A (left out), ABC, AC1, AD (left out), the empty position.
  const Shown s = Show(Answers("", "5", "\\rab\\rac\\r") + "; at 13 key q");
  EXPECT_EQ(s.quarter_words[0], ColorNumberToRgb15(5));
  EXPECT_EQ(s.quarter_words[1], ColorNumberToRgb15(41));
  EXPECT_EQ(s.quarter_words[2], 0);
  EXPECT_EQ(s.quarter_words[3], 0);
}

TEST_F(TxShowTest, TheFifthCompositionGoesIntoQuarterOneAgainAfterItIsBlackedOut) {
  for (int i = 1; i <= 5; ++i)
    folder_.WriteFile("TEXT/F" + std::to_string(i) + ".STX", Bar(40 * i, 50 * i, 50 * i + 40));
  // F5 also covers the quarter's top strip, so that the labels' black bars show on it.
  folder_.WriteFile("TEXT/F5.STX", Bar(200, 250, 290) + "200;0;0;319;20;@B\r\n");
  // One second a position; F5 is drawn at 4 s.
  std::uint16_t f1_place = 1, f5_place = 0, picture_label = 1, beside_label = 0;
  Show(Answers("", "1") + "; at 4.5 key q", [&](Shown&) {
    f1_place = transmit::PixelWord(70, 120);
    f5_place = transmit::PixelWord(270, 120);
    picture_label = transmit::PixelWord(314, 2);  // the empty picture label's bar (308..316, 0..13)
    beside_label = transmit::PixelWord(300, 2);
  });
  EXPECT_EQ(f1_place, 0);
  EXPECT_EQ(f5_place, ColorNumberToRgb15(200));
  EXPECT_EQ(picture_label, 0);
  EXPECT_EQ(beside_label, ColorNumberToRgb15(200));
  // The snapshot shows the label "F5" over quarter 1.
  const std::string snap = (folder_ / "five.png").string();
  Show(Answers("", "1") + "; at 4.5 snap " + snap + "; key q");
  const testsupport::RgbImage image = testsupport::ReadPng(snap);
  int white = 0;
  for (int y = 4; y < 12; ++y) {
    for (int x = 8; x < 24; ++x) white += image.at(x, y)[0] > 200 && image.at(x, y)[2] > 200;
  }
  EXPECT_GT(white, 10);
}

TEST_F(TxShowTest, XStopsTheShowAndSpacePausesIt) {
  for (int i = 1; i <= 5; ++i) folder_.WriteFile("TEXT/F" + std::to_string(i) + ".STX", Bar(40 * i));
  const std::string stopped = (folder_ / "stopped.png").string(), paused = (folder_ / "paused.png").string();
  // F1 at 0 s, F2 at 1 s; X at 1.5 s holds the show until Space at 11 s, which pauses it until
  // the second Space at 13 s; F3 follows.
  const Shown s = Show(Answers("", "1") + "; at 1.5 key X; at 10 snap " + stopped + "; at 11 key Space; at 12 snap " +
                       paused + "; at 13 key Space; at 13.5 key q");
  const testsupport::RgbImage held = testsupport::ReadPng(stopped), box = testsupport::ReadPng(paused);
  EXPECT_EQ(held.at(160, 360)[0] + held.at(160, 360)[1] + held.at(160, 360)[2], 0) << "quarter 3 still empty";
  int white = 0;
  for (int x = 410; x < 600; ++x) white += box.at(x, 474)[0] > 200;
  EXPECT_GT(white, 20) << "Continue press <Space> key";
  EXPECT_EQ(s.quarter_words[2], ColorNumberToRgb15(120));
}

TEST_F(TxShowTest, FoldersWithoutCompositionsAndEscAtThePath) {
  fs::create_directory(folder_ / "OTHER");
  folder_.WriteFile("OTHER/NOTES.TXT", "x");
  // Only other files: the path check passes, nothing is shown, q still ends the show.
  const Shown other = Show(Answers("other", "5") + "; at 12 key q");
  EXPECT_TRUE(other.graphics);
  for (std::uint16_t w : other.quarter_words) EXPECT_EQ(w, 0);
  // Esc at the path, a folder with no file and one outside the station return at once.
  for (const char* keys : {"key Esc", "type \"nofolder\\r\"", "type \"..\\\\..\\r\""}) {
    SCOPED_TRACE(keys);
    const Shown none = Show(keys);
    EXPECT_TRUE(none.graphics);
  }
}

}  // namespace
}  // namespace station
