// The colour FAX receive screen with a scripted interface: lines of constant levels, one level
// per colour, so that each pixel tells from which lines its components came.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/pit.h"
#include "station/core/buffers.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/timing.h"
#include "station/receive/faxcolor.h"
#include "station/screen/tools.h"
#include "tests/station/rxother1/rxother1_support.h"

namespace {

using namespace rxother1;
using station::PackRgb15;

constexpr std::uint8_t kRed = 8, kGreen = 16, kBlue = 24;

// The sender's line number from the line clock: line L is the BIOS tick word div TicksPerLine.
// Line 0 is a green line, so that the receiver, which takes the first line as green, is in step.
unsigned SenderLine() { return pc::BiosTickWord() / station::TicksPerLine; }
std::uint8_t LevelOfLine(unsigned line) {
  static constexpr std::uint8_t kOrder[3] = {kGreen, kBlue, kRed};
  return kOrder[line % 3];
}

// Mode 20 (120 lines per minute) with its line clock started, then the receive screen.
void EnterMode20() {
  station::ModeNumber = 20;
  station::SetModeParameters(20);
  station::SetTimerDivisor(static_cast<std::uint16_t>(station::PitDivisor + station::RxTimerOffset));
  station::LastLineQuotient = 0;
  station::ReceiveFaxColor();
}

struct Probe {
  bool done = false;
  std::uint16_t row[3] = {};
  std::uint16_t picture_y = 0;
  std::uint16_t fill_red_word = 0;
};

TEST(FaxColor, RowsAreBuiltRedGreenBlueAndTheFirstRowTakesItsRedFromTheFill) {
  testsupport::TempStationFolder folder;
  Probe probe;
  const unsigned probe_line = 8;  // after three row ends: lines 1, 4 and 7 are blue
  auto script = [&](std::uint64_t) {
    const unsigned line = SenderLine();
    if (line == probe_line && !probe.done) {
      for (int y = 0; y < 3; ++y) probe.row[y] = PixelWord(320, y);
      probe.picture_y = station::PictureY;
      probe.fill_red_word = WordForComponents(216, kGreen, kBlue);
      probe.done = true;
      Press("Esc");
    }
    return Heard{LevelOfLine(line), false};
  };
  ASSERT_EQ(RunScripted(folder, script, EnterMode20), 0);
  ASSERT_TRUE(probe.done);
  EXPECT_EQ(probe.row[0], probe.fill_red_word);
  EXPECT_EQ(probe.row[1], PackRgb15(kRed, kGreen, kBlue));
  EXPECT_EQ(probe.row[2], PackRgb15(kRed, kGreen, kBlue));
  EXPECT_EQ(probe.picture_y, 3);
  EXPECT_EQ(station::LastKey.character, 27);
  EXPECT_EQ(station::LastKey.already_read, 1);
}

// A key halfway through line 5, a red line that the receiver expects as red. Z keeps the colour
// order; C and a pause start it again at green, so the red line is taken as green and the next
// green one as blue.
TEST(FaxColor, ClearAndPauseRestartTheColourOrderAtGreenHomeKeepsIt) {
  struct Case {
    const char* keys;
    std::uint16_t row0;
    std::uint16_t row1_right;  // drawn before the key and not reached since
  };
  const std::uint16_t in_step = PackRgb15(kRed, kGreen, kBlue);
  const Case cases[] = {
      {"z", in_step, in_step},
      {"c", PackRgb15(kRed, kRed, kGreen), 0},
      {" x", PackRgb15(kRed, kRed, kGreen), in_step},  // the pause ends at once on the second key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    testsupport::TempStationFolder folder;
    bool typed = false, done = false;
    std::uint16_t row0 = 0, row1_right = 1;
    auto script = [&](std::uint64_t) {
      const unsigned ticks = pc::BiosTickWord();
      const unsigned line = ticks / station::TicksPerLine;
      if (!typed && ticks == 5u * station::TicksPerLine + station::TicksPerLine / 2u) {
        Type(c.keys);
        typed = true;
      }
      if (!done && line == 7 && ticks % station::TicksPerLine == 4) {
        row0 = PixelWord(100, 0);
        row1_right = PixelWord(600, 1);
        done = true;
        Press("Esc");
      }
      return Heard{LevelOfLine(line), false};
    };
    ASSERT_EQ(RunScripted(folder, script, EnterMode20), 0);
    ASSERT_TRUE(done);
    EXPECT_EQ(row0, c.row0);
    EXPECT_EQ(row1_right, c.row1_right);
  }
}

// Alt-I at the start of line 4 (row 1): saves the rows so far, or rows 0 to 450 once the
// picture was restarted with Alt-Y; nothing once it has wrapped. The pause that follows ends on
// the key after the name.
TEST(FaxColor, SaveKeySavesTheRowsSoFarAndNothingOnceThePictureHasWrapped) {
  struct Case {
    const char* name;
    bool restart;      // Alt-Y first
    bool wrap;         // the row at the bottom before the key
    int saved_height;  // -1: nothing saved
  };
  const Case cases[] = {
      {"rows so far", false, false, 1},
      {"after Alt-Y", true, false, 450},
      {"after the wrap", false, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempStationFolder folder;
    bool keyed = false, back = false, wrapped_set = false;
    std::uint16_t status_y = 99;
    auto script = [&](std::uint64_t) {
      const unsigned ticks = pc::BiosTickWord();
      const unsigned line = ticks / station::TicksPerLine;
      if (c.wrap && !wrapped_set) {
        station::PictureY = 450;  // the next row end wraps to the top
        wrapped_set = true;
      }
      if (!keyed && line == 4) {
        if (c.restart) Press("Alt-Y");
        Press("Alt-I");
        if (c.saved_height >= 0) Type("AB\r");
        Type("x");
        keyed = true;
      } else if (keyed && !back && line == 6) {
        status_y = station::PictureY;  // after the status start: the cursor came home
        back = true;
        Press("Esc");
      }
      return Heard{LevelOfLine(line), false};
    };
    ASSERT_EQ(RunScripted(folder, script,
                          [] {
                            station::ModeNumber = 17;
                            station::SetModeParameters(17);
                            station::SetTimerDivisor(
                                static_cast<std::uint16_t>(station::PitDivisor + station::RxTimerOffset));
                            station::LastLineQuotient = 0;
                            station::ReceiveFaxColor();
                          }),
              0);
    ASSERT_TRUE(back);
    EXPECT_EQ(status_y, 0);
    const std::vector<SavedPicture> saved = SavedPictures(folder);
    if (c.saved_height < 0) {
      EXPECT_TRUE(saved.empty());
    } else {
      ASSERT_EQ(saved.size(), 1u);
      EXPECT_EQ(saved[0].name, "AB00.BMP");
      EXPECT_EQ(saved[0].width, 640);
      EXPECT_EQ(saved[0].height, c.saved_height);
    }
  }
}

// F9 opens the partner dialog and then leaves the screen with the key, so that the main loop
// enters it afresh.
TEST(FaxColor, F9LeavesAfterThePartnerDialog) {
  testsupport::TempStationFolder folder;
  bool keyed = false;
  auto script = [&](std::uint64_t n) {
    if (!keyed && n == 100) {
      Press("F9");
      Type("1\rDL1ABC\r");
      keyed = true;
    }
    return Heard{};
  };
  ASSERT_EQ(RunScripted(folder, script, EnterMode20), 0);
  EXPECT_EQ(station::LastKey.code, 67);
  EXPECT_EQ(station::LastKey.already_read, 1);
  EXPECT_EQ(station::QsoPartnerCalls[1], "DL1ABC");
}

}  // namespace
