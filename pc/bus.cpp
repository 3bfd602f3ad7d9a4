#include "pc/bus.h"

#include <array>

#include "pc/clock.h"

namespace pc {
namespace {
std::array<PortDevice*, 65536> g_ports{};
}

void RegisterPorts(std::uint16_t first, std::uint16_t last, PortDevice* device) {
  for (std::uint32_t p = first; p <= last; ++p) g_ports[p] = device;
}

void UnregisterPorts(std::uint16_t first, std::uint16_t last) {
  for (std::uint32_t p = first; p <= last; ++p) g_ports[p] = nullptr;
}

void ResetBus() { g_ports.fill(nullptr); }

std::uint8_t InPort(std::uint16_t port) {
  Spend(cost::kPortAccess);
  PortDevice* d = g_ports[port];
  return d != nullptr ? d->In(port) : 0xFF;
}

void OutPort(std::uint16_t port, std::uint8_t value) {
  Spend(cost::kPortAccess);
  PortDevice* d = g_ports[port];
  if (d != nullptr) d->Out(port, value);
}

void SpinRounds(std::uint32_t rounds) { Spend(static_cast<Time>(rounds) * cost::kSpinRound); }

}  // namespace pc
