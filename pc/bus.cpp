#include "pc/bus.h"

#include <array>

#include "pc/clock.h"

namespace pc {
namespace bus_detail {
std::array<PortDevice*, 65536> g_ports{};
}  // namespace bus_detail

namespace {
using bus_detail::g_ports;
}  // namespace

void RegisterPorts(std::uint16_t first, std::uint16_t last, PortDevice* device) {
  for (std::uint32_t p = first; p <= last; ++p) g_ports[p] = device;
}

void UnregisterPorts(std::uint16_t first, std::uint16_t last) {
  for (std::uint32_t p = first; p <= last; ++p) g_ports[p] = nullptr;
}

void ResetBus() { g_ports.fill(nullptr); }

void SpinRounds(std::uint32_t rounds) { Spend(static_cast<Time>(rounds) * cost::kSpinRound); }

}  // namespace pc
