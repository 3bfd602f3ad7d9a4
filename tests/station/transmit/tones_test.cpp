/*
 * Checks what the tone senders put on the speaker, on a machine whose simulated clock lets lengths
 * be measured closely. Most tests note the time before and after a call, and Segments turns the
 * speaker's record between the two into stretches with a divisor, a start and an end, where
 * divisor 0 is silence. The signalling tests drive a freshly reset machine directly, while the
 * identification tests go through RunInMachine with a graphics screen, because the text is also
 * drawn as it is sent. State left behind counts as much as the tones: the timer's divisor, the
 * speaker gate and the pixels under the text.
 */
#include "station/main/state.h"
#include "station/transmit/tones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "pc/bus.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "common/colors/colors.h"
#include "station/core/inputtext.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/screen/tools.h"
#include "tests/station/transmit/transmit_support.h"

namespace station {
namespace {

using transmit::Segment;
using transmit::Segments;

constexpr std::uint32_t kPitHz = 1193181;
// The division truncates: 1600 Hz gives 745 from 745.7. Divisors are compared exactly, so the
// tested code has to round the same way.
constexpr std::uint32_t Div(std::uint32_t hz) { return kPitHz / hz; }
constexpr pc::Time Clocks(double n) { return static_cast<pc::Time>(n * pc::kUnitsPerClock); }

class TonesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachineForTest(pc::ClockKind::kSimulated);
    // An arbitrary mark: SendVisCode must leave this 7 in place.
    TicksPerLine = 7;
  }
};

TEST_F(TonesTest, MorseTableHoldsTheInternationalCodesAndTheExtraSigns) {
  const std::map<char, std::uint8_t> bytes = {
      {'A', 0x05}, {'E', 0x02}, {'T', 0x03}, {'Q', 0x1D},  {'Z', 0x1C}, {'0', 0x3F}, {'5', 0x20},
      {'9', 0x3E}, {'"', 0x52}, {'(', 0x6D}, {')', 0x6D},  {',', 0x5E}, {'-', 0x61}, {'/', 0x32},
      {'=', 0x31}, {'?', 0x4C}, {'[', 0x15}, {'\\', 0x1E}, {']', 0x2D},
  };
  for (const auto& [c, b] : bytes) EXPECT_EQ(MorseTable[c - 0x20], b) << c;
  for (char c : std::string(" !#$%&'*+.:;<>@^_")) EXPECT_EQ(MorseTable[c - 0x20], 0) << c;
  // An entry of 0 means a character without code, which is sent as silence, so a letter or digit
  // at 0 would vanish from the identification.
  for (char c = 'A'; c <= 'Z'; ++c) EXPECT_NE(MorseTable[c - 0x20], 0) << c;
  for (char c = '0'; c <= '9'; ++c) EXPECT_NE(MorseTable[c - 0x20], 0) << c;
}

TEST_F(TonesTest, AttentionBeepAlternatesFourTonesOf100Ms) {
  const pc::Time t0 = pc::Now();
  AttentionBeep();
  const pc::Time t1 = pc::Now();
  const auto segments = Segments(t0, t1);
  ASSERT_EQ(segments.size(), 4u);
  const std::uint32_t expected[] = {Div(1600), Div(2200), Div(1600), Div(2200)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(segments[i].divisor, expected[i]) << i;
    // The fourth tone is still sounding when the call returns, so it has no finished length to
    // measure.
    if (i < 3) {
      EXPECT_NEAR(pc::ToSeconds(segments[i].end - segments[i].start), 0.100, 0.0005) << i;
    }
  }
  EXPECT_DOUBLE_EQ(pc::SpeakerFrequencyAt(pc::Now()), static_cast<double>(kPitHz) / Div(2200));
}

// The VIS of every mode code: leader, start bit, the eight bits least significant first, stop
// bit, each step a whole number of 12160-clock ticks.
TEST_F(TonesTest, VisCodesOfEveryModeAreSentBitByBitAtTheirTickLengths) {
  for (std::uint8_t code : {0xAC, 0x3C, 0xB7, 0xCC, 0x48, 0x12, 0x1E}) {
    pc::ResetMachineForTest(pc::ClockKind::kSimulated);
    ResetStationState();
    TicksPerLine = 7;
    // Pairs of hertz and ticks. A tick is 12160 / 1193181 s, about 10.2 ms, so 29 ticks last about
    // 296 ms and 3 ticks about 31 ms.
    std::vector<std::pair<std::uint32_t, int>> steps = {{1200, 1}, {1900, 29}, {1200, 1}, {1900, 29}, {1200, 3}};
    for (int bit = 0; bit < 8; ++bit) steps.push_back({(code >> bit & 1) ? 1100u : 1300u, 3});
    steps.push_back({1200, 3});
    // Neighbouring steps of the same tone come back as one segment. Code 0xAC sends the bits 0, 0,
    // 1, 1, 0, 1, 0, 1, so its 14 steps merge into 12.
    std::vector<std::pair<std::uint32_t, int>> merged;
    for (const auto& s : steps) {
      if (!merged.empty() && merged.back().first == s.first) {
        merged.back().second += s.second;
      } else {
        merged.push_back(s);
      }
    }

    const pc::Time t0 = pc::Now();
    SendVisCode(code);
    const pc::Time t1 = pc::Now();
    const auto segments = Segments(t0, t1);
    ASSERT_EQ(segments.size(), merged.size()) << std::hex << int(code);
    for (std::size_t i = 0; i < merged.size(); ++i) {
      EXPECT_EQ(segments[i].divisor, Div(merged[i].first)) << std::hex << int(code) << " step " << i;
      // The stop bit's tone stays on after the call, so the last segment has no end to check.
      if (i + 1 < merged.size()) {
        EXPECT_NEAR(segments[i].end - segments[i].start, Clocks(12160.0 * merged[i].second), Clocks(50))
            << std::hex << int(code) << " step " << i;
      }
    }
    EXPECT_EQ(pc::Channel0Divisor(), 12160u);
    EXPECT_EQ(TicksPerLine, 7);
    EXPECT_EQ(pc::SpeakerTimeline().back().divisor, Div(1200));
    EXPECT_TRUE(pc::SpeakerTimeline().back().on);
    // The BIOS tick word counts at 98.1 Hz from the programming of the timer.
    const std::uint16_t ticks = pc::BiosTickWord();
    pc::WaitUntil(pc::Now() + pc::FromSeconds(1.0));
    EXPECT_NEAR(pc::BiosTickWord() - ticks, 98, 1);
  }
}

TEST_F(TonesTest, FaxStartAndStopSignalsAlternateAtTheModesRateForAbout6Seconds) {
  struct Case {
    std::uint16_t mode;
    std::uint8_t which;
    std::uint16_t rate;  // what the signal should use
  } cases[] = {{3, 1, 300}, {3, 0, 450}, {18, 1, 675}, {18, 0, 225}, {12, 1, 500}};
  for (const Case& c : cases) {
    pc::ResetMachineForTest(pc::ClockKind::kSimulated);
    // Entries not set below have to be 0, since that is how mode 12 comes to use the kept
    // StartToneRate of 500.
    for (auto& row : Settings.ModeTimingTable) std::fill(std::begin(row), std::end(row), 0);
    // Mode 3 finds its start and stop rates in row 3, columns 1 and 2; mode 18 finds them in row
    // 2, columns 3 and 4.
    Settings.ModeTimingTable[3][1] = 300;
    Settings.ModeTimingTable[3][2] = 450;
    Settings.ModeTimingTable[2][3] = 675;
    Settings.ModeTimingTable[2][4] = 225;
    // A call can overwrite these with rates from the table, so they are set afresh for each case.
    StartToneRate = 500;  // kept by modes without tone rates in the table
    StopToneRate = 0;
    ModeNumber = c.mode;
    EffectiveDivisor = 33294;

    const pc::Time t0 = pc::Now();
    SendStartStopTone(c.which);
    const pc::Time t1 = pc::Now();
    EXPECT_EQ(pc::Channel0Divisor(), 33294u) << c.mode;
    const auto segments = Segments(t0, t1);
    ASSERT_GT(segments.size(), 100u) << c.mode;
    // 2300 and 1500 Hz alternate from the start; the last tone is 1500 Hz.
    for (std::size_t i = 0; i < segments.size(); ++i) {
      ASSERT_EQ(segments[i].divisor, i % 2 == 0 ? Div(2300) : Div(1500)) << c.mode << " segment " << i;
    }
    EXPECT_EQ(segments.back().divisor, Div(1500));
    // One pair lasts 1/rate (most pairs; the timer's reload shortens a few).
    std::vector<pc::Time> pairs;
    for (std::size_t i = 0; i + 1 < segments.size(); i += 2) pairs.push_back(segments[i + 1].end - segments[i].start);
    // Brings the median to the middle without a full sort. The few shortened pairs cannot shift it
    // as they would shift a mean.
    std::nth_element(pairs.begin(), pairs.begin() + pairs.size() / 2, pairs.end());
    EXPECT_NEAR(pc::ToSeconds(pairs[pairs.size() / 2]), 1.0 / c.rate, 0.01 / c.rate) << c.mode;
    // 111 timer runs of 65535 clocks are about 6.10 s, with two periods of the alternation allowed
    // as error. It is measured from start to start, which leaves out the length of the last tone.
    EXPECT_NEAR(pc::ToSeconds(segments.back().start - segments.front().start), 111 * 65535.0 / kPitHz, 2.0 / c.rate)
        << c.mode;
  }
}

TEST_F(TonesTest, ARateOfZeroSendsNoSignalAndStillRestoresTheTimer) {
  for (auto& row : Settings.ModeTimingTable) std::fill(std::begin(row), std::end(row), 0);
  // Only the start rate is given; the stop rate of mode 1 stays 0, and the stop signal is the one
  // requested.
  Settings.ModeTimingTable[1][1] = 300;
  ModeNumber = 1;
  EffectiveDivisor = 31000;
  const pc::Time t0 = pc::Now();
  SendStartStopTone(0);
  EXPECT_TRUE(Segments(t0, pc::Now()).empty() || Segments(t0, pc::Now()).front().divisor == 0);
  EXPECT_EQ(pc::Channel0Divisor(), 31000u);
  // The start rate is taken from the table even though only the stop signal was asked for.
  EXPECT_EQ(StartToneRate, 300);
  EXPECT_EQ(StopToneRate, 0);
}

// Morse identification on a graphics screen. The timer runs at 43006 clocks, so that a unit (one
// change of the count div 5376) is 2687 or 2688 clocks throughout.
class CwIdTest : public ::testing::Test {
 protected:
  void SetUp() override { transmit::PrepareFolder(folder_); }
  testsupport::TempStationFolder folder_;
};

// Elements of a text as (on, units) stretches: dit 20, dah 60, 20 after each element, 60 more
// after a character, 100 for a character without code.
std::vector<std::pair<bool, int>> ExpectedUnits(const std::vector<std::string>& patterns) {
  std::vector<std::pair<bool, int>> out;
  // Joins stretches of the same kind, as the speaker's record does. After the E of "DE LA1AB" the
  // silence is 20 + 60 + 100 = 180 units.
  auto add = [&](bool on, int n) {
    if (!out.empty() && out.back().first == on) {
      out.back().second += n;
    } else {
      out.push_back({on, n});
    }
  };
  for (const std::string& p : patterns) {
    if (p.empty()) add(false, 100);
    for (char e : p) {
      add(true, e == '-' ? 60 : 20);
      add(false, 20);
    }
    if (!p.empty()) add(false, 60);
  }
  return out;
}

TEST_F(CwIdTest, SendsTheComposedTextInUpperCaseAtTheSetToneAndRestoresTheStrip) {
  // In the second row the empty partner adds nothing to the text, not even a space, and 0x9B
  // becomes 0x9D in upper case. Characters without code stay in the text but are sent as silence.
  struct Case {
    const char* name;
    std::uint8_t option;
    std::vector<std::string> partners;
    std::string call;
    std::string text;
    std::vector<std::string> patterns;  // one per character, "" for silence
  } cases[] = {
      {"own call", 1, {}, "la1ab", "DE LA1AB", {"-..", ".", "", ".-..", ".-", ".----", ".-", "-..."}},
      {"partners",
       2,
       {"sm.x", "", ",", "\x9bo"},
       "k1t",
       "SM.X , \x9dO DE K1T",
       {"...", "--", "", "-..-", "", ".----.", "", "", "---", "", "-..", ".", "", "-.-", ".----", "-"}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint16_t> before, after;
    std::string sent;
    std::vector<Segment> segments;
    std::uint16_t tone_divisor = 0;
    const int code = transmit::RunInMachine(folder_, "", [&] {
      transmit::StartGraphics();
      // Lines of changing colour fill the bottom 20 rows, so a strip that was cleared or put back
      // shifted would differ from the first capture.
      for (int i = 0; i < 640; i += 3) {
        pc::SetColor(DrawColor(static_cast<std::uint16_t>(i * 51)));
        pc::Line(i, 460, i, 479);
      }
      before = transmit::Capture(640, 480);
      // Slots count from 1, and the unused ones are emptied so that no other call gets into the
      // text.
      for (int i = 1; i <= kQsoPartners; ++i) {
        QsoPartnerCalls[i] = i <= static_cast<int>(c.partners.size()) ? c.partners[i - 1] : "";
      }
      Settings.OwnCall = c.call;
      CwIdOn = 1;
      Settings.CwToneHz = 740;
      SetTimerDivisor(43006);
      const pc::Time t0 = pc::Now();
      SendCwId(c.option);
      segments = Segments(t0, pc::Now());
      sent = InputText;
      tone_divisor = static_cast<std::uint16_t>(kPitHz / 740);
      after = transmit::Capture(640, 480);
    });
    ASSERT_EQ(code, 0) << c.name;
    EXPECT_EQ(sent, c.text) << c.name;
    EXPECT_TRUE(before == after) << c.name << ": the bottom strip is not restored";

    while (!segments.empty() && segments.front().divisor == 0) segments.erase(segments.begin());
    // The loop above drops the silence before the first tone, so a case has to begin with a
    // character that has a code.
    const auto expected = ExpectedUnits(c.patterns);
    ASSERT_EQ(segments.size(), expected.size()) << c.name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(segments[i].divisor != 0, expected[i].first) << c.name << " " << i;
      if (segments[i].divisor != 0) {
        EXPECT_EQ(segments[i].divisor, tone_divisor) << c.name << " " << i;
      }
      // 2687.75 is 43006 / 16, the mean length of a unit in clocks.
      const double units = static_cast<double>(segments[i].end - segments[i].start) / Clocks(2687.75);
      // The first unit starts wherever the count stands; the last stretch includes the strip's
      // restoring.
      const double slack = i == 0 ? 2.0 : i + 1 == expected.size() ? 0.5 : 0.1;
      EXPECT_NEAR(units, expected[i].second, slack) << c.name << " stretch " << i;
    }
  }
}

// The cells of the bottom strip that show a letter, seen at every element's tone.
std::vector<int> g_shown_cells;
// Reads the screen at the moment a tone starts and notes the rightmost of cells 1 to 12 with a
// pixel that is not black, or 0 for a blank strip. A cell is 8 pixels wide, so cell 1 covers x
// from 8 to 15.
void NoteShownCells(const pc::ToneEvent& e) {
  if (!e.on) return;
  int highest = 0;
  for (int cell = 1; cell <= 12; ++cell) {
    for (int y = 470; y < 480 && highest < cell; ++y) {
      for (int x = 8 * cell; x < 8 * cell + 8; ++x) {
        if (transmit::PixelWord(x, y) != 0) {
          highest = cell;
          break;
        }
      }
    }
  }
  g_shown_cells.push_back(highest);
}

TEST_F(CwIdTest, EachLetterAppearsOnTheStripAsItIsSent) {
  g_shown_cells.clear();
  const int code = transmit::RunInMachine(folder_, "", [&] {
    transmit::StartGraphics();
    for (auto& call : QsoPartnerCalls) call.clear();
    Settings.OwnCall = "la1ab";
    CwIdOn = 1;
    SetTimerDivisor(65535);
    pc::SetToneListener(NoteShownCells);
    SendCwId(1);
    // Removed before the callback ends, so that later tones are not noted.
    pc::SetToneListener(nullptr);
  });
  ASSERT_EQ(code, 0);
  // D E (space) L A 1 A B: one entry per element.
  const std::vector<int> expected = {1, 1, 1, 2, 4, 4, 4, 4, 5, 5, 6, 6, 6, 6, 6, 7, 7, 8, 8, 8, 8};
  EXPECT_EQ(g_shown_cells, expected);
}

TEST_F(CwIdTest, DisabledIdentificationOrOptionZeroSendsNothing) {
  for (auto [on, option] : {std::pair<int, int>{0, 1}, {1, 0}}) {
    // These start values are the opposite of what is expected, so a callback that never ran could
    // not pass.
    std::string sent = "x";
    std::vector<pc::ToneEvent> events;
    bool gate = true;
    const int code = transmit::RunInMachine(folder_, "", [&] {
      transmit::StartGraphics();
      Settings.OwnCall = "LA1AB";
      CwIdOn = static_cast<std::uint8_t>(on);
      // A tone is left running on purpose: SendCwId must switch it off even when it has nothing to
      // send.
      ToneOn(1000);
      // Counted after ToneOn, so that the only event left to find is the switch-off.
      const std::size_t n0 = pc::SpeakerTimeline().size();
      SendCwId(static_cast<std::uint8_t>(option));
      events.assign(pc::SpeakerTimeline().begin() + static_cast<long>(n0), pc::SpeakerTimeline().end());
      sent = InputText;
      // Bits 0 and 1 of port 61h are the timer's gate and the speaker's data line; either one
      // still set counts as left on.
      gate = (pc::InPort(0x61) & 3) != 0;
    });
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(gate) << "the tone is left on";
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].on);
  }
}

}  // namespace
}  // namespace station
