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

// The colour SSTV line as the free-running and AVT receivers lay it out (SetRxSstvParameters).
struct RxLineTiming {
  std::int16_t line_start_offset;
  std::int16_t line_correction;
  std::uint16_t slot_divisor;
};

// The colour SSTV transmitter's line (SetTxSstvParameters) and the line layout it leaves the colour
// receivers.
struct TxLineTiming {
  const char* vis;  // the VIS code as shown, "$AC"; sent as its value
  std::uint16_t segment_slots;
  std::uint16_t slot_divisor;
  std::uint8_t ticks_per_line;
  std::int16_t porch;  // -1 (AVT): the porch stays, no transmit timer offset, component order 0
  std::uint16_t sync_length;
  std::uint16_t picture_lines;
  double row_factor;  // the screen row of line y is trunc(y / row_factor)
  std::int16_t segment1_start, segment2_start, segment3_start, measured_line_length;
  std::int16_t line_start_offset, line_correction;
};

// The timing of a mode, receive and transmit. Modes without a row run at 16 ticks per line and
// 120 lines per minute and keep the divisor of the mode before.
struct ModeTiming {
  std::uint16_t mode;
  std::uint8_t ticks_per_line;
  std::uint16_t lines_per_minute;
  std::uint16_t pit_divisor;
  RxLineTiming rx;  // the colour SSTV modes 27..30, 33 and 34 only
  TxLineTiming tx;  // the same modes only
};

// The row of a mode; nullptr for a mode without one.
const ModeTiming* FindModeTiming(std::uint16_t mode);
// Whether a row holds colour SSTV lines; such a row gives both the receive and the transmit line.
inline bool HasSstvLine(const ModeTiming* t) { return t != nullptr && t->rx.slot_divisor != 0; }

// Ticks per line, lines per minute, the mode's timer divisor (for the modes that have one) and,
// for modes 1..32, the tone rates and timer offsets from ModeTimingTable. Values a mode does not
// set keep what the previous mode left. Neither programs the timer nor touches EffectiveDivisor.
void SetModeParameters(std::uint16_t mode);
// The receive values of the SSTV mode ModeNumber (line geometry, slot divisor, the tiles of the
// black-and-white SSTV modes from MaxX and MaxY), then SetModeParameters(ModeNumber).
void SetRxSstvParameters();
// SetModeParameters(mode), then the tile layout of the black-and-white SSTV mode 15 (twelve tiles
// from MaxX and MaxY) or 16 (two halves; the key's character is dropped).
void SetBwSstvLayout(std::uint16_t mode);

}  // namespace station
