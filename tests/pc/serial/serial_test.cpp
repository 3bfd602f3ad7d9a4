// The UARTs and the interrupt controller as a program sees them through its ports and vectors.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>

#include <cstdint>
#include <vector>

#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "pc/serial.h"

namespace {

using pc::InPort;
using pc::ModemLine;
using pc::OutPort;

constexpr std::uint16_t kCom1 = 0x3F8;

// Every call of the handler, with the MSR value it read and the time it ran.
struct Call {
  std::uint8_t msr;
  pc::Time t;
};
std::vector<Call> g_calls;
bool g_send_eoi = true;

void CountingHandler() {
  const std::uint8_t msr = InPort(kCom1 + 6);
  g_calls.push_back({msr, pc::Now()});
  if (g_send_eoi) OutPort(0x20, 0x64);
}

class Serial : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }
  void Start(const std::vector<std::pair<std::string, std::string>>& options) {
    pc::ResetMachineForTest();
    pc::Options o;
    for (const auto& [k, v] : options) o.Set(k, v);
    pc::InitSerial(o);
    g_calls.clear();
    g_send_eoi = true;
  }
  // The counter's set-up on COM1, line 4.
  static void Install() {
    pc::SetIntVec(0x0C, CountingHandler);
    OutPort(kCom1 + 3, 0x80);
    OutPort(kCom1 + 0, 1);
    OutPort(kCom1 + 1, 0);
    OutPort(kCom1 + 3, 0x00);
    OutPort(kCom1 + 1, 0x08);
    OutPort(kCom1 + 4, 0x0A);
    OutPort(0x21, InPort(0x21) & 0xEF);
  }
  // A few platform calls: the boundaries at which a pending handler runs.
  static void Calls(int n = 3) {
    for (int i = 0; i < n; ++i) InPort(0x80);
  }
};

TEST_F(Serial, EachModemInputChangeInterruptsWithItsDeltaBit) {
  Install();
  struct Case {
    ModemLine line;
    bool level;
    std::uint8_t msr;  // what the handler reads
    bool interrupts;
  };
  const Case cases[] = {
      {ModemLine::kCts, true, 0x11, true},  {ModemLine::kCts, false, 0x01, true}, {ModemLine::kDsr, true, 0x22, true},
      {ModemLine::kDsr, false, 0x02, true}, {ModemLine::kDcd, true, 0x88, true},  {ModemLine::kDcd, false, 0x08, true},
      {ModemLine::kRi, true, 0x40, false},  // the leading edge of RI does not interrupt
      {ModemLine::kRi, false, 0x04, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.line) * 10 + c.level);
    g_calls.clear();
    ASSERT_TRUE(pc::SetModemInput(kCom1, c.line, c.level));
    EXPECT_TRUE(g_calls.empty()) << "the handler waits for the next platform call";
    Calls();
    if (c.interrupts) {
      ASSERT_EQ(g_calls.size(), 1u);
      EXPECT_EQ(g_calls[0].msr, c.msr);
    } else {
      EXPECT_TRUE(g_calls.empty());
      EXPECT_EQ(InPort(kCom1 + 6), c.msr);
    }
    EXPECT_EQ(InPort(kCom1 + 6) & 0x0F, 0) << "reading MSR clears the delta bits";
  }
  EXPECT_EQ(InPort(0x21), 0xB8 & 0xEF);
}

TEST_F(Serial, NoInterruptWithoutEnableOut2OrUnmaskedLine) {
  struct Case {
    const char* what;
    std::uint8_t ier, mcr, imr;
  };
  const Case cases[] = {
      {"IER bit 3 clear", 0x07, 0x0A, 0xA8},
      {"OUT2 off", 0x08, 0x02, 0xA8},
      {"line masked", 0x08, 0x0A, 0xB8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start({});
    pc::SetIntVec(0x0C, CountingHandler);
    OutPort(kCom1 + 1, c.ier);
    OutPort(kCom1 + 4, c.mcr);
    OutPort(0x21, c.imr);
    pc::SetModemInput(kCom1, ModemLine::kCts, true);
    Calls();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(InPort(kCom1 + 6), 0x11) << "the change is still in MSR";
  }
}

TEST_F(Serial, MaskedRequestIsServedWhenUnmaskedWhileTheLineStaysUp) {
  pc::SetIntVec(0x0C, CountingHandler);
  OutPort(kCom1 + 1, 0x08);
  OutPort(kCom1 + 4, 0x0A);
  pc::SetModemInput(kCom1, ModemLine::kDcd, true);
  Calls();
  EXPECT_TRUE(g_calls.empty());
  OutPort(0x20, 0x0A);  // read the request register
  EXPECT_EQ(InPort(0x20) & 0x10, 0x10);
  OutPort(0x21, 0xA8);
  Calls();
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].msr, 0x88);
}

TEST_F(Serial, EventsWhileInServiceWaitForTheEoi) {
  Install();
  g_send_eoi = false;
  pc::SetModemInput(kCom1, ModemLine::kCts, true);
  Calls();
  ASSERT_EQ(g_calls.size(), 1u);
  OutPort(0x20, 0x0B);  // read the in-service register
  EXPECT_EQ(InPort(0x20), 0x10);
  pc::SetModemInput(kCom1, ModemLine::kCts, false);
  Calls(10);
  EXPECT_EQ(g_calls.size(), 1u) << "line 4 is still in service";
  OutPort(0x20, 0x63);  // the EOI of another line changes nothing
  Calls();
  EXPECT_EQ(g_calls.size(), 1u);
  g_send_eoi = true;
  OutPort(0x20, 0x64);
  EXPECT_EQ(g_calls.size(), 1u) << "served at the next platform call, not inside the EOI";
  Calls();
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[1].msr, 0x01);
  EXPECT_EQ(InPort(0x20), 0x00);
}

TEST_F(Serial, ReadingMsrBeforeTheHandlerRunsDoesNotLoseTheLatchedRequest) {
  Install();
  pc::SetModemInput(kCom1, ModemLine::kDsr, true);
  // SetModemInput raised the request; this read is itself the next platform call.
  InPort(kCom1 + 6);
  Calls();
  EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(Serial, PowerOnHandlerMasksTheLine) {
  OutPort(kCom1 + 1, 0x08);
  OutPort(kCom1 + 4, 0x0A);
  OutPort(0x21, 0xA8);
  pc::SetModemInput(kCom1, ModemLine::kCts, true);
  Calls();
  EXPECT_EQ(pc::InterruptsServed(4), 1u);
  EXPECT_EQ(InPort(0x21), 0xB8);
  OutPort(0x20, 0x0B);
  EXPECT_EQ(InPort(0x20), 0x00);
}

TEST_F(Serial, RegistersAndDivisorLatch) {
  OutPort(kCom1 + 3, 0x80);
  OutPort(kCom1 + 0, 0x01);
  OutPort(kCom1 + 1, 0x02);
  EXPECT_EQ(InPort(kCom1 + 0), 0x01);
  EXPECT_EQ(InPort(kCom1 + 1), 0x02);
  OutPort(kCom1 + 3, 0x03);
  EXPECT_EQ(InPort(kCom1 + 1), 0x00) << "IER behind the closed latch";
  OutPort(kCom1 + 1, 0x08);
  EXPECT_EQ(InPort(kCom1 + 1), 0x08);
  EXPECT_EQ(InPort(kCom1 + 3), 0x03);
  EXPECT_EQ(InPort(kCom1 + 2), 0x01);
  pc::SetModemInput(kCom1, ModemLine::kCts, true);
  EXPECT_EQ(InPort(kCom1 + 2), 0x00) << "modem-status interrupt pending";
  // The second UART on line 3 is independent.
  OutPort(0x2F8 + 4, 0x0A);
  EXPECT_EQ(InPort(0x2F8 + 4), 0x0A);
  EXPECT_EQ(InPort(kCom1 + 4), 0x00);
}

// A square wave on CTS: two interrupts per period, at the edges' times, while the program waits
// or spends a long cost (a drawing) in one call.
TEST_F(Serial, SquareWaveInterruptsOnBothEdges) {
  for (const bool drawing : {false, true}) {
    SCOPED_TRACE(drawing ? "drawing" : "waiting");
    Start({{"serial-in", "square:1000"}, {"serial-line", "cts"}});
    Install();
    if (drawing) {
      pc::SpendThrough(pc::FromMillis(10) + 1);
    } else {
      pc::WaitUntil(pc::FromMillis(10) + 1);
    }
    ASSERT_EQ(g_calls.size(), 20u);
    for (std::size_t i = 0; i < g_calls.size(); ++i) {
      const pc::Time edge = pc::FromMicros(500) * static_cast<pc::Time>(i + 1);
      EXPECT_GE(g_calls[i].t, edge);
      EXPECT_LT(g_calls[i].t, edge + pc::FromMicros(5));
      EXPECT_EQ(g_calls[i].msr, i % 2 == 0 ? 0x11 : 0x01);
    }
  }
  // On RI only the trailing edges interrupt.
  Start({{"serial-in", "square:1000"}, {"serial-line", "ri"}});
  Install();
  pc::WaitUntil(pc::FromMillis(10) + 1);
  EXPECT_EQ(g_calls.size(), 10u);
}

// A recording squared by its zero crossings: a 1000 Hz sine for 0.1 s (a quarter period of
// offset so no sample sits on zero), then silence.
TEST_F(Serial, RecordingInterruptsAtItsZeroCrossings) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "serial_test_sine.wav";
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(file.string().c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<float> samples(9600, 0.0f);
  for (int n = 0; n < 4800; ++n) samples[n] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000 * (n + 0.5) / 48000));
  sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);

  Start({{"serial-in", "wav:" + file.string()}, {"serial-line", "dcd"}});
  Install();
  pc::WaitUntil(pc::FromMillis(200));
  std::filesystem::remove(file);
  // Up at the first sample (pending until the interrupt is enabled), then a change every half
  // period: 200 in all, the last one down at 99.5 ms.
  ASSERT_EQ(g_calls.size(), 200u);
  EXPECT_EQ(g_calls[0].msr, 0x88);
  EXPECT_EQ(g_calls[1].msr, 0x08);
  for (std::size_t i = 1; i < g_calls.size(); ++i) {
    EXPECT_NEAR(pc::ToSeconds(g_calls[i].t - g_calls[i - 1].t), 0.0005, 0.00003) << i;
  }
  EXPECT_EQ(InPort(kCom1 + 6) & 0x80, 0) << "low after the end";
}

TEST(SerialOptions, BadOptionsStopTheLaunch) {
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"serial-in", "square:"},
                                                        {"serial-in", "square:-5"},
                                                        {"serial-in", "sine:100"},
                                                        {"serial-in", "wav:/nonexistent/x.wav"},
                                                        {"serial-line", "rts"},
                                                        {"serial-port", "3F0"}}) {
    SCOPED_TRACE(name + "=" + value);
    pc::ResetMachineForTest();
    pc::Options o;
    o.Set("serial-in", "square:100");
    o.Set(name, value);
    try {
      pc::InitSerial(o);
      ADD_FAILURE() << "accepted";
    } catch (const pc::MachineStop& stop) {
      EXPECT_EQ(stop.code, pc::kExitLaunchError);
    }
  }
}

}  // namespace
