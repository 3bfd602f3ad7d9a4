// The black-and-white FAX receiver (modes 1 to 8) and its tools: interlace labels, automatic
// and manual phasing, the logarithmic grey scale and the weather-satellite keys.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "station/edition.h"

namespace station {

// The logarithmic grey scale: grey level 0..31 in, grey level 0..31 out; in the 256-colour
// edition 4-bit level in, 4-bit level out.
constexpr int kLogGrayEntries = kEdition.log_gray_levels;
extern const std::array<std::uint8_t, kLogGrayEntries> LogGrayTable;

// The receive screen of modes 1 to 8; returns when a key arrives that it leaves to the global
// key handler (at once, drawing nothing, when a key is already waiting).
void ReceiveFaxBw();
// Samples until the leading edge of a bright phasing pulse restarts the line clock, or until a
// key is waiting (the key stays).
void AutoPhase();
// Lets the operator place the phasing marker with Left and Right, Enter arms ApplyManualSync.
// Does nothing in the SSTV layouts (DisplayLayout above 10).
void ManualSync();
// Called by the FAX receivers whenever PictureX is ManualSyncColumn and passes remain; on the
// last pass restarts the line clock and the picture at the top.
void ApplyManualSync();
// The label of interlace index 1..6 ("1/1" .. "5/6"); other indexes leave text unchanged.
void RxInterlaceLabel(std::uint16_t index, std::string& text);

// One grey level of the receiver from a converter sample: shifted to 5 bits, negated with
// NegativeMode, then through LogGrayTable when log is set.
std::uint16_t FaxGrayLevel(std::uint16_t sample, bool log);
// 256-colour edition: the grey-ramp index of a converter sample, without ExtraShift: through
// LogGrayTable when log is set, times 16, then 255 minus that with NegativeMode. A sample above
// the 4-bit scale (a 5-bit converter) takes the brightest entry of the table and of the ramp.
std::uint8_t FaxGrayIndex(std::uint16_t sample, bool log);

}  // namespace station
