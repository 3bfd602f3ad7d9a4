// The mode model: what each ModeNumber means and the per-mode timing values (ModeParameters).
#pragma once

#include <cstdint>

namespace station {

extern std::uint16_t ModeNumber;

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

}  // namespace station
