#include "station/core/palette.h"

#include "pc/bios.h"

namespace station {

PaletteEntry PicturePalette[256];

void LoadDacPalette() {
  pc::Registers regs;
  regs.ax = 0x1012;
  regs.bx = 0;
  regs.cx = 256;
  regs.buffer = &PicturePalette[0].red;
  pc::Intr(0x10, regs);
}

void BuildCubePalette() {
  for (int r = 0; r <= 5; ++r)
    for (int g = 0; g <= 6; ++g)
      for (int b = 0; b <= 5; ++b)
        PicturePalette[42 * r + 6 * g + b] = {static_cast<std::uint8_t>(11 * r), static_cast<std::uint8_t>(10 * g),
                                              static_cast<std::uint8_t>(11 * b)};
  const std::uint8_t greys[4] = {15, 31, 47, 63};
  for (int k = 0; k < 4; ++k) PicturePalette[252 + k] = {greys[k], greys[k], greys[k]};
  LoadDacPalette();
}

std::uint8_t CubeIndex(std::uint16_t v) {
  const int r = (v >> 11) & 15, g = (v >> 6) & 15, b = (v >> 1) & 15;
  return static_cast<std::uint8_t>((r * 16) / 48 * 42 + (g * 16) / 40 * 6 + (b * 16) / 48);
}

}  // namespace station
