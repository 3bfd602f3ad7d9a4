#include "pc/pit.h"

#include <algorithm>

#include "pc/bios.h"
#include "pc/bus.h"
#include "pc/spinwatch.h"

namespace pc {
namespace pit_detail {
Channel0 g_c0;

std::uint16_t CountAtSlow(std::int64_t clock) {
  const std::int64_t n = clock - g_c0.phase_clock;
  if (n < 0) return static_cast<std::uint16_t>(g_c0.top & 0xFFFF);  // not started: the full count
  g_c0.cached_clock = clock;
  g_c0.cached_k = static_cast<std::uint32_t>(n % g_c0.divisor);
  const std::uint32_t k = g_c0.cached_k;
  const std::uint32_t half = k < g_c0.split ? k : k - g_c0.split;
  return static_cast<std::uint16_t>((g_c0.top - 2 * half) & 0xFFFF);
}
}  // namespace pit_detail

namespace {
using pit_detail::g_c0;

struct Channel2 {
  std::uint32_t divisor = 65536;
  int pending_bytes = 0;
  std::uint8_t low = 0;
};

Channel2 g_c2;
std::uint8_t g_port61 = 0;
std::vector<ToneEvent> g_timeline;
constexpr std::size_t kTimelineCheck = 4096;
constexpr Time kTimelineKept = 3600 * kUnitsPerSecond;
std::vector<Channel0Programming> g_c0_log;
ToneListener g_listener = nullptr;
// The last call of SkipTimerPolls: its time, the latches and the next event then, and the
// length of the round before it (0: not a round of one latch).
struct PollRound {
  Time end = -1;
  Time latch_time = 0;
  std::uint32_t latches = 0;
  Time next_event = kNever;
  Time round = 0;
};
PollRound g_poll;
// The rounds of a busy wait on the tick word: two reads of it and one keyboard poll each.
PollRounds g_tick_polls;
std::uint64_t g_tick_reads = 0;
Time g_tick_read_at = 0;  // the last read of the tick word
constexpr std::uint64_t kTickPollWork = (std::uint64_t{2} << 32) + 1;
bool g_sounding = false;
std::uint32_t g_sounding_divisor = 0;

std::int64_t PeriodsAt(Time t) {
  const std::int64_t clock = ToClocks(t);
  if (clock >= g_c0.period_clock && clock - g_c0.period_clock < g_c0.divisor) return g_c0.periods;
  const std::int64_t n = clock - g_c0.phase_clock;
  if (n < 0) return 0;
  g_c0.periods = n / g_c0.divisor;
  g_c0.period_clock = g_c0.phase_clock + g_c0.periods * g_c0.divisor;
  return g_c0.periods;
}

std::uint16_t TickAt(Time t) { return static_cast<std::uint16_t>(g_c0.tick_base + (PeriodsAt(t) - g_c0.tick_anchor)); }

// Loads divisor d (1..65536) at time t: the count restarts from the top.
void SetChannel0(std::uint32_t d, Time t) {
  g_c0.divisor = d;
  g_c0.phase_clock = ToClocks(t);
  g_c0.phase_time = t;
  // Even divisors count d, d-2, .., 2 in each half; odd ones d-1, .., 0 with the first half one
  // clock longer.
  g_c0.top = d % 2 == 0 ? d : d - 1;
  g_c0.split = d % 2 == 0 ? d / 2 : (d + 1) / 2;
  g_c0.cached_clock = g_c0.phase_clock;
  g_c0.cached_k = 0;
  g_c0.periods = 0;
  g_c0.period_clock = g_c0.phase_clock;
}

void RecordSpeaker(Time t) {
  bool on = (g_port61 & 3) == 3;
  if (on == g_sounding && (!on || g_c2.divisor == g_sounding_divisor)) return;
  g_sounding = on;
  g_sounding_divisor = g_c2.divisor;
  ToneEvent e{t, g_c2.divisor, on};
  if (!g_timeline.empty() && g_timeline.back().t == t) {
    g_timeline.back() = e;
  } else {
    g_timeline.push_back(e);
  }
  if (g_listener != nullptr) g_listener(e);
  // An audio output trims what it has rendered; without one the timeline keeps at least the last
  // hour of tones (a whole transmission for whoever reads it afterwards), trimmed once an hour so
  // that a long run stays bounded.
  if (g_timeline.size() >= kTimelineCheck && g_timeline.front().t < t - 2 * kTimelineKept) {
    TrimSpeakerTimeline(t - kTimelineKept);
  }
}

class PitDevice : public PortDevice {
 public:
  std::uint8_t In(std::uint16_t port) override {
    switch (port) {
      case 0x40: return pit_detail::ReadChannel0();
      case 0x42: return 0xFF;
      case 0x61: return g_port61;
      default: return 0xFF;
    }
  }

  void Out(std::uint16_t port, std::uint8_t value) override {
    Time t = Now();
    switch (port) {
      case 0x43: {
        int channel = value >> 6;
        int access = (value >> 4) & 3;
        if (channel == 0) {
          if (access == 0) {  // counter latch
            pit_detail::LatchChannel0();
          } else {
            g_c0.pending_bytes = 2;
            g_c0.latched = false;
            g_c0.read_high = false;
          }
        } else if (channel == 2 && access != 0) {
          g_c2.pending_bytes = 2;
        }
        break;
      }
      case 0x40:
        if (g_c0.pending_bytes == 2) {
          g_c0.low = value;
          g_c0.pending_bytes = 1;
        } else if (g_c0.pending_bytes == 1) {
          std::uint16_t tick = TickAt(t);
          std::uint32_t d = static_cast<std::uint32_t>(value) << 8 | g_c0.low;
          SetChannel0(d == 0 ? 65536 : d, t);
          g_c0.tick_base = tick;
          g_c0.tick_anchor = 0;
          g_c0.pending_bytes = 0;
          if (g_c0_log.size() >= 4096) g_c0_log.erase(g_c0_log.begin(), g_c0_log.begin() + 2048);
          g_c0_log.push_back({t, g_c0.divisor});
        }
        break;
      case 0x42:
        if (g_c2.pending_bytes == 2) {
          g_c2.low = value;
          g_c2.pending_bytes = 1;
        } else if (g_c2.pending_bytes == 1) {
          std::uint32_t d = static_cast<std::uint32_t>(value) << 8 | g_c2.low;
          g_c2.divisor = d == 0 ? 65536 : d;
          g_c2.pending_bytes = 2;  // lo/hi access: the next pair reloads again
          RecordSpeaker(t);
        }
        break;
      case 0x61:
        g_port61 = value;
        RecordSpeaker(t);
        break;
      default: break;
    }
  }
};

PitDevice g_pit;

}  // namespace

PortDevice* const pit_detail::g_device = &g_pit;

void ResetPit() {
  g_c0 = pit_detail::Channel0{};
  SetChannel0(65536, Now());
  g_c2 = Channel2{};
  g_port61 = 0;
  g_timeline.clear();
  g_c0_log.clear();
  g_listener = nullptr;
  g_poll = PollRound{};
  g_tick_polls = PollRounds{};
  g_tick_read_at = 0;
  g_sounding = false;
  g_sounding_divisor = 0;
  RegisterPorts(0x40, 0x43, &g_pit);
  RegisterPorts(0x61, 0x61, &g_pit);
}

std::uint16_t BiosTickWord() {
  Spend(cost::kMemoryAccess);
  ++g_tick_reads;
  g_tick_read_at = Now();
  return TickAt(g_tick_read_at);
}

std::uint32_t SkipTickPolls() {
  const Time round = g_tick_polls.Round((g_tick_reads << 32) + KeyboardPolls(), kTickPollWork);
  if (round == 0) return 0;
  // The reads lie within their rounds: rounds that end before the tick after the last read read
  // what it read.
  const std::int64_t rounds =
      std::min<std::int64_t>(PollRounds::RoundsBefore(NextTickAfter(g_tick_read_at), round), 1 << 30);
  if (rounds <= 0) return 0;
  Spend(rounds * round);
  spinwatch_detail::g_last_look += rounds * round;
  g_tick_reads += 2 * static_cast<std::uint64_t>(rounds);
  AddKeyboardPolls(static_cast<std::uint32_t>(rounds));
  g_tick_polls.Skipped((g_tick_reads << 32) + KeyboardPolls(), round);
  return static_cast<std::uint32_t>(rounds);
}

void SetBiosTickWord(std::uint16_t value) {
  Spend(cost::kMemoryAccess);
  g_c0.tick_base = value;
  g_c0.tick_anchor = PeriodsAt(Now());
}

const std::vector<Channel0Programming>& Channel0Log() { return g_c0_log; }

std::uint32_t Channel0Divisor() { return g_c0.divisor; }
Time Channel0PhaseStart() { return g_c0.phase_time; }

std::uint16_t Channel0CountAt(Time t) { return pit_detail::CountAt(t); }

Time NextTickAfter(Time t) {
  const std::int64_t next_clock = g_c0.phase_clock + (PeriodsAt(t) + 1) * static_cast<std::int64_t>(g_c0.divisor);
  return next_clock * kUnitsPerClock;
}

const std::vector<ToneEvent>& SpeakerTimeline() { return g_timeline; }

void TrimSpeakerTimeline(Time t) {
  auto it =
      std::upper_bound(g_timeline.begin(), g_timeline.end(), t, [](Time v, const ToneEvent& e) { return v < e.t; });
  if (it == g_timeline.begin()) return;
  --it;  // the entry in force at t stays
  g_timeline.erase(g_timeline.begin(), it);
}

double SpeakerFrequencyAt(Time t) {
  auto it =
      std::upper_bound(g_timeline.begin(), g_timeline.end(), t, [](Time v, const ToneEvent& e) { return v < e.t; });
  if (it == g_timeline.begin()) return 0.0;
  --it;
  return it->on ? static_cast<double>(kPitHz) / it->divisor : 0.0;
}

void SetToneListener(ToneListener listener) { g_listener = listener; }

void SkipTimerPolls(std::uint16_t divisor, std::uint16_t quotient) {
  if (divisor == 0) return;
  const Time now = Now();
  const PollRound last = g_poll;
  // A round: one latch since the last call, at the same place in the round, no event fired
  // (a dispatch moves the next event), the count read in full.
  const Time round = now - last.end;
  const bool pure = last.end >= 0 && round > 0 && g_c0.latches - last.latches == 1 &&
                    g_c0.latch_time - last.latch_time == round && clock_detail::g_next_event == last.next_event &&
                    !g_c0.latched && !g_c0.read_high;
  g_poll = {now, g_c0.latch_time, g_c0.latches, clock_detail::g_next_event, pure ? round : 0};
  // Two such rounds of the same length in a row tell the length of the next ones.
  if (!pure || round != last.round) return;
  // The phase at the last latch; the count then falls by 2 per clock until the next reload.
  const Time latch = g_c0.latch_time;
  const std::int64_t clock = ToClocks(latch);
  const std::int64_t since = clock - g_c0.phase_clock;
  if (since < 0) return;
  const std::int64_t d = g_c0.divisor;
  const std::int64_t split = g_c0.split;
  const std::int64_t k = since % d;
  const std::int64_t to_reload = k < split ? split - k : d - k;
  const std::int64_t count = static_cast<std::int64_t>(g_c0.top) - 2 * (k < split ? k : k - split);
  // The counts of the next clocks stay within the quotient's band [lo, hi) for `safe` clocks.
  const std::int64_t lo = static_cast<std::int64_t>(quotient) * divisor;
  const std::int64_t hi = lo + divisor;
  if (count - 2 >= hi || count < lo) return;
  const std::int64_t safe = std::min(to_reload - 1, (count - lo) / 2);
  if (safe <= 0) return;
  // Rounds whose latch falls within those clocks and which end before the next event.
  std::int64_t rounds = ((clock + safe + 1) * kUnitsPerClock - 1 - latch) / round;
  rounds = std::min(rounds, (clock_detail::g_next_event - 1 - now) / round);
  if (rounds <= 0) return;
  Spend(rounds * round);
  g_c0.latch_time += rounds * round;
  g_c0.latches += static_cast<std::uint32_t>(rounds);
  g_poll = {Now(), g_c0.latch_time, g_c0.latches, clock_detail::g_next_event, round};
}

}  // namespace pc
