// The picture-loading screen ("L") and the picture-turning screen (Alt-T) of the receive side.
#pragma once

#include <cstdint>

namespace station {

// Chooses a BMP or GIF picture of the mode's folder and shows it; then zoom (colour SSTV
// modes), grey-tone stretch and save (black-and-white FAX modes) or a key to go on. flag goes
// to LoadPicture. Starts again while "L" ends it; the ending key stays in LastKey.
void LoadPictureScreen(std::uint8_t flag);
// Chooses a BMP picture and has LoadPictureTurned show it turned and save it as a new picture;
// returns without waiting.
void TurnPictureScreen(std::uint8_t flag);

}  // namespace station
