// The frequency counter on the machine's UART: measured values from known square waves, the
// wrapping interrupt count, installation and removal on the interrupt controller.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "freqscan/freqscan.h"
#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "pc/runtime.h"
#include "pc/serial.h"

namespace {

void Start(const std::string& signal, const std::string& line) {
  pc::ResetMachineForTest();
  pc::Options o;
  o.Set("serial-in", signal);
  o.Set("serial-line", line);
  pc::InitSerial(o);
  freqscan::ComPortAddress = 0x3F8;
  freqscan::IrqNumber = 4;
  freqscan::Frequency = 0;
  freqscan::InterruptTotal = 0;
  freqscan::EdgeCount = 0;
  freqscan::PeriodSum = 0;
  freqscan::LastCount = 0;
  freqscan::ResetPitRate();
  freqscan::SavedIrqVector = pc::GetIntVec(12);
  freqscan::InstallCounter();
}

TEST(FrequencyCounter, KnownSquareWavesReadWithinOneCountOfTheMeanPeriod) {
  struct Case {
    double hz;
    const char* line;
    double reads;  // the frequency the counter should see
  };
  const Case cases[] = {
      {1000, "dsr", 1000}, {1000, "cts", 1000}, {2300, "dcd", 2300},
      {2300, "cts", 2300}, {1500, "dsr", 1500}, {1000, "ri", 500},  // the ring input interrupts once per period
      {440, "ri", 220},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hz) + " Hz on " + c.line);
    Start("square:" + std::to_string(c.hz), c.line);
    // Sample the value repeatedly over half a second: every group of four must read right.
    for (int ms = 50; ms <= 500; ms += 50) {
      pc::WaitUntil(pc::FromMillis(ms));
      const double mean_count = 1193181.0 / c.reads;  // twice the clocks between interrupts
      ASSERT_GT(freqscan::Frequency, 1);
      const double divisor = 1193181.0 / freqscan::Frequency;
      EXPECT_NEAR(divisor, mean_count, 1.5) << "read " << freqscan::Frequency;
    }
  }
}

TEST(FrequencyCounter, ThousandHertzReadsExactlyThousand) {
  Start("square:1000", "dsr");
  pc::WaitUntil(pc::FromMillis(100));
  EXPECT_EQ(freqscan::Frequency, 1000);
}

TEST(FrequencyCounter, InterruptTotalWrapsAtEightBitsAndStopsWithoutSignal) {
  Start("square:1000", "cts");
  pc::WaitUntil(pc::FromMillis(300) + pc::FromMicros(100));
  EXPECT_EQ(freqscan::InterruptTotal, 600 % 256);
  EXPECT_EQ(pc::InterruptsServed(4), 600u);

  Start("none", "cts");
  freqscan::Frequency = 777;
  pc::WaitUntil(pc::FromMillis(300));
  EXPECT_EQ(freqscan::InterruptTotal, 0);
  EXPECT_EQ(freqscan::Frequency, 777) << "no signal keeps the last value";
}

TEST(FrequencyCounter, InstallProgramsTheUartAndRemoveRestoresVectorAndMask) {
  Start("none", "cts");
  EXPECT_EQ(pc::GetIntVec(12), &freqscan::ModemStatusCounter);
  EXPECT_EQ(pc::InPort(0x3F8 + 1), 0x08) << "modem-status interrupts only";
  EXPECT_EQ(pc::InPort(0x3F8 + 3), 0x00) << "divisor latch closed";
  EXPECT_EQ(pc::InPort(0x3F8 + 4), 0x0A);
  pc::OutPort(0x3F8 + 3, 0x80);
  EXPECT_EQ(pc::InPort(0x3F8 + 0), 1);
  EXPECT_EQ(pc::InPort(0x3F8 + 1), 0);
  pc::OutPort(0x3F8 + 3, 0x00);
  EXPECT_EQ(pc::InPort(0x21), 0xB8 & 0xEF);

  // Other lines keep their mask bits through install and removal.
  pc::OutPort(0x21, 0x06);
  freqscan::RemoveCounter();
  EXPECT_EQ(pc::InPort(0x21), 0x16);
  EXPECT_EQ(pc::GetIntVec(12), nullptr);
  EXPECT_EQ(pc::InPort(0x3F8 + 4), 0x0A);
  EXPECT_EQ(pc::InPort(0x3F8 + 1), 0x08) << "the interrupt enable register stays";
  pc::SetModemInput(0x3F8, pc::ModemLine::kCts, true);
  for (int i = 0; i < 5; ++i) pc::InPort(0x80);
  EXPECT_EQ(freqscan::InterruptTotal, 0) << "the line is masked again";

  // Line 3 on the second port.
  freqscan::ComPortAddress = 0x2F8;
  freqscan::IrqNumber = 3;
  freqscan::InstallCounter();
  EXPECT_EQ(pc::InPort(0x21), 0x16 & 0xF7);
  EXPECT_EQ(pc::GetIntVec(11), &freqscan::ModemStatusCounter);
  pc::SetModemInput(0x2F8, pc::ModemLine::kDcd, true);
  for (int i = 0; i < 5; ++i) pc::InPort(0x80);
  EXPECT_EQ(freqscan::InterruptTotal, 1);
}

TEST(FrequencyCounter, CountDifferenceAcrossTheReload) {
  // The handler's first interrupt after a reload: a count above the last one.
  Start("none", "cts");
  freqscan::LastCount = 100;
  freqscan::EdgeCount = 3;
  freqscan::PeriodSum = 3 * 1193;
  pc::SetModemInput(0x3F8, pc::ModemLine::kCts, true);
  pc::InPort(0x80);
  // The count right after InstallCounter lies just below 65535, above the last count of 100.
  ASSERT_GT(freqscan::LastCount, 100);
  const std::uint32_t d = 65535u - freqscan::LastCount + 100u;
  EXPECT_EQ(freqscan::EdgeCount, 0);
  EXPECT_EQ(freqscan::PeriodSum, 0u);
  EXPECT_EQ(freqscan::Frequency, static_cast<std::uint16_t>(1193181u / ((3u * 1193u + d) >> 2)));
}

TEST(FrequencyCounter, UsableComPortTakesOnlyASerialPortsAddress) {
  const std::pair<const char*, int> cases[] = {{"$3F8", 0x3F8}, {"$2E8", 0x2E8}, {"$100", 0x100}, {"$03F8", 0x3F8},
                                               {"$ZZ", -1},     {"$1D", -1},     {"$3C", -1},     {"$2E4", -1},
                                               {"$400", -1},    {"$", -1},       {"", -1},        {"$-8", -1}};
  for (auto [text, expected] : cases) {
    std::int16_t port = 7;
    EXPECT_EQ(freqscan::UsableComPort(text, &port), expected >= 0) << text;
    EXPECT_EQ(port, expected >= 0 ? expected : 7) << text;
  }
}

TEST(FrequencyCounter, ComPortRefusalSaysWhyAndTakesOnlyThePortsOfTheMachine) {
  Start("none", "cts");
  struct Case {
    const char* text;
    const char* why;  // "" when taken
  };
  const Case cases[] = {
      {"$3F8", ""},
      {"$2F8", ""},
      {"$03E8", ""},
      {"$2e8", ""},
      {"$ZZZ", "NOT A HEX NUMBER"},
      {"$-1", "NOT A HEX NUMBER"},
      {"$", "NOT A HEX NUMBER"},
      {"3F8", "NOT A HEX NUMBER"},
      {"$0", "NOT A COMPORT ADR."},
      {"$3F8123", "NOT A COMPORT ADR."},
      {"$3F9", "NOT A COMPORT ADR."},
      {"$378", "NO COMPORT AT THIS ADR."},  // the printer port's place
      {"$100", "NO COMPORT AT THIS ADR."},
      {"$3F0", "NO COMPORT AT THIS ADR."},
  };
  for (const Case& c : cases) {
    std::int16_t port = 7;
    EXPECT_EQ(freqscan::ComPortRefusal(c.text, &port), c.why) << c.text;
    if (*c.why == '\0') {
      EXPECT_EQ(port, static_cast<std::int16_t>(pc::Val(c.text))) << c.text;
    } else {
      EXPECT_EQ(port, 7) << c.text;
    }
  }
  // The probe leaves the UART's line control as it found it.
  pc::OutPort(0x2F8 + 3, 0x40);
  EXPECT_TRUE(freqscan::UartAnswers(0x2F8));
  EXPECT_EQ(pc::InPort(0x2F8 + 3), 0x40);
}

TEST(FrequencyCounter, MenuKeyPositionsAndSweepScale) {
  EXPECT_EQ(freqscan::MenuKeyPosition(' '), 1);
  EXPECT_EQ(freqscan::MenuKeyPosition('3'), 4);
  EXPECT_EQ(freqscan::MenuKeyPosition(27), 30);
  EXPECT_EQ(freqscan::MenuKeyPosition('\r'), 31);
  EXPECT_EQ(freqscan::MenuKeyPosition('x'), 0);
  EXPECT_EQ(freqscan::MenuKeyPosition(0), 0);
  struct Case {
    std::int16_t bottom, top;
    std::uint16_t f;
    int y;
  };
  const Case cases[] = {
      {500, 2500, 1500, 240},   {500, 2500, 500, 0},     {500, 2500, 400, 1},  // below: y 1
      {500, 2500, 2500, 480},   {1000, 1200, 1100, 100},                       // narrow: 480 Hz span
      {1000, 1200, 2000, 1000},                                                // far above the screen
  };
  for (const Case& c : cases) {
    freqscan::BottomHz = c.bottom;
    freqscan::TopHz = c.top;
    EXPECT_EQ(freqscan::SweepY(c.f), c.y) << c.bottom << ".." << c.top << " " << c.f;
  }
}

}  // namespace
