// The transmit sections the transmit keys open: each loops over the file chooser on the mode's
// compositions, the rendering and the mode's transmitter until the operator leaves with "Q".
#pragma once

namespace station {

// FAX modes 1..8 and 17..24.
void FaxTransmitSection();
void FaxSectionLoop();
// SSTV modes 9..16 and 25..48.
void SstvTransmitSection();
void SstvSectionLoop();

}  // namespace station
