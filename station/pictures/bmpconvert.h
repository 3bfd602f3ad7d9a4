// The palette shared by the picture formats, the fixed colour cube, and the file-to-file BMP
// conversions of the file chooser: 16-bit to 8-bit (cube palette) or 24-bit, and half size.
#pragma once

#include <cstdint>
#include <string_view>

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

// The chooser's keys: folder + name (the mode's folder) converted after the operator's answers.
void ConvertBmpDialog(std::string_view name);  // 16-bit to 8 or 24 bits
void HalfSizeDialog(std::string_view name);    // half width and height

// The conversions proper; BmpHeader holds the source's header. Each asks for the new name.
void ConvertTo8BitBmp(std::string_view name);
void ConvertTo24BitBmp(std::string_view name);
void MakeHalfSizeBmp(std::string_view name);

}  // namespace station
