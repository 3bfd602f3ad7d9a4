// The FAX transmit screens: black-and-white (modes 1..6) and colour (modes 17..22). On "G" each
// sends the start signal, phasing, a header made of the picture label, the picture lines and the
// stop signal, with the Morse identification at both ends.
#pragma once

#include <cstdint>
#include <string>

namespace station {

// The screens; both return at once while TransmitDone is set and set it after every sending.
// They leave LastKey for the section loop, graphics off and the timer at the receive rate.
void TransmitFaxBw();
void TransmitFaxColor();

// Draws program, call, date and mode at the bottom right, samples them into the bit planes of
// LineBuffer (byte p of a cell is plane p) and puts the screen back. Needs graphics mode.
void RenderPictureLabel();

// One slot of the given tone; a line tick ends the line instead (see the definitions).
void SendFaxBwPixel(std::uint16_t hz);
void SendFaxColorPixel(std::uint16_t hz);

std::string BwFaxInterlaceLabel(std::uint16_t n);
std::string ColorFaxInterlaceLabel(std::uint16_t n);

}  // namespace station
