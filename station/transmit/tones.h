// The fixed signals that frame a transmission on the speaker tone output: the two-tone attention
// call, the SSTV mode code, the FAX start and stop signals and the Morse identification.
#pragma once

#include <array>
#include <cstdint>

namespace station {

// One byte per character 0x20..0x5F: a marker bit 1, then the elements right-aligned, most
// significant first (1 dah, 0 dit); 0 for a character without a code.
extern const std::array<std::uint8_t, 64> MorseTable;

// 1600, 2200, 1600, 2200 Hz for 100 ms each; the last tone keeps sounding.
void AttentionBeep();
// The mode code at 12160 timer clocks a tick: leader, start bit, bits 0..7, stop bit. Leaves the
// timer at divisor 12160 and 1200 Hz sounding; TicksPerLine is restored.
void SendVisCode(std::uint8_t code);
// which 1: start signal, 0: stop signal, at the mode's tone rate for about 6 seconds (none at a
// rate of 0). Returns with the timer at EffectiveDivisor and, after a signal, 1500 Hz sounding.
void SendStartStopTone(std::uint8_t which);
// Morse identification: option 1 "DE " + OwnCall, 2 the partners' calls first. Shows each letter
// on the bottom strip of the graphics screen as it is sent and restores the strip; InputText keeps
// the sent text. Nothing while CwIdOn is 0 or for option 0; ends with the tone off.
void SendCwId(std::uint8_t option);
// The black-and-white picture tone of a screen pixel: 1500 Hz + 25 Hz a grey level 0..31 of its
// colour word's components (30 R + 59 G + 11 B) div 100; in the 256-colour edition + 12 Hz a grey
// level of its palette entry's 6-bit components.
std::uint16_t GreyTone(std::uint16_t pixel);

}  // namespace station
