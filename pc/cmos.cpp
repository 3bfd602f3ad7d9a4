// The CMOS real-time clock on ports 70h (index) and 71h (data).
//
// The time registers give the host's local time in real time, and the machine's start time plus
// the elapsed virtual time in simulated time. They run on their own: setting the DOS clock does
// not move them, and writes to them are ignored, so no host clock is ever changed.
#include <array>
#include <cstdint>

#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/modules.h"

namespace pc {
namespace {

std::uint8_t Bcd(unsigned v) { return static_cast<std::uint8_t>((v / 10 % 10) << 4 | (v % 10)); }

class Cmos : public PortDevice {
 public:
  void Reset() {
    index_ = 0;
    ram_.fill(0);
  }

  std::uint8_t In(std::uint16_t port) override {
    if (port == 0x70) return 0xFF;  // the index port is write-only
    return Register(index_);
  }

  void Out(std::uint16_t port, std::uint8_t value) override {
    if (port == 0x70) {
      index_ = value & 0x7F;  // bit 7 masks the NMI
    } else if (index_ >= 0x0E) {
      ram_[index_] = value;  // battery-backed RAM beyond the clock
    }
  }

 private:
  std::uint8_t Register(std::uint8_t r) const {
    if (r >= 0x0E && r != 0x32) return ram_[r];
    std::int64_t seconds =
        CurrentClockKind() == ClockKind::kReal ? HostCivilSeconds() : ClockStartSeconds() + Now() / kUnitsPerSecond;
    DateTime dt;
    std::uint16_t dow = 0;
    CivilFromSeconds(seconds, dt, dow);
    switch (r) {
      case 0x00: return Bcd(dt.sec);
      case 0x02: return Bcd(dt.min);
      case 0x04: return Bcd(dt.hour);
      case 0x06: return Bcd(dow + 1u);  // 1 = Sunday
      case 0x07: return Bcd(dt.day);
      case 0x08: return Bcd(dt.month);
      case 0x09: return Bcd(dt.year % 100u);
      case 0x0A: return 0x26;  // 32.768 kHz time base, 1024 Hz rate; no update in progress
      case 0x0B: return 0x02;  // 24-hour, BCD, no interrupts
      case 0x0C: return 0x00;
      case 0x0D: return 0x80;  // battery good, contents valid
      case 0x32: return Bcd(dt.year / 100u);
      default: return 0x00;  // alarm registers: not set
    }
  }

  std::uint8_t index_ = 0;
  std::array<std::uint8_t, 128> ram_{};
};

Cmos g_cmos;

}  // namespace

void InitCmos(const Options&) {
  g_cmos.Reset();
  RegisterPorts(0x70, 0x71, &g_cmos);
}

}  // namespace pc
