// Port I/O. Devices register the ports they decode; an unknown port reads FFh and ignores writes.
#pragma once

#include <cstdint>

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

// The program's IN and OUT instructions; each costs cost::kPortAccess.
std::uint8_t InPort(std::uint16_t port);
void OutPort(std::uint16_t port, std::uint8_t value);

// A program's empty delay loop of the given number of rounds.
void SpinRounds(std::uint32_t rounds);

}  // namespace pc
