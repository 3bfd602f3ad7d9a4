// The AVT receiver of modes 33 (94 s) and 34 (188 s): waits for the sync pulses before the
// picture, starts the line clock at the end of the last one and then runs free.
#pragma once

#include <cstdint>

namespace station {

// The picture row of the AVT screen.
extern std::uint16_t AvtRow;

// The receive screen of modes 33 and 34; leaves its exit key in LastKey (returns at once,
// drawing nothing, when a key is already waiting).
void ReceiveAvt();

}  // namespace station
