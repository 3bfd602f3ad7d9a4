// The palette colour model: the picture palette as loaded into the 256 VGA colour registers,
// loading it, the fixed colour cube and the grey ramp, colour words as cube indexes, and the
// brightest colour of a picture shown in its own palette.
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
// "PLEASE WAIT" at (20, 20) in palette index 255, then the 256 colour registers loaded from the
// 768-byte table of red, green, blue 6-bit values.
void LoadDacFromTable(const std::uint8_t* table);

// The cube index of a colour word (CubeIndex).
std::uint8_t CubeIndexOfRgb15(std::uint16_t w);
// The palette routines behind the colour seam: each returns CubeIndexOfRgb15(w) and sends
// nothing to the driver.
std::uint8_t DrawColorIndex(std::uint16_t w);
std::uint8_t FillColorIndex(std::uint16_t w);
std::uint8_t PixelColorIndex(std::uint16_t w);
// The cube index of three 4-bit components (CubeIndex on 4-bit levels): full scale, 15 (or 16,
// one higher, as the synced colour SSTV screen stores them) gives 251. A component beyond the
// cube (a 5-bit converter) takes the brightest step of its own axis.
std::uint8_t CubeIndexOf4Bit(std::uint16_t r, std::uint16_t g, std::uint16_t b);
// The transmitters of the 256-colour edition: component c (0 red, 1 green, 2 blue) of palette
// entry index, 6 bits, and its grey (30 R + 59 G + 11 B) div 100.
std::uint16_t PaletteComponent(std::uint16_t index, int c);
std::uint16_t PaletteGrey(std::uint16_t index);
// Entry i := grey level i div 4 (of 0..63) in PicturePalette, then all 256 registers loaded.
void BuildGrayRampPalette();
// The brightest colour (sum of its components) among the pixels at every tenth column and row
// of 0..width, 0..height (the later one on a tie) when it is brighter than colour register 255;
// else 255. Index 0, the background's, is never taken.
std::uint8_t BrightestScreenColor(std::uint16_t width, std::uint16_t height);

}  // namespace station
