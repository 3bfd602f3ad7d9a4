// Mode selection: the SSTV mode keys, automatic mode detection from the line period of the sync
// pulses, a seconds countdown, and the steps of a mode change the global key handler shares.
#pragma once

#include <cstdint>

namespace station {

// DisplayLayout as it was when the global key handler (HandleGlobalKeys) was entered.
extern std::uint8_t PreviousLayout;
// The line period measured by the current detection round (units of about 0.416 ms) and
// whether it matched a mode.
extern std::uint16_t DetectCount;
extern std::uint8_t ModeDetected;

// Decodes the SSTV mode keys and the sweep keys in LastKey. With reprogram 1 a mode change also
// programs the timer, resets the picture and clears the right half of the screen.
void HandleModeKeys(std::uint8_t reprogram);
// Measures sync-to-sync periods until four rounds in a row match a mode; leaves that mode's key
// in LastKey and ModeDetected 1, or returns on a key press (the key stays in the buffer).
void DetectMode();
// The extended key code of the mode whose line period DetectCount is (bounds exclusive), or 0.
std::uint8_t DetectedModeKey(std::uint16_t count);
// Shows seconds counting down at (x, y) until they are over or a key is pressed; a and b unused.
void Countdown(std::uint16_t seconds, std::uint16_t x, std::uint16_t y, std::uint16_t a, std::uint16_t b);

// Empties LastKey (character, code and extended flag).
void ClearKey();
// A colour SSTV or AVT mode key: the mode, the first tile, the free-running layout.
void SelectSstvMode(std::uint16_t mode);
// Programs timer channel 0 with PitDivisor + RxTimerOffset.
void ProgramReceiveRate();

}  // namespace station
