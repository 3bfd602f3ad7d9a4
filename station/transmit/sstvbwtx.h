// The black-and-white SSTV transmitter of the 8 s and 32 s modes: grey lines read back from the
// picture area, a header with a grey ramp and the own call, frames repeated until a key.
#pragma once

namespace station {

// The transmit screen of modes 15 and 16; returns with LastKey for the section loop, graphics
// off and the timer at the receive rate.
void TransmitSstvBw();

}  // namespace station
