#include "common/colors/palette.h"

#include <algorithm>

#include "pc/bios.h"
#include "pc/bus.h"
#include "pc/graph.h"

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

void LoadDacFromTable(const std::uint8_t* table) {
  pc::SetColor(255);
  pc::OutTextXY(20, 20, "PLEASE WAIT");
  pc::Registers regs;
  regs.ax = 0x1012;
  regs.bx = 0;
  regs.cx = 256;
  regs.buffer = table;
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

std::uint8_t CubeIndexOfRgb15(std::uint16_t w) { return CubeIndex(w); }
std::uint8_t DrawColorIndex(std::uint16_t w) { return CubeIndexOfRgb15(w); }
std::uint8_t FillColorIndex(std::uint16_t w) { return CubeIndexOfRgb15(w); }
std::uint8_t PixelColorIndex(std::uint16_t w) { return CubeIndexOfRgb15(w); }

std::uint8_t CubeIndexOf4Bit(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
  const auto step = [](std::uint16_t c, unsigned divisor, unsigned top) {
    return std::min<unsigned>(static_cast<std::uint16_t>(c * 16u) / divisor, top);
  };
  return static_cast<std::uint8_t>(step(r, 48, 5) * 42 + step(g, 40, 6) * 6 + step(b, 48, 5));
}

std::uint16_t PaletteComponent(std::uint16_t index, int c) {
  const PaletteEntry& e = PicturePalette[index & 255];
  return c == 0 ? e.red : c == 1 ? e.green : e.blue;
}

std::uint16_t PaletteGrey(std::uint16_t index) {
  const PaletteEntry& e = PicturePalette[index & 255];
  return static_cast<std::uint16_t>((30 * e.red + 59 * e.green + 11 * e.blue) / 100);
}

void BuildGrayRampPalette() {
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i >> 2);
    PicturePalette[i] = {v, v, v};
  }
  LoadDacPalette();
}

std::uint8_t BrightestScreenColor(std::uint16_t width, std::uint16_t height) {
  pc::OutPort(0x3C7, 255);
  unsigned ref = pc::InPort(0x3C9);
  ref += pc::InPort(0x3C9);
  ref += pc::InPort(0x3C9);
  unsigned best = 0;
  std::uint8_t best_index = 255;
  for (unsigned y = 0; y <= 10u * (height / 10); y += 10) {
    for (unsigned x = 0; x <= 10u * (width / 10); x += 10) {
      const auto i = static_cast<std::uint8_t>(pc::GetPixel(static_cast<int>(x), static_cast<int>(y)));
      if (i == 0) continue;  // the background's index: texts in it would not show on its bars
      const PaletteEntry& e = PicturePalette[i];
      const unsigned s = e.red + e.green + e.blue;
      if (s >= best) {
        best = s;
        best_index = i;
      }
    }
  }
  return best > ref ? best_index : 255;
}

}  // namespace station
