// Port I/O. Devices register the ports they decode; an unknown port reads FFh and ignores writes.
#pragma once

#include <array>
#include <cstdint>

#include "pc/clock.h"
#include "pc/pit.h"

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual std::uint8_t In(std::uint16_t port) = 0;
  virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
};

// Registers device for ports first..last (inclusive); a later registration replaces an earlier one.
void RegisterPorts(std::uint16_t first, std::uint16_t last, PortDevice* device);
void UnregisterPorts(std::uint16_t first, std::uint16_t last);
void ResetBus();

namespace bus_detail {
extern std::array<PortDevice*, 65536> g_ports;
}  // namespace bus_detail

// The program's IN and OUT instructions; each costs cost::kPortAccess. While the timer owns its
// ports, its channel 0 latch command and reads are served here without a call through the device.
inline std::uint8_t InPort(std::uint16_t port) {
  Spend(cost::kPortAccess);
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

// A program's empty delay loop of the given number of rounds.
void SpinRounds(std::uint32_t rounds);

}  // namespace pc
