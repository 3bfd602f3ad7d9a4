// The code page 865 glyphs of the machine's video BIOS, generated at build time from the
// console fonts of Debian's console-data: 256 glyphs, one byte a row, bit 7 leftmost.
#pragma once

#include <cstdint>

extern const std::uint8_t kFontCp865_8x16[256 * 16];  // text mode cells
extern const std::uint8_t kFontCp865_8x8[256 * 8];    // graphics font 0
