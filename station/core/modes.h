// The mode model: what each ModeNumber means and the per-mode timing values (ModeParameters).
#pragma once

#include <cstdint>

namespace station {

// 1..16 black-and-white modes, 17..32 their colour twins, 33..38 AVT; the setup file may name
// 1..48 as start mode.
extern std::uint16_t ModeNumber;

// The mode captions, entries 1..22 (index 0 empty): entry ModeNumber for modes up to 16,
// ModeNumber - 16 above. Each caption is 22 characters, blank-padded.
constexpr int kModeNameCount = 22;
extern const char* const ModeNameTable[kModeNameCount + 1];
// The caption of a mode by that rule; empty for modes without an entry (0, 39 and above).
const char* ModeCaption(std::uint16_t mode);

// ModeParameters: one global set, rewritten at every mode change.
extern std::uint8_t TicksPerLine;
extern std::uint16_t LinesPerMinute;
extern std::uint16_t PitDivisor;
extern std::uint16_t EffectiveDivisor;
extern std::int16_t RxTimerOffset;
extern std::int16_t TxTimerOffset;
extern std::uint16_t StartToneRate;
extern std::uint16_t StopToneRate;
extern std::uint16_t SlotDivisor;
extern std::int16_t LineStartOffset;
extern std::int16_t LineCorrection;
extern std::uint16_t DisplayLayout;
extern std::uint16_t TileIndex, TileWidth, TileHeight, TileOriginX, TileOriginY;

// Ticks per line, lines per minute, the mode's timer divisor (for the modes that have one) and,
// for modes 1..32, the tone rates and timer offsets from ModeTimingTable. Values a mode does not
// set keep what the previous mode left. Neither programs the timer nor touches EffectiveDivisor.
void SetModeParameters(std::uint16_t mode);
// The receive values of the SSTV mode ModeNumber (line geometry, slot divisor, the tiles of the
// black-and-white SSTV modes from MaxX and MaxY), then SetModeParameters(ModeNumber).
void SetRxSstvParameters();

}  // namespace station
