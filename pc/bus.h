// Port I/O. Devices register the ports they decode; an unknown port reads FFh and ignores writes.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "pc/clock.h"
#include "pc/pit.h"

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual std::uint8_t In(std::uint16_t port) = 0;
  virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
  // Reads of the port give the value of the last read until this virtual time, as long as
  // nothing is written to the device; the earliest time there is when a read may change it.
  virtual Time SteadyUntil(std::uint16_t) const { return std::numeric_limits<Time>::min(); }
};

// Registers device for ports first..last (inclusive); a later registration replaces an earlier one.
void RegisterPorts(std::uint16_t first, std::uint16_t last, PortDevice* device);
void UnregisterPorts(std::uint16_t first, std::uint16_t last);
void ResetBus();

namespace bus_detail {
extern std::array<PortDevice*, 65536> g_ports;
extern std::uint64_t g_reads;  // IN instructions so far
}  // namespace bus_detail

// The program's IN and OUT instructions; each costs cost::kPortAccess. While the timer owns its
// ports, its channel 0 latch command and reads are served here without a call through the device.
inline std::uint8_t InPort(std::uint16_t port) {
  Spend(cost::kPortAccess);
  ++bus_detail::g_reads;
  PortDevice* d = bus_detail::g_ports[port];
  if (d == nullptr) return 0xFF;
  if (port == 0x40 && d == pit_detail::g_device) return pit_detail::ReadChannel0();
  return d->In(port);
}

inline void OutPort(std::uint16_t port, std::uint8_t value) {
  Spend(cost::kPortAccess);
  PortDevice* d = bus_detail::g_ports[port];
  if (d == nullptr) return;
  if (port == 0x43 && (value & 0xF0) == 0 && d == pit_detail::g_device) {
    pit_detail::LatchChannel0();
    return;
  }
  d->Out(port, value);
}

// A busy wait on an input port and the keyboard: a program calls this at the end of each round
// of a loop that reads the port once and polls the keyboard once (KeyPressed), both at the same
// place in every round, until either tells it to stop, and does nothing else that costs time or
// changes with it. Once two rounds in a row have taken the same virtual time with one read and
// one poll each and no event fired in them, the further rounds that must read the same value and
// find no key (their reads before the port's device can change, the rounds ending before the
// next event) are spent at once: virtual time and the keyboard's last look move exactly as far
// as those rounds one by one would move them; the rounds that can see a change still run. Returns
// the number of rounds spent, for a program that counts its reads.
std::uint32_t SkipPortPolls(std::uint16_t port);

// A program's empty delay loop of the given number of rounds.
void SpinRounds(std::uint32_t rounds);

}  // namespace pc
