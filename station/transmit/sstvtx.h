// The colour SSTV transmitter: the transmit screen of M1, S1, WR, DX and the two AVT modes, its
// per-mode line parameters and the identification header sent before the picture.
#pragma once

#include <cstdint>
#include <string>

namespace station {

// The VIS code of the mode as shown ("$AC") and as sent (parity in bit 7).
extern std::string VisText;
extern std::uint8_t VisByte;
// Slots of one colour segment, of the porch (1500 Hz) and of the sync (1200 Hz) of a line.
extern std::uint16_t SegmentSlots;
extern std::uint16_t Porch;
extern std::uint16_t SyncLength;
// The screen row of line y is trunc(y / RowFactor).
extern double RowFactor;

// The transmit values of ModeNumber (27..30, 33, 34) and the receivers' line layout for it;
// other modes are left untouched.
void SetTxSstvParameters();
// The 14 header lines: a grey ramp with the status line and credit line, three colour bars and
// the own call sign read back from the screen.
void SendIdHeader();
// The transmit screen; returns with LastKey for the section loop, graphics off and the timer
// at the receive rate.
void TransmitSstvColor();

// The Morse identification text of an option (1 own call, 2 partner calls and own call) as the
// transmit screens show it: "," and "." removed, single blanks, upper case.
std::string CwDisplayText(std::uint8_t option);

}  // namespace station
