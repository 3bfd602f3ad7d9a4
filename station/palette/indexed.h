// The 256-colour edition's own routines, which only its screens call (each from a branch marked
// "256-colour edition"): pictures kept as palette indexes and the colour registers behind them.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/files.h"

namespace station {

// The palette index of pixel p of a BMP row of bits a pixel: an 8-bit file's own index, else the
// colour-cube index of the 16-bit word or of the top four bits of each 24-bit component.
std::uint8_t BmpPixelIndex(const std::uint8_t* row, std::int32_t p, std::uint16_t bits);
// The 1024-byte palette block of a BMP file: PicturePalette as blue, green, red, 0 in 8-bit values.
void WritePaletteBlock(pc::File& file);
// A teletype line drawn at (x, y) again in the picture palette's brightest entry on its darkest,
// so that it reads whatever the palette holds (the teletype draws in indexes 0..15).
void RedrawLegibly(int x, int y, std::string_view line);
// The picture palette turned (red from green, green from blue, blue from red) and loaded.
void TurnPicturePalette();
// Each of count palette indexes replaced by the grey (30 R + 59 G + 11 B) div 25 of its colour
// register, as the colour registers hold it now.
void GreysOfRegisters(std::uint8_t* pixels, unsigned count);

}  // namespace station
