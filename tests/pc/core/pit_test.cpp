#include "pc/pit.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "pc/bios.h"
#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "pc/spinwatch.h"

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
  // Fires from a fixed time on, every_units apart (none for 0).
  void Start(Time every_units, Time cost_units) {
    if (every_units == 0) return;
    period = every_units;
    cost = cost_units;
    next = 12345;
    AddEventSource(this);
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
      {33293, 1090, 0, 0, 0}, {37289, 1943, 0, 0, 0},     {65536, 1000, 0, 0, 0},     {7, 2, 0, 0, 0},
      {1001, 3, 0, 0, 0},     {40001, 20000, 0, 0, 0},    {33293, 1090, 7001, 64, 0}, {37289, 485, 3000, 0, 0},
      {24858, 700, 0, 0, 3},  {33293, 1090, 5000, 16, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.divisor << " / " << c.slot);
    std::vector<std::pair<Time, std::uint16_t>> runs[2];
    std::vector<Time> fired[2];
    for (int skip = 0; skip < 2; ++skip) {
      ResetMachineForTest(ClockKind::kSimulated);
      Periodic interrupt;
      interrupt.Start(c.event_period, c.event_cost);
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

// Presses a key at a virtual time.
class KeyAt : public EventSource {
 public:
  Time at = kNever;
  Time NextEvent() const override { return at; }
  void Fire(Time) override {
    PushKey('k', 0x25);
    at = kNever;
  }
};

// A line on a port that toggles at the given times (0 before the first), and promises the value
// of the last read until the next change after it.
class Line : public PortDevice {
 public:
  std::vector<Time> changes;
  std::uint8_t In(std::uint16_t) override {
    read_at_ = Now();
    return static_cast<std::uint8_t>(Passed(read_at_) % 2);
  }
  void Out(std::uint16_t, std::uint8_t) override {}
  Time SteadyUntil(std::uint16_t) const override {
    const std::size_t k = Passed(read_at_);
    return k < changes.size() ? changes[k] : kNever;
  }

 private:
  std::size_t Passed(Time t) const {
    std::size_t k = 0;
    while (k < changes.size() && changes[k] <= t) ++k;
    return k;
  }
  Time read_at_ = 0;
};

// What a busy wait leaves behind: when each wait ended and what it read, the program's own count
// of rounds, the keyboard polls, the keyboard's last look and the events' times.
struct PollTrace {
  std::vector<std::pair<Time, unsigned>> ends;
  std::uint32_t rounds = 0, polls = 0;
  Time last_look = 0;
  std::vector<Time> fired;
  bool operator==(const PollTrace&) const = default;
};
void PrintTo(const PollTrace& t, std::ostream* os) {
  *os << "rounds " << t.rounds << ", polls " << t.polls << ", last look " << t.last_look << ", ends";
  for (std::size_t i = 0; i < t.ends.size() && i < 6; ++i) *os << " " << t.ends[i].first << ":" << t.ends[i].second;
  *os << ", " << t.fired.size() << " events";
}

// Shared by the skip tests: an event with a cost, a key at a time, and every other round one more
// port read (rounds of two lengths in turn, which must not be skipped).
struct PollCase {
  Time event_period, event_cost;  // 0: no event
  double key_at;                  // seconds, 0: no key
  bool extra;
};

template <typename Wait>  // Wait(bool skip, PollTrace&, int& round)
PollTrace RunPolls(const PollCase& c, bool skip, Wait wait) {
  ResetMachineForTest(ClockKind::kSimulated);
  Periodic interrupt;
  interrupt.Start(c.event_period, c.event_cost);
  KeyAt key;
  if (c.key_at > 0) key.at = FromSeconds(c.key_at);
  AddEventSource(&key);
  PollTrace trace;
  int round = 0;
  const std::uint32_t polls = KeyboardPolls();
  wait(skip, trace, round);
  trace.polls = KeyboardPolls() - polls;
  trace.last_look = spinwatch_detail::g_last_look;
  trace.fired = interrupt.fired;
  RemoveEventSource(&interrupt);
  RemoveEventSource(&key);
  return trace;
}

TEST(TickPollSkip, CountdownLoopsEndWhereTheyEndRoundByRound) {
  // A countdown's loop: the tick word read, then the keyboard polled and the tick word read
  // again, until the tick moves on or a key comes; with and without SkipTickPolls the same ticks
  // at the same times, the same polls and last look, events at the same times.
  struct Case {
    std::uint32_t divisor;
    PollCase polls;
  } cases[] = {
      {65536, {0, 0, 0, false}},     {33294, {0, 0, 0, false}},      {31, {0, 0, 0, false}},
      {33294, {7001, 64, 0, false}}, {39164, {0, 0, 0.61, false}},   {33294, {30011, 0, 0, false}},
      {33294, {0, 0, 0, true}},      {33294, {5000, 16, 0.3, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.divisor << " / " << c.polls.event_period << " / " << c.polls.key_at);
    PollTrace traces[2];
    std::uint32_t skipped = 0;
    for (int skip = 0; skip < 2; ++skip) {
      traces[skip] = RunPolls(c.polls, skip == 1, [&](bool skipping, PollTrace& trace, int& round) {
        Program(c.divisor);
        WaitUntil(Now() + 777);
        for (int n = 0; n < 40; ++n) {
          const std::uint16_t start = BiosTickWord();
          std::uint16_t seen = start;
          do {
            SpinRounds(5);  // the skip comes some time after the round's last read
            if (skipping) {
              const std::uint32_t n = SkipTickPolls();
              trace.rounds += n;
              skipped += n;
            }
            ++trace.rounds;
            seen = BiosTickWord();
            if (c.polls.extra && ++round % 2 == 0) InPort(0x61);
          } while (!KeyPressed() && BiosTickWord() == start);
          std::uint8_t ch = 0, scan = 0;
          const bool key = TakeKey(ch, scan);
          trace.ends.emplace_back(Now(), seen + (key ? 0x10000u : 0));
        }
      });
    }
    EXPECT_EQ(traces[1], traces[0]);
    EXPECT_GT(traces[0].rounds, 200u);
    // Most rounds are skipped, unless they differ or a tick lasts only a few of them.
    if (c.polls.extra) {
      EXPECT_EQ(skipped, 0u);
    } else {
      EXPECT_GT(skipped, c.divisor > 1000 ? traces[0].rounds / 2 : 0u);
    }
  }
}

TEST(PortPollSkip, SyncWaitsEndWhereTheyEndRoundByRound) {
  // A wait for a line on a port: the port read, then the keyboard polled, until the line reads 1
  // or a key comes; the program counts its reads. With and without SkipPortPolls the same ends
  // at the same times, the same counts, polls and last look, events at the same times. Without
  // the device's promise nothing is skipped.
  struct Case {
    Time spacing;  // between the line's changes
    bool promise;
    PollCase polls;
  } cases[] = {
      {1731, true, {0, 0, 0, false}},     {173100, true, {0, 0, 0, false}},     {100, true, {0, 0, 0, false}},
      {1731, true, {7001, 64, 0, false}}, {173100, true, {0, 0, 0.21, false}},  {17310, true, {30011, 0, 0, false}},
      {1731, true, {0, 0, 0, true}},      {1731, true, {5000, 16, 0.02, true}}, {17310, false, {0, 0, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.spacing << " / " << c.polls.event_period << " / " << c.polls.key_at);
    PollTrace traces[2];
    std::uint64_t reads[2] = {0, 0};
    std::uint32_t skipped = 0;
    for (int skip = 0; skip < 2; ++skip) {
      traces[skip] = RunPolls(c.polls, skip == 1, [&](bool skipping, PollTrace& trace, int& round) {
        Line line;
        for (int k = 1; k <= 80; ++k) line.changes.push_back(k * c.spacing + k % 3);
        struct NoPromise : Line {
          Time SteadyUntil(std::uint16_t) const override { return std::numeric_limits<Time>::min(); }
        } silent;
        silent.changes = line.changes;
        PortDevice* device = c.promise ? static_cast<PortDevice*>(&line) : &silent;
        RegisterPorts(0x37A, 0x37A, device);
        const std::uint64_t reads_before = bus_detail::g_reads;
        for (int n = 0; n < 40; ++n) {
          std::uint8_t v = 0;
          for (;;) {
            v = InPort(0x37A);
            ++trace.rounds;
            if (c.polls.extra && ++round % 2 == 0) InPort(0x61);
            if ((v & 1) == (n % 2 == 0 ? 1 : 0) || KeyPressed()) break;
            if (skipping) {
              const std::uint32_t k = SkipPortPolls(0x37A);
              trace.rounds += k;
              skipped += k;
            }
          }
          std::uint8_t ch = 0, scan = 0;
          const bool key = TakeKey(ch, scan);
          trace.ends.emplace_back(Now(), v + (key ? 0x100u : 0));
        }
        reads[skipping ? 1 : 0] = bus_detail::g_reads - reads_before;
        UnregisterPorts(0x37A, 0x37A);
      });
    }
    EXPECT_EQ(traces[1], traces[0]);
    EXPECT_EQ(reads[1], reads[0]);
    // Rounds are skipped only where the device promises its value over several rounds.
    if (c.polls.extra || !c.promise || c.spacing < 1000) {
      EXPECT_EQ(skipped, 0u);
    } else {
      EXPECT_GT(skipped, traces[0].rounds / 2);
    }
  }
}

TEST(PortPollSkip, ALongSkippedWaitStillLooksAtTheKeyboard) {
  // A line that never changes and a key after a minute, the spin watch on: the rounds are skipped
  // up to each event (the watch's included) and the wait ends at the key, the machine running.
  ResetMachineForTest(ClockKind::kSimulated);
  StartSpinWatch(ClockKind::kSimulated);
  Line line;
  RegisterPorts(0x37A, 0x37A, &line);
  KeyAt key;
  const Time key_at = FromSeconds(60);
  key.at = key_at;
  AddEventSource(&key);
  std::uint32_t skipped = 0;
  EXPECT_NO_THROW({
    while ((InPort(0x37A) & 1) == 0 && !KeyPressed()) skipped += SkipPortPolls(0x37A);
  });
  EXPECT_GE(Now(), key_at);
  EXPECT_LT(Now(), key_at + 200);
  EXPECT_GT(skipped, 100000u);
  RemoveEventSource(&key);
  UnregisterPorts(0x37A, 0x37A);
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
