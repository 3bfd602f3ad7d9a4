// The colour and black-and-white SSTV transmitters in-process: a uniform picture drawn on the
// screen is sent and the speaker timeline is read back as tone runs counted in slots of the
// timer, against the opening sequence, the line layout of each mode and the repeated frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/main/state.h"
#include "station/pictures/chooserstate.h"
#include "station/transmit/sstvbwtx.h"
#include "station/transmit/sstvtx.h"
#include "tests/support/station_folder.h"
#include "tests/support/tone_runs.h"

namespace {

using namespace station;
using testsupport::CountAt;
using testsupport::Runs;
using testsupport::Slots;
using testsupport::ToneRun;

constexpr int kRed = 31, kGreen = 10, kBlue = 20;  // the picture's components
// The divisor that the tone output uses for a frequency.
constexpr int D(int hz) { return 1193181 / hz; }
constexpr int kRedHz = 1500 + 26 * kRed, kGreenHz = 1500 + 26 * kGreen, kBlueHz = 1500 + 26 * kBlue;

std::uint16_t g_mode = 27;
std::uint16_t g_colour = 0;
KeyRecord g_last_key;

void SendUniformPicture() {
  ResetStationState();
  Settings.ScreenWidth = 640;
  Settings.ScreenHeight = 480;
  GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver("HICOL32", nullptr));
  GraphMode = 0;
  GraphicsOn(GraphDriver, GraphMode);
  pc::SetFillStyle(pc::SolidFill, FillColor(g_colour));
  pc::Bar(0, 0, 319, 239);
  ModeNumber = g_mode;
  Settings.OwnCall = "TX1TST";
  CwIdOn = 0;
  ChosenFileName = "#";
  if (g_mode == 15 || g_mode == 16) {
    TransmitSstvBw();
  } else {
    TransmitSstvColor();
  }
  g_last_key = LastKey;
}

// Sends in mode with the start key (a key script name) at the first key read and "q" at
// stop_seconds.
void Send(std::uint16_t mode, std::uint16_t colour, double stop_seconds, const std::string& start = "G") {
  g_mode = mode;
  g_colour = colour;
  testsupport::TempStationFolder folder;
  folder.Install("HICOL32.BGI");
  folder.WriteFile("keys.txt", "key " + start + "\nat " + std::to_string(stop_seconds) + " key q\n");
  pc::Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  o.Set("script", (folder / "keys.txt").string());
  o.Set("max-seconds", std::to_string(stop_seconds + 30));
  ASSERT_EQ(pc::RunProgramWith(o, {"VELDO30.EXE"}, SendUniformPicture), 0);
}

// The runs without those shorter than the shortest slot could be (half of one, counted from a
// quarter), neighbours of one tone merged again.
std::vector<ToneRun> Slotted(const std::vector<ToneRun>& runs, pc::Time half) {
  std::vector<ToneRun> out;
  for (const ToneRun& r : runs) {
    if (r.end - r.start < half) continue;
    if (!out.empty() && out.back().divisor == r.divisor) {
      out.back().end = r.end;
    } else {
      out.push_back(r);
    }
  }
  return out;
}

std::string Describe(const std::vector<ToneRun>& runs) {
  std::string text;
  for (const ToneRun& r : runs) {
    text += std::to_string(r.divisor != 0 ? 1193181 / r.divisor : 0) + " Hz " +
            std::to_string(pc::ToSeconds(r.end - r.start) * 1000).substr(0, 6) + " ms; ";
  }
  return text;
}

// The last programming of channel 0 with a divisor, and the one after it.
struct Phase {
  pc::Time start = 0, end = pc::kNever;
};
std::vector<Phase> PhasesOf(std::uint32_t divisor) {
  std::vector<Phase> phases;
  const auto& log = pc::Channel0Log();
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].divisor != divisor) continue;
    phases.push_back({log[i].t, i + 1 < log.size() ? log[i + 1].t : pc::kNever});
  }
  return phases;
}

// The frequency at the middle of bit i of a VIS whose start bit begins at t.
int VisBits(pc::Time start_bit) {
  const double tick = 12160.0 / 1193181.0;
  int code = 0;
  for (int i = 0; i < 8; ++i) {
    const double hz = pc::SpeakerFrequencyAt(start_bit + pc::FromSeconds((3 + 3 * i + 1.5) * tick));
    if (std::abs(hz - 1100) < 20) {
      code |= 1 << i;
    } else {
      EXPECT_NEAR(hz, 1300, 20) << "bit " << i;
    }
  }
  return code;
}

TEST(ColourSstvTransmitter, OpeningSequenceAndLinesOfEachMode) {
  struct Case {
    std::uint16_t mode;
    int vis;
    bool beep, header;
    std::uint16_t divisor, slot_divisor, ticks;
    // One picture line as tone runs and their lengths in slots (-1: up to the line tick).
    std::vector<std::pair<int, int>> line;
    // The first line where it differs: in S1 and DX the red after a line's sync is that of the
    // row before, so the first line's red segment is black.
    std::vector<std::pair<int, int>> first = {};
  };
  // The picture is 320 pixels wide; the slots of a segment past it read the black panel.
  const Case cases[] = {
      {27,
       0xAC,
       true,
       true,
       33294,
       1080,
       16,
       {{1200, 10}, {1500, 1}, {kGreenHz, 320}, {1500, 7}, {kBlueHz, 320}, {1500, 7}, {kRedHz, 320}, {1500, 7}}},
      // The tick ends the third segment two slots early.
      {28,
       0x3C,
       false,
       true,
       31935,
       1050,
       16,
       {{1200, 15}, {1500, 10}, {kRedHz, 320}, {1500, 3}, {kGreenHz, 320}, {1500, 3}, {kBlueHz, 320}, {1500, 1}},
       {{1200, 15}, {1500, 10 + 323}, {kGreenHz, 320}, {1500, 3}, {kBlueHz, 320}, {1500, 1}}},
      // Segments shorter than the picture, whose last slot reads the black strip of the progress
      // marks; one slot is left before the tick.
      {29,
       0xB7,
       false,
       true,
       53027,
       1800,
       16,
       {{1200, 8}, {kRedHz, 316}, {1500, 1}, {kGreenHz, 316}, {1500, 1}, {kBlueHz, 316}, {1500, 1 + 1}}},
      // Segments of the mode's scan and separator: sync and three segments fill the line.
      {30,
       0xCC,
       false,
       true,
       39164,
       2600,
       32,
       {{1200, 10}, {kRedHz, 320}, {1500, 18}, {kGreenHz, 320}, {1500, 18}, {kBlueHz, 320}, {1500, 18}},
       {{1200, 10}, {1500, 338}, {kGreenHz, 320}, {1500, 18}, {kBlueHz, 320}, {1500, 18}}},
      // No sync and no header; the porch is the one of the mode set up last (DX's 0, from the
      // case above), so that 11 slots are left after the third segment.
      {33,
       0x48,
       false,
       false,
       34963,
       1128,
       16,
       {{kRedHz, 320}, {1500, 7}, {kGreenHz, 320}, {1500, 7}, {kBlueHz, 320}, {1500, 7 + 11}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Eight lines after the header, then "q".
    const double line_s = c.ticks * double(c.divisor) / 1193181.0;
    Send(c.mode, PackRgb15(kRed, kGreen, kBlue), 2.0 + ((c.header ? 14 : 0) + 8.5) * line_s);
    // The transmit screen leaves on "q" with the receive rate programmed.
    EXPECT_EQ(g_last_key.character, 'q');

    const std::vector<Phase> vis = PhasesOf(12160);
    ASSERT_EQ(vis.size(), 1u);
    const std::vector<ToneRun> opening = Runs(0, vis[0].start + 1);
    if (c.beep) {
      ASSERT_GE(opening.size(), 4u);
      const std::size_t n = opening.size();
      EXPECT_EQ(opening[n - 4].divisor, D(1600));
      EXPECT_EQ(opening[n - 3].divisor, D(2200));
      EXPECT_EQ(opening[n - 2].divisor, D(1600));
      EXPECT_EQ(opening[n - 1].divisor, D(2200));
      EXPECT_NEAR(pc::ToSeconds(opening[n - 1].end - opening[n - 1].start), 0.1, 0.015);
    } else {
      for (const ToneRun& r : opening) EXPECT_EQ(r.divisor, D(0));
    }
    // Leader 1200/1900 twice, start bit, the code least significant bit first.
    // The tone before the VIS sounds on until the first tick of the VIS clock.
    std::vector<ToneRun> code = Runs(vis[0].start, vis[0].end);
    if (!code.empty() && code[0].divisor != D(1200)) code.erase(code.begin());
    ASSERT_GE(code.size(), 6u);
    EXPECT_EQ(code[0].divisor, D(1200));
    EXPECT_EQ(code[1].divisor, D(1900));
    EXPECT_EQ(code[2].divisor, D(1200));
    EXPECT_EQ(code[3].divisor, D(1900));
    EXPECT_EQ(code[4].divisor, D(1200));
    EXPECT_EQ(VisBits(code[4].start), c.vis);

    // The line rate follows the VIS: transmit divisor, lines of the mode's ticks.
    const std::vector<Phase> lines = PhasesOf(c.divisor);
    ASSERT_FALSE(lines.empty());
    Phase tx;
    for (const Phase& p : lines) {
      if (p.start == vis[0].end) tx = p;
    }
    ASSERT_EQ(tx.start, vis[0].end);
    const pc::Time tick = pc::Time(c.divisor) * pc::kUnitsPerClock;
    const pc::Time picture = tx.start + (c.header ? 14 : 0) * c.ticks * tick;
    for (int y = 0; y < 8; ++y) {
      SCOPED_TRACE(y);
      const pc::Time from = picture + y * c.ticks * tick, to = from + c.ticks * tick;
      // A run starts a little after its slot boundary, the line's sync a little after the tick;
      // a porch of 0 slots leaves a glitch of 1500 Hz.
      const pc::Time half = pc::Time(c.slot_divisor) * pc::kUnitsPerClock / 4;
      const std::vector<ToneRun> runs = Slotted(Runs(from, to), half);
      const std::vector<std::pair<int, int>>& line = y == 0 && !c.first.empty() ? c.first : c.line;
      ASSERT_EQ(runs.size(), line.size()) << Describe(runs);
      for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].divisor, D(line[i].first)) << "run " << i;
        EXPECT_EQ(Slots(tx.start, c.divisor, c.slot_divisor, runs[i].start - half, runs[i].end - half), line[i].second)
            << "run " << i;
      }
    }
  }
}

}  // namespace

namespace {

TEST(BwSstvTransmitter, EightSecondFramesRepeatWithTheVisUntilAKey) {
  constexpr std::uint32_t kDivisor = 38080;
  constexpr std::uint16_t kSlotDivisor = 840;
  constexpr int kTicks = 2;
  // Grey 16 of 31: (11 + 59 + 30) x 16 / 100.
  Send(15, PackRgb15(16, 16, 16), 22.0);
  EXPECT_EQ(g_last_key.character, 'q');
  const std::vector<Phase> vis = PhasesOf(12160);
  ASSERT_GE(vis.size(), 2u);
  for (const Phase& v : vis) {
    std::vector<ToneRun> code = Runs(v.start, v.end);
    if (!code.empty() && code[0].divisor != D(1200)) code.erase(code.begin());
    ASSERT_GE(code.size(), 5u);
    EXPECT_EQ(VisBits(code[4].start), 0x12);
  }
  // Each frame: 8 header lines, then 119 picture lines of 184 slots.
  const pc::Time tick = pc::Time(kDivisor) * pc::kUnitsPerClock;
  const pc::Time half = pc::Time(kSlotDivisor) * pc::kUnitsPerClock / 4;
  for (std::size_t f = 0; f + 1 < vis.size(); ++f) {
    SCOPED_TRACE(f);
    const pc::Time frame = vis[f].end;
    EXPECT_EQ(PhasesOf(kDivisor).size() >= vis.size(), true);
    // The next VIS follows the last picture line.
    EXPECT_NEAR(pc::ToSeconds(vis[f + 1].start - frame), pc::ToSeconds((8 + 119) * kTicks * tick), 0.08);
    for (int line : {8, 9, 60, 126}) {
      SCOPED_TRACE(line);
      const pc::Time from = frame + line * kTicks * tick, to = from + kTicks * tick;
      const std::vector<ToneRun> runs = Slotted(Runs(from, to), half);
      // Sync, 160 slots of the picture at x step 2, then x 320..326 off the picture.
      const std::pair<int, int> expected[] = {{1200, 20}, {1900, 160}, {1500, 4}};
      ASSERT_EQ(runs.size(), 3u) << Describe(runs);
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(runs[i].divisor, D(expected[i].first)) << "run " << i;
        EXPECT_EQ(Slots(frame, kDivisor, kSlotDivisor, runs[i].start - half, runs[i].end - half), expected[i].second)
            << "run " << i;
      }
    }
  }
  // After "q" the speaker is silent.
  EXPECT_FALSE(pc::SpeakerTimeline().back().on);
}

}  // namespace

namespace {

// The tone of every slot of a line, from the tone runs after the tick at from.
std::vector<int> SlotTones(pc::Time phase, std::uint32_t divisor, std::uint16_t slot_divisor, pc::Time from,
                           pc::Time to) {
  const pc::Time half = pc::Time(slot_divisor) * pc::kUnitsPerClock / 4;
  std::vector<int> tones;
  for (const ToneRun& r : Slotted(Runs(from, to), half)) {
    const int n = Slots(phase, divisor, slot_divisor, r.start - half, r.end - half);
    tones.insert(tones.end(), n, r.divisor);
  }
  return tones;
}

TEST(ColourSstvTransmitter, HeaderCarriesRampStatusColourBarsAndTheCallInYellow) {
  constexpr std::uint32_t kDivisor = 33294;
  constexpr std::uint16_t kSlotDivisor = 1080, kSegment = 327;
  constexpr int kStart = 10 + 1;  // sync and porch
  Send(27, PackRgb15(kRed, kGreen, kBlue), 8.0);
  const std::vector<Phase> vis = PhasesOf(12160);
  ASSERT_EQ(vis.size(), 1u);
  const pc::Time line = 16 * pc::Time(kDivisor) * pc::kUnitsPerClock;
  const auto header_line = [&](int i) {
    const pc::Time from = vis[0].end + i * line;
    return SlotTones(vis[0].end, kDivisor, kSlotDivisor, from, from + line);
  };
  // M1's segments carry green, blue, red; each colour's bar is 2300 Hz in its own segment.
  struct Bar {
    int first, last;
  };
  const Bar bars[3] = {{216, 232}, {233, 249}, {200, 215}};
  for (int i : {0, 10}) {
    SCOPED_TRACE(i);
    const std::vector<int> tones = header_line(i);
    ASSERT_EQ(tones.size(), 992u);
    for (int seg = 0; seg < 3; ++seg) {
      SCOPED_TRACE(seg);
      const int* t = tones.data() + kStart + seg * kSegment;
      for (int b = 0; b < 3; ++b) {
        for (int k = bars[b].first; k <= bars[b].last; ++k) EXPECT_EQ(t[k], D(b == seg ? 2300 : 1500)) << k;
      }
      // Row 348 + i of the status line: blank in line 0, "VELDO transmitting" in white at x 40
      // in line 10; the ramp 1500 + 4k elsewhere.
      int white = 0;
      for (int k = 0; k <= 55; ++k) {
        if (t[k] == D(2300)) {
          ++white;
        } else {
          EXPECT_EQ(t[k], D(1500 + 4 * k)) << k;
        }
      }
      EXPECT_EQ(white > 0, i == 10);
      // The own call (white at the top right, rows 8..15) as yellow: blue as red, green as
      // green, nothing in the blue segment; 1500 Hz beside it and from k = 315 on.
      int call = 0;
      for (int k = 250; k < kSegment; ++k) {
        if (t[k] == D(1500 + 25 * 31)) {
          ++call;
        } else {
          EXPECT_EQ(t[k], D(1500)) << k;
        }
        if (k >= 315) {
          EXPECT_EQ(t[k], D(1500)) << k;
        }
      }
      EXPECT_EQ(call > 0, i == 10 && seg != 1);
    }
  }
}

}  // namespace

namespace {

// Alt-G sends the picture again after the 30-second wait; a key during the wait ends the
// repetition and is then read by the screen.
TEST(ColourSstvTransmitter, RepeatModeSendsAgainUntilAKey) {
  constexpr double kTick = 33294.0 / 1193181.0;
  const double picture = (14 + 240) * 16 * kTick;
  struct Case {
    double stop;  // seconds after the end of the first picture
    std::size_t sent;
  } cases[] = {{10.0, 1}, {38.0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop);
    Send(27, PackRgb15(kRed, kGreen, kBlue), 1.5 + picture + c.stop, "Alt-G");
    EXPECT_EQ(g_last_key.character, 'q');
    const std::vector<Phase> vis = PhasesOf(12160);
    ASSERT_EQ(vis.size(), c.sent);
    if (c.sent == 2) {
      // 60 steps of 19 ticks at the transmit rate, the attention tones, then the next VIS.
      const double gap = pc::ToSeconds(vis[1].start - vis[0].end) - picture;
      EXPECT_NEAR(gap, 60 * 19 * kTick + 0.4, 0.1);
    }
  }
}

}  // namespace

namespace {

std::uint16_t g_cursor_index = 1;
ChooserCursorRecord g_cursor_after;
std::uint8_t g_auto_select = 0;

void ContestScreen() {
  ResetStationState();
  Settings.ScreenWidth = 640;
  Settings.ScreenHeight = 480;
  GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver("HICOL32", nullptr));
  GraphMode = 0;
  GraphicsOn(GraphDriver, GraphMode);
  ModeNumber = 27;
  CwIdOn = 0;
  Settings.ContestMode = 1;
  ChooserCursor.index = g_cursor_index;
  ChooserCursor.row = g_cursor_index;
  TransmitSstvColor();
  g_last_key = LastKey;
  g_cursor_after = ChooserCursor;
  g_auto_select = ChooserAutoSelect;
}

// In contest mode Down and Up leave for the chooser, which then takes the next or the previous
// entry without a key; Up on the first entry does not move.
TEST(ColourSstvTransmitter, ContestUpAndDownOpenTheChooserOnTheNeighbouringEntry) {
  struct Case {
    const char* key;
    std::uint16_t index, moved;
  } cases[] = {{"Down", 5, 6}, {"Up", 5, 4}, {"Up", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.index));
    g_cursor_index = c.index;
    testsupport::TempStationFolder folder;
    folder.Install("HICOL32.BGI");
    folder.WriteFile("keys.txt", std::string("key ") + c.key + "\n");
    pc::Options o;
    o.Set("dir", folder.path().string());
    o.Set("front", "headless");
    o.Set("script", (folder / "keys.txt").string());
    o.Set("max-seconds", "10");
    ASSERT_EQ(pc::RunProgramWith(o, {"VELDO30.EXE"}, ContestScreen), 0);
    EXPECT_EQ(g_last_key.character, 0);
    EXPECT_EQ(g_last_key.code, 59);  // F1
    EXPECT_EQ(g_auto_select, 1);
    EXPECT_EQ(g_cursor_after.index, c.moved);
    EXPECT_EQ(g_cursor_after.row, c.moved);
    // Nothing was sent.
    EXPECT_TRUE(PhasesOf(12160).empty());
  }
}

}  // namespace
