// The black-and-white SSTV receiver (modes 15 and 16): lines and frames timed by the interface's
// sync line, the short pictures laid out as tiles (twelve of the 8-second mode, two halves of
// the 32-second mode), mode detection when no lines arrive, and the contest serial keys.
#pragma once

#include <cstdint>

namespace station {

// The receive screen of modes 15 and 16; returns with the key that leaves it in LastKey (at
// once, drawing nothing, when a key is already waiting), also after it detected a colour mode.
void ReceiveSstvBw();
// Clears the place after TileIndex in the current DisplayLayout (200: twelve cells of 160 x 150,
// 201: two halves, 202: the whole picture area) and moves TileIndex on to it (not in layout
// 202). The argument plays no part.
void ClearNextTile(std::uint16_t tile);

}  // namespace station
