#include "pc/pit.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace pc {
namespace {

void Program(std::uint32_t divisor) {
  OutPort(0x43, 0x36);
  OutPort(0x40, divisor & 0xFF);
  OutPort(0x40, (divisor >> 8) & 0xFF);
}

std::uint16_t Latch() {
  OutPort(0x43, 0x06);
  std::uint8_t lo = InPort(0x40);
  std::uint8_t hi = InPort(0x40);
  return static_cast<std::uint16_t>(hi << 8 | lo);
}

class PitTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachineForTest(ClockKind::kSimulated); }
  // Moves to a whole number of input clocks after the last programming.
  void AtClock(std::int64_t n) { WaitUntil(Channel0PhaseStart() + n * kUnitsPerClock); }
};

TEST_F(PitTest, CountFallsByTwoAndReloadsTwicePerPeriod) {
  Program(1000);
  const Time start = Channel0PhaseStart();
  struct Case {
    std::int64_t clock;
    std::uint16_t count;
  } cases[] = {{0, 1000}, {1, 998}, {499, 2}, {500, 1000}, {501, 998}, {999, 2}, {1000, 1000}, {1250, 500}};
  for (const Case& c : cases) {
    EXPECT_EQ(Channel0CountAt(start + c.clock * kUnitsPerClock), c.count) << "clock " << c.clock;
  }
}

TEST_F(PitTest, OddDivisorHalvesDifferByOneClock) {
  Program(7);
  const Time start = Channel0PhaseStart();
  std::uint16_t expected[] = {6, 4, 2, 0, 6, 4, 2, 6};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Channel0CountAt(start + k * kUnitsPerClock), expected[k]) << k;
}

TEST_F(PitTest, LatchReadsLowThenHighAndHoldsTheValue) {
  Program(40000);
  AtClock(100);
  OutPort(0x43, 0x06);
  const std::uint16_t latched = Channel0CountAt(Now());
  AtClock(5000);  // time moves on; the latch keeps its value until both bytes are read
  std::uint8_t lo = InPort(0x40);
  std::uint8_t hi = InPort(0x40);
  EXPECT_EQ(static_cast<std::uint16_t>(hi << 8 | lo), latched);
  EXPECT_NE(Latch(), latched);
}

TEST_F(PitTest, OneTickPerPeriodAndPhaseRestartsOnProgramming) {
  Program(37289);
  SetBiosTickWord(0);
  const Time start = Channel0PhaseStart();
  EXPECT_EQ(NextTickAfter(Now()), start + 37289 * kUnitsPerClock);
  WaitUntil(start + 37289 * kUnitsPerClock - 100);
  EXPECT_EQ(BiosTickWord(), 0);
  WaitUntil(start + 37289 * kUnitsPerClock);
  EXPECT_EQ(BiosTickWord(), 1);
  WaitUntil(start + 10 * 37289 * kUnitsPerClock + 5);
  EXPECT_EQ(BiosTickWord(), 10);
  // Reprogramming keeps the word and starts a new full period.
  Program(1000);
  const Time again = Channel0PhaseStart();
  WaitUntil(again + 999 * kUnitsPerClock - 100);
  EXPECT_EQ(BiosTickWord(), 10);
  WaitUntil(again + 1000 * kUnitsPerClock);
  EXPECT_EQ(BiosTickWord(), 11);
}

TEST_F(PitTest, TickWordIsWritableAndWraps) {
  Program(1000);
  SetBiosTickWord(0xFFFF);
  WaitUntil(NextTickAfter(Now()));
  EXPECT_EQ(BiosTickWord(), 0);
  SetBiosTickWord(500);
  WaitUntil(NextTickAfter(Now()));
  EXPECT_EQ(BiosTickWord(), 501);
}

TEST_F(PitTest, DivisorZeroIsTheLongestPeriod) {
  Program(0);
  EXPECT_EQ(Channel0Divisor(), 65536u);
  const Time start = Channel0PhaseStart();
  EXPECT_EQ(Channel0CountAt(start), 0);  // 65536 reads as 0
  EXPECT_EQ(Channel0CountAt(start + kUnitsPerClock), 65534);
  EXPECT_EQ(NextTickAfter(start), start + 65536 * kUnitsPerClock);
}

TEST_F(PitTest, SlotsPerLineFollowTheReloadRule) {
  // A line of t ticks at divisor d holds t * 2 * (d div s + 1) slots counted by a slot wait.
  struct Case {
    std::uint32_t divisor, slot;
  } cases[] = {{37289, 1943}, {33294, 699}, {65535, 1000}};
  for (const Case& c : cases) {
    ResetMachineForTest(ClockKind::kSimulated);
    Program(c.divisor);
    SetBiosTickWord(0);
    const int ticks = 3;
    std::uint16_t last = static_cast<std::uint16_t>(Latch() / c.slot);
    long slots = 0;
    while (BiosTickWord() < ticks) {
      std::uint16_t q = static_cast<std::uint16_t>(Latch() / c.slot);
      if (q != last) {
        ++slots;
        last = q;
      }
    }
    // The reload at the programming itself is the first boundary of the line.
    EXPECT_EQ(slots + 1, ticks * 2L * (c.divisor / c.slot + 1)) << "divisor " << c.divisor;
  }
}

TEST_F(PitTest, SpeakerTimelineRecordsGateAndPhaseContinuousChanges) {
  OutPort(0x43, 0xB6);
  OutPort(0x42, 1193181 / 1200 & 0xFF);
  OutPort(0x42, (1193181 / 1200) >> 8);
  EXPECT_TRUE(SpeakerTimeline().empty());  // gate still off
  OutPort(0x61, InPort(0x61) | 3);
  WaitUntil(Now() + FromMillis(10));
  OutPort(0x42, (1193181 / 1500) & 0xFF);  // reload only: no gap
  OutPort(0x42, (1193181 / 1500) >> 8);
  WaitUntil(Now() + FromMillis(10));
  OutPort(0x61, InPort(0x61) & ~3);
  const auto& tl = SpeakerTimeline();
  ASSERT_EQ(tl.size(), 3u);
  EXPECT_TRUE(tl[0].on);
  EXPECT_EQ(tl[0].divisor, 1193181u / 1200);
  EXPECT_TRUE(tl[1].on);
  EXPECT_EQ(tl[1].divisor, 1193181u / 1500);
  EXPECT_FALSE(tl[2].on);
  EXPECT_NEAR(SpeakerFrequencyAt(tl[0].t + 1), 1200.0, 1.0);
  EXPECT_NEAR(SpeakerFrequencyAt(tl[1].t + 1), 1500.0, 1.0);
  EXPECT_EQ(SpeakerFrequencyAt(tl[2].t), 0.0);
}

TEST_F(PitTest, SpeakerTimelineWithoutAnOutputKeepsTheLastHourOnly) {
  // A beep every 2 s for five hours, nobody rendering the speaker.
  OutPort(0x43, 0xB6);
  OutPort(0x42, (1193181 / 1000) & 0xFF);
  OutPort(0x42, (1193181 / 1000) >> 8);
  std::size_t largest = 0;
  for (int beep = 0; beep < 5 * 1800; ++beep) {
    OutPort(0x61, InPort(0x61) | 3);
    WaitUntil(Now() + FromMillis(100));
    OutPort(0x61, InPort(0x61) & ~3);
    WaitUntil(Now() + FromMillis(1900));
    largest = std::max(largest, SpeakerTimeline().size());
  }
  const auto& tl = SpeakerTimeline();
  EXPECT_LE(largest, 2u * 2 * 3600);  // at most two hours of beeps, two entries each
  EXPECT_LE(tl.front().t, Now() - FromSeconds(3600)) << "the last hour is all there";
  EXPECT_FALSE(tl.back().on);
}

// An interrupt-like event: fires every period units and spends cost units each time.
class Periodic : public EventSource {
 public:
  Time next = kNever, period = 0, cost = 0;
  std::vector<Time> fired;
  Time NextEvent() const override { return next; }
  void Fire(Time now) override {
    fired.push_back(now);
    Spend(cost);
    next += period;
  }
};

TEST(TimerPollSkip, PollLoopsEndWhereTheyEndRoundByRound) {
  // Poll loops waiting for count div slot to change, each slot followed by some work; with and
  // without SkipTimerPolls the same readings at the same times, events at the same times.
  struct Case {
    std::uint32_t divisor, slot;
    Time event_period, event_cost;  // 0: no event
    int extra_every;                // every n-th round does one more port read (0: never)
  } cases[] = {
      {33293, 1090, 0, 0, 0},    {37289, 1943, 0, 0, 0},      {65536, 1000, 0, 0, 0},  {7, 2, 0, 0, 0},
      {1001, 3, 0, 0, 0},        {40001, 20000, 0, 0, 0},     {33293, 1090, 7001, 64, 0},
      {37289, 485, 3000, 0, 0},  {24858, 700, 0, 0, 3},       {33293, 1090, 5000, 16, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.divisor << " / " << c.slot);
    std::vector<std::pair<Time, std::uint16_t>> runs[2];
    std::vector<Time> fired[2];
    for (int skip = 0; skip < 2; ++skip) {
      ResetMachineForTest(ClockKind::kSimulated);
      Periodic interrupt;
      if (c.event_period > 0) {
        interrupt.period = c.event_period;
        interrupt.cost = c.event_cost;
        interrupt.next = 12345;
        AddEventSource(&interrupt);
      }
      Program(c.divisor);
      WaitUntil(Now() + 777);  // not at the start of a clock
      std::uint16_t last = static_cast<std::uint16_t>(Latch() / c.slot);
      for (int n = 0; n < 200; ++n) {
        int round = 0;
        for (;;) {
          DisableInterrupts();
          const std::uint16_t q = static_cast<std::uint16_t>(Latch() / c.slot);
          EnableInterrupts();
          if (c.extra_every > 0 && ++round % c.extra_every == 0) InPort(0x61);
          if (q != last) break;
          if (skip == 1) SkipTimerPolls(static_cast<std::uint16_t>(c.slot), last);
        }
        last = static_cast<std::uint16_t>(Latch() / c.slot);
        runs[skip].emplace_back(Now(), last);
        SpinRounds(static_cast<std::uint32_t>(n % 7) * 40);  // the work between slots
      }
      fired[skip] = interrupt.fired;
      RemoveEventSource(&interrupt);
    }
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_EQ(fired[1], fired[0]);
  }
}

TEST(TimerPollSkip, RealTimeIsLeftAlone) {
  ResetMachineForTest(ClockKind::kReal);
  Program(33293);
  for (int i = 0; i < 3; ++i) {
    Latch();
    const Time before = Now();
    SkipTimerPolls(1090, static_cast<std::uint16_t>(Channel0CountAt(before) / 1090));
    EXPECT_LT(Now() - before, FromMillis(100));
  }
}

TEST(BusTest, UnknownPortsReadFFAndIgnoreWrites) {
  ResetMachineForTest(ClockKind::kSimulated);
  OutPort(0x2F8, 0x12);
  EXPECT_EQ(InPort(0x2F8), 0xFF);
  const Time before = Now();
  InPort(0x2F8);
  EXPECT_EQ(Now() - before, cost::kPortAccess);
}

}  // namespace
}  // namespace pc
