#include "pc/bus.h"

#include <algorithm>
#include <array>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/spinwatch.h"

namespace pc {
namespace bus_detail {
std::array<PortDevice*, 65536> g_ports{};
std::uint64_t g_reads = 0;
}  // namespace bus_detail

namespace {
using bus_detail::g_ports;

// The rounds of a busy wait on a port: one read and one keyboard poll each.
PollRounds g_port_polls;
std::uint16_t g_polled_port = 0;
constexpr std::uint64_t kPollWork = (std::uint64_t{1} << 32) + 1;
}  // namespace

void RegisterPorts(std::uint16_t first, std::uint16_t last, PortDevice* device) {
  for (std::uint32_t p = first; p <= last; ++p) g_ports[p] = device;
}

void UnregisterPorts(std::uint16_t first, std::uint16_t last) {
  for (std::uint32_t p = first; p <= last; ++p) g_ports[p] = nullptr;
}

void ResetBus() {
  g_ports.fill(nullptr);
  g_port_polls = PollRounds{};
  g_polled_port = 0;
}

std::uint32_t SkipPortPolls(std::uint16_t port) {
  const std::uint64_t work = (bus_detail::g_reads << 32) + KeyboardPolls();
  if (port != g_polled_port) {
    g_polled_port = port;
    g_port_polls.Skipped(work, 0);
    return 0;
  }
  const Time round = g_port_polls.Round(work, kPollWork);
  const PortDevice* d = g_ports[port];
  if (round == 0 || d == nullptr) return 0;
  // The reads lie within their rounds, so rounds that end before the device can change read
  // what the last one read.
  const std::int64_t rounds = std::min<std::int64_t>(PollRounds::RoundsBefore(d->SteadyUntil(port), round), 1 << 30);
  if (rounds <= 0) return 0;
  Spend(rounds * round);
  spinwatch_detail::g_last_look += rounds * round;
  bus_detail::g_reads += static_cast<std::uint64_t>(rounds);
  AddKeyboardPolls(static_cast<std::uint32_t>(rounds));
  g_port_polls.Skipped((bus_detail::g_reads << 32) + KeyboardPolls(), round);
  return static_cast<std::uint32_t>(rounds);
}

void SpinRounds(std::uint32_t rounds) { Spend(static_cast<Time>(rounds) * cost::kSpinRound); }

}  // namespace pc
