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

}  // namespace pc
