// The programmable interval timer (8253/8254), the speaker gate of port 61h and the BIOS tick word.
//
// Channel 0 runs in mode 3: after programming (command 36h, low then high byte to port 40h) the
// count starts at the divisor d (0 means 65536) and falls by 2 per input clock; it is reloaded
// twice per period of d clocks. The BIOS timer interrupt fires once per period and advances the
// 16-bit tick word at 0040:006C. Programming restarts the phase, so the next tick comes one full
// period after the high byte is written. Command 06h latches the count for reading (low, high).
//
// Channel 2 (port 42h, command B6h) with the gate bits 0 and 1 of port 61h is the speaker tone;
// every change of its effective state is recorded on the speaker timeline.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/clock.h"

namespace pc {

class PortDevice;

void ResetPit();

// The BIOS tick word at 0040:006C (the high word at 006E is never touched by anyone).
std::uint16_t BiosTickWord();
void SetBiosTickWord(std::uint16_t value);

// Channel 0 as programmed: divisor (1..65536) and the virtual time of the last programming.
std::uint32_t Channel0Divisor();
Time Channel0PhaseStart();
// Every programming of channel 0, oldest first (the newest 4096 are kept), for tests and
// diagnostics that need the divisors a program set between two moments.
struct Channel0Programming {
  Time t;
  std::uint32_t divisor;  // 1..65536
};
const std::vector<Channel0Programming>& Channel0Log();

// The count channel 0 would show at time t (16 bits; 65536 reads as 0).
std::uint16_t Channel0CountAt(Time t);
// Virtual time of the first tick after t.
Time NextTickAfter(Time t);

// One entry per change of the speaker's tone: from time t on the speaker plays a square wave of
// 1193181 / divisor Hz when on, and is silent when off. Divisor changes while on keep the phase.
struct ToneEvent {
  Time t;
  std::uint32_t divisor;  // 1..65536
  bool on;
};
const std::vector<ToneEvent>& SpeakerTimeline();
// Drops entries that lie wholly before t (keeps the state in force at t).
void TrimSpeakerTimeline(Time t);
// The tone in force at time t: frequency in Hz, 0 when silent.
double SpeakerFrequencyAt(Time t);

// Called (if set) on every new timeline entry, e.g. by live playback.
using ToneListener = void (*)(const ToneEvent&);
void SetToneListener(ToneListener listener);

// A busy wait on channel 0: a program calls this at the end of each round of a loop that only
// latches and reads the count (both bytes) until count div divisor differs from quotient. Once
// two rounds in a row have taken the same virtual time with one latch each and no event fired
// in them, the further rounds that would certainly read the same quotient, before any event
// falls due, are spent at once: virtual time moves exactly as far as those rounds one by one
// would move it, and the rounds that can see the change still run. Real time runs on the same
// virtual time (paced against the host by an event), so the skip holds there too.
void SkipTimerPolls(std::uint16_t divisor, std::uint16_t quotient);

// A busy wait on the BIOS tick word and the keyboard: a program calls this at the same place in
// each round of a loop that reads the tick word twice and polls the keyboard once (KeyPressed)
// until either tells it to stop, and does nothing else that costs time or changes with it. Once
// two rounds in a row have taken the same virtual time with that work and no event fired in
// them, the further rounds that must read the same tick and find no key (ending before the next
// tick and before the next event) are spent at once, exactly as in SkipPortPolls. Returns the
// number of rounds spent.
std::uint32_t SkipTickPolls();

// Channel 0's state, here so that the bus can serve the latch command and the reads of port 40h
// inline: a program polling the timer makes these the most frequent platform calls by far.
namespace pit_detail {
struct Channel0 {
  std::uint32_t divisor = 65536;
  std::int64_t phase_clock = 0;  // input clock at which the count was (re)loaded
  Time phase_time = 0;
  std::uint16_t tick_base = 0;
  std::int64_t tick_anchor = 0;  // periods elapsed when tick_base was set
  // The last period count computed: `periods` whole periods had passed at input clock
  // period_clock and until the next period begins. The tick word's reads within one period take
  // no division.
  std::int64_t periods = 0;
  std::int64_t period_clock = 0;
  // The count falls from top by 2 per clock for split clocks, then again from top (mode 3).
  std::uint32_t top = 65536;
  std::uint32_t split = 32768;
  // The last count computed: at input clock cached_clock the phase was cached_k clocks into
  // the period. Successive reads advance from here without a division.
  std::int64_t cached_clock = 0;
  std::uint32_t cached_k = 0;
  // programming state
  int pending_bytes = 0;  // 2: low byte expected, 1: high byte expected
  std::uint8_t low = 0;
  // reading state
  bool latched = false;
  std::uint16_t latch = 0;
  bool read_high = false;  // next read of port 40h gives the high byte
  Time latch_time = 0;     // when the count was last latched
  std::uint32_t latches = 0;
};
extern Channel0 g_c0;
extern PortDevice* const g_device;  // the timer on the bus

std::uint16_t CountAtSlow(std::int64_t clock);

inline std::uint16_t CountAt(Time t) {
  const std::int64_t clock = ToClocks(t);
  const std::int64_t delta = clock - g_c0.cached_clock;
  if (delta < 0 || delta >= g_c0.divisor) return CountAtSlow(clock);
  std::uint32_t k = g_c0.cached_k + static_cast<std::uint32_t>(delta);
  if (k >= g_c0.divisor) k -= g_c0.divisor;
  g_c0.cached_clock = clock;
  g_c0.cached_k = k;
  const std::uint32_t half = k < g_c0.split ? k : k - g_c0.split;
  return static_cast<std::uint16_t>((g_c0.top - 2 * half) & 0xFFFF);
}

// Commands 00h..0Fh to port 43h: latch channel 0's count unless a latched count is still unread.
inline void LatchChannel0() {
  if (g_c0.latched) return;
  const Time t = Now();
  g_c0.latch = CountAt(t);
  g_c0.latched = true;
  g_c0.read_high = false;
  g_c0.latch_time = t;
  ++g_c0.latches;
}

// A read of port 40h: the low byte, then the high byte of the latched or the running count.
inline std::uint8_t ReadChannel0() {
  const std::uint16_t v = g_c0.latched ? g_c0.latch : CountAt(Now());
  if (!g_c0.read_high) {
    g_c0.read_high = true;  // a latched count holds until both bytes are read
    return static_cast<std::uint8_t>(v & 0xFF);
  }
  g_c0.read_high = false;
  g_c0.latched = false;
  return static_cast<std::uint8_t>(v >> 8);
}
}  // namespace pit_detail

}  // namespace pc
