// The black-and-white FAX receiver (modes 1 to 8) and its tools: interlace labels, automatic
// and manual phasing, the logarithmic grey scale and the weather-satellite keys.
#pragma once

#include <cstdint>
#include <string>

namespace station {

// The logarithmic grey scale: grey level 0..31 in, grey level 0..31 out.
constexpr int kLogGrayEntries = 32;
extern const std::uint8_t LogGrayTable[kLogGrayEntries];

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

}  // namespace station
