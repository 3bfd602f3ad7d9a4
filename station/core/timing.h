// Timer clocks, interface sampling and speaker tones: the primitives every receiver and
// transmitter is built on. All of them run once per slot or tick: port accesses only, 16-bit
// arithmetic, no allocation.
#pragma once

#include <cstdint>

namespace station {

// ---- clock state ----
extern std::uint16_t LastLineQuotient;  // last tick word div TicksPerLine seen by LineTick
extern std::uint16_t LastSlot;          // last slot quotient seen by WaitSlot
extern std::uint16_t SyncReadCount;     // counts SyncActive calls

// ---- interface state ----
extern std::uint16_t StrobeDelay;  // ClockMhz div 3 + 1; 10 before the setup file is read
extern std::uint16_t Sample;       // the last converter value read by ReadSample
extern std::uint8_t AdMask;
extern std::uint8_t AdInvert;
extern std::uint8_t AdShift;
extern std::uint8_t ExtraShift;  // receivers shift Sample left by this to get 5 bits

// Timer channel 0 in mode 3 with the given divisor (0 means 65536); clears the BIOS tick word.
void SetTimerDivisor(std::uint16_t divisor);
// The latched count of timer channel 0.
std::uint16_t ReadTimerCount();
// True once for each new value of (tick word div TicksPerLine).
bool LineTick();
// SlotDivisor for the FAX modes from ScreenWidth and LinesPerMinute.
void FaxSampleDivisor();
// Waits for the next slot boundary of SlotDivisor and records it in LastSlot.
void WaitSlot();

// Converter settings from AdResolution.
void SetupAdConverter();
// Strobes the interface and sets Sample from the status lines.
void ReadSample();
// A converter value as a 4-bit level: a 5-bit converter's value by its top four bits, so that
// screens built on 4-bit levels show its whole scale.
std::uint16_t FourBitLevel(std::uint16_t value);
// True while the interface's sync line (control bit 1) reads 0; counts the call.
bool SyncActive();

// Speaker tones as the run time makes them: channel 2 divisor 1193181 div hz, gate on; while the
// gate is on only the divisor is reloaded. 18 Hz and below are ignored.
void ToneOn(std::uint16_t hz);
void ToneOff();
// 400 to 2000 Hz in 1 Hz steps without waiting, then silence.
void SweepTone();
// A tone until a key is waiting (the key stays), then silence.
void ToneUntilKey(std::uint16_t hz);
// Twice 400 to 2000 Hz in 1 Hz steps of 1 ms each, then silence.
void SweepToneTwice();

}  // namespace station
