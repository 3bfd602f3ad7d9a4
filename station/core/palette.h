// The palette of a palette screen: the picture palette as loaded into the 256 VGA colour
// registers, loading it, and the fixed colour cube.
#pragma once

#include <cstdint>

namespace station {

// One colour register: red, green, blue, each 0..63.
struct PaletteEntry {
  std::uint8_t red = 0, green = 0, blue = 0;
};
static_assert(sizeof(PaletteEntry) == 3);

// The picture palette in colour-register order, filled by the BMP and GIF readers and the cube.
extern PaletteEntry PicturePalette[256];

// Entries 0..251: 42 r + 6 g + b (r, b 0..5 as 11 r, 11 b; g 0..6 as 10 g); 252..255 greys 15,
// 31, 47, 63. Fills PicturePalette and loads all 256 colour registers.
void BuildCubePalette();
// The cube entry (0..251) of a 15-bit colour word, from the top four bits of each component.
std::uint8_t CubeIndex(std::uint16_t v);

// Loads the 256 colour registers from PicturePalette.
void LoadDacPalette();

}  // namespace station
