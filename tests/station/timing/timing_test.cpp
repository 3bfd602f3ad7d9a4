#include "station/core/timing.h"

#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "pc/pit.h"
#include "station/core/modes.h"
#include "station/core/settings.h"

namespace station {
namespace {

// A printer port whose status and control lines read fixed bytes, recording the data writes.
class FixedPort : public pc::PortDevice {
 public:
  std::uint8_t status = 0xFF;
  std::uint8_t control = 0xCE;
  std::vector<std::uint8_t> writes;
  std::uint8_t In(std::uint16_t port) override { return port == 0x379 ? status : port == 0x37A ? control : 0; }
  void Out(std::uint16_t, std::uint8_t value) override { writes.push_back(value); }
};

class TimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachineForTest(pc::ClockKind::kSimulated);
    pc::RegisterPorts(0x378, 0x37A, &port_);
    Settings.PortAddress = 0x378;
  }
  void TearDown() override { pc::UnregisterPorts(0x378, 0x37A); }
  FixedPort port_;
};

TEST_F(TimingTest, FaxSlotDivisorsForAScreenOf640) {
  struct Case {
    std::uint16_t lpm, slot;
  } cases[] = {{120, 1943}, {480, 485}, {60, 3886}, {240, 971}};
  Settings.ScreenWidth = 640;
  for (const Case& c : cases) {
    LinesPerMinute = c.lpm;
    FaxSampleDivisor();
    EXPECT_EQ(SlotDivisor, c.slot) << c.lpm << " lpm";
  }
}

TEST_F(TimingTest, ReadSampleDecodesStatusBytesForBothConverters) {
  struct Case {
    std::uint16_t resolution;
    std::uint8_t status;
    std::uint16_t sample;
  } cases[] = {
      {1, 0xF8, 0},  {1, 0x80, 15}, {2, 0xFC, 0}, {1, 0x7C, 0},  // 4-bit: bit 2 never counts
      {3, 0xFC, 0},  {3, 0x80, 31}, {3, 0x7C, 1}, {3, 0xF8, 1},  // 5-bit: bit 2 only with bit 7
      {3, 0x84, 30}, {0, 0x88, 14},
  };
  for (const Case& c : cases) {
    Settings.AdResolution = c.resolution;
    SetupAdConverter();
    port_.status = c.status;
    port_.writes.clear();
    ReadSample();
    EXPECT_EQ(Sample, c.sample) << "resolution " << c.resolution << " status " << int(c.status);
    EXPECT_EQ(port_.writes, (std::vector<std::uint8_t>{1, 0, 2}));
  }
}

TEST_F(TimingTest, ConverterSettingsFollowTheResolution) {
  Settings.AdResolution = 3;
  SetupAdConverter();
  EXPECT_EQ(AdMask, 0x7C);
  EXPECT_EQ(AdShift, 2);
  EXPECT_EQ(AdInvert, 31);
  EXPECT_EQ(ExtraShift, 0);
  Settings.AdResolution = 15;  // out of range: the previous settings stay
  SetupAdConverter();
  EXPECT_EQ(AdMask, 0x7C);
  Settings.AdResolution = 2;
  SetupAdConverter();
  EXPECT_EQ(AdMask, 0x78);
  EXPECT_EQ(AdShift, 3);
  EXPECT_EQ(AdInvert, 15);
  EXPECT_EQ(ExtraShift, 1);
}

TEST_F(TimingTest, ReadSampleSpendsTheStrobeWaits) {
  Settings.AdResolution = 3;
  SetupAdConverter();
  const pc::Time fast_start = pc::Now();
  StrobeDelay = 1;
  ReadSample();
  const pc::Time fast = pc::Now() - fast_start;
  const pc::Time slow_start = pc::Now();
  StrobeDelay = 101;
  ReadSample();
  const pc::Time slow = pc::Now() - slow_start;
  EXPECT_EQ(slow - fast, 3 * 2 * 100 * pc::cost::kSpinRound);
}

TEST_F(TimingTest, SyncActiveReadsControlBitOneAndCounts) {
  struct Case {
    std::uint8_t control;
    bool active;
  } cases[] = {{0xCC, true}, {0xCE, false}, {0x00, true}, {0xFF, false}};
  for (const Case& c : cases) {
    port_.control = c.control;
    EXPECT_EQ(SyncActive(), c.active) << int(c.control);
  }
  EXPECT_EQ(SyncReadCount, 4);
  SyncReadCount = 0xFFFF;
  SyncActive();
  EXPECT_EQ(SyncReadCount, 0);
}

TEST_F(TimingTest, TimerDivisorProgramsChannelZeroAndClearsTheTickWord) {
  pc::SetBiosTickWord(1234);
  SetTimerDivisor(37289);
  EXPECT_EQ(pc::Channel0Divisor(), 37289u);
  EXPECT_EQ(pc::BiosTickWord(), 0);
  SetTimerDivisor(0);
  EXPECT_EQ(pc::Channel0Divisor(), 65536u);
  const pc::Time start = pc::Channel0PhaseStart();
  EXPECT_NEAR(static_cast<double>(pc::NextTickAfter(start) - start), 65536.0 * pc::kUnitsPerClock, pc::kUnitsPerClock);
  const std::uint16_t first = ReadTimerCount();
  EXPECT_GT(first, 65500);  // falls from 65536 (reads 0) right after programming
}

TEST_F(TimingTest, LineTickReportsEachLineOnce) {
  TicksPerLine = 4;
  SetTimerDivisor(1000);
  LastLineQuotient = 0;
  EXPECT_FALSE(LineTick());
  pc::WaitUntil(pc::Channel0PhaseStart() + 4 * 1000 * pc::kUnitsPerClock + 1);
  EXPECT_TRUE(LineTick());
  EXPECT_FALSE(LineTick());
  pc::WaitUntil(pc::Channel0PhaseStart() + 7 * 1000 * pc::kUnitsPerClock + 1);
  EXPECT_FALSE(LineTick());
  pc::WaitUntil(pc::Channel0PhaseStart() + 8 * 1000 * pc::kUnitsPerClock + 1);
  EXPECT_TRUE(LineTick());
}

// A line of t ticks at divisor d holds t x 2 x (d div s + 1) slots: every reload adds one.
TEST_F(TimingTest, SlotsPerLineCountedWithTheSlotWait) {
  struct Case {
    std::uint16_t divisor, slot;
    std::uint8_t ticks;
  } cases[] = {{37289, 1943, 4}, {37289, 485, 4}, {33294, 840, 16}, {65535, 1000, 4}};
  for (const Case& c : cases) {
    TicksPerLine = c.ticks;
    SlotDivisor = c.slot;
    SetTimerDivisor(c.divisor);
    LastLineQuotient = 0;
    LastSlot = static_cast<std::uint16_t>(ReadTimerCount() / c.slot);
    while (!LineTick()) WaitSlot();
    long slots = 0;
    do {
      WaitSlot();
      ++slots;
    } while (!LineTick());
    EXPECT_EQ(slots, c.ticks * 2L * (c.divisor / c.slot + 1)) << c.divisor << " / " << c.slot;
  }
}

TEST_F(TimingTest, TonesReloadOnlyTheDivisorWhileSounding) {
  ToneOn(1200);
  ToneOn(1500);
  ToneOn(18);  // ignored
  ToneOff();
  const auto& line = pc::SpeakerTimeline();
  ASSERT_EQ(line.size(), 3u);
  EXPECT_EQ(line[0].divisor, 1193181u / 1200);
  EXPECT_TRUE(line[0].on);
  EXPECT_EQ(line[1].divisor, 1193181u / 1500);
  EXPECT_TRUE(line[1].on);
  EXPECT_FALSE(line[2].on);
  EXPECT_EQ(pc::InPort(0x61) & 3, 0);
}

TEST_F(TimingTest, SweepsRiseFrom400To2000AndEndSilent) {
  SweepTone();
  const auto& line = pc::SpeakerTimeline();
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.front().divisor, 1193181u / 400);
  EXPECT_FALSE(line.back().on);
  EXPECT_EQ(line[line.size() - 2].divisor, 1193181u / 2000);
  for (std::size_t i = 1; i + 1 < line.size(); ++i) EXPECT_LE(line[i].divisor, line[i - 1].divisor);
}

// Pushes a key at a virtual time.
class KeyAt : public pc::EventSource {
 public:
  pc::Time at = pc::kNever;
  pc::Time NextEvent() const override { return at; }
  void Fire(pc::Time) override {
    at = pc::kNever;
    pc::PushKey(' ', 0x39);
  }
};

TEST_F(TimingTest, ToneUntilKeySoundsUntilAKeyWaitsAndLeavesIt) {
  pc::Options options;
  pc::InitBios(options);
  pc::InitRuntime(options);
  KeyAt key;
  key.at = pc::FromMillis(300);
  pc::AddEventSource(&key);
  ToneUntilKey(1200);
  pc::RemoveEventSource(&key);
  EXPECT_GE(pc::Now(), pc::FromMillis(300));
  EXPECT_LT(pc::Now(), pc::FromMillis(301));
  EXPECT_TRUE(pc::KeyWaiting());
  EXPECT_DOUBLE_EQ(pc::SpeakerFrequencyAt(pc::FromMillis(150)), 1193181.0 / (1193181 / 1200));
  EXPECT_EQ(pc::SpeakerFrequencyAt(pc::Now()), 0.0);
}

}  // namespace
}  // namespace station
