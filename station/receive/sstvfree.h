// The free-running colour SSTV receiver (modes 27 to 30: M1S, S1S, WR, DX): lines timed by the
// station's own line clock, with autostart (mode detection, the finished picture moved down,
// reception anew) and the timer-offset keys that straighten a slanted picture.
#pragma once

#include <cstdint>

namespace station {

// 1: run the mode detection at the next panel redraw (with autostart on).
extern std::uint8_t DetectPending;
// 2: skip the start of the picture and synchronise again; 0: off. Lines counted while it is on.
extern std::uint8_t GreySkip;
extern std::uint16_t GreySkipCount;

// The receive screen of modes 27 to 30; returns with the key that leaves it in LastKey (at once,
// drawing nothing, when a key is already waiting).
void ReceiveSstvFreeRun();
// The autosave flag at (600, 385) and, with autostart, the autostart flag at (540, 160).
void ShowAutoFlags();
// Moves rows y0..y1 of columns x0..x1 down by y1 rows, the lowest first, then blacks out the
// picture area (0, 0)-(330, 240).
void MovePictureDown(std::uint16_t x0, std::uint16_t y0, std::uint16_t x1, std::uint16_t y1);
// Starts the line clock at the leading edge of the next complete sync pulse (a waiting key ends
// each wait); the timer then runs at EffectiveDivisor and PictureX is 0.
void SyncToPulse();

}  // namespace station
