#include "station/palette/indexed.h"

#include "common/colors/palette.h"
#include "pc/bus.h"
#include "pc/graph.h"

namespace station {

std::uint8_t BmpPixelIndex(const std::uint8_t* row, std::int32_t p, std::uint16_t bits) {
  switch (bits) {
    case 8: return row[p];
    case 16: return CubeIndex(static_cast<std::uint16_t>(row[2 * p] | row[2 * p + 1] << 8));
    default: {
      const std::uint8_t* b = row + 3 * p;
      return static_cast<std::uint8_t>((b[2] & 0xF0) / 48 * 42 + (b[1] & 0xF0) / 40 * 6 + (b[0] & 0xF0) / 48);
    }
  }
}

void WritePaletteBlock(pc::File& file) {
  std::uint8_t block[4 * 256];
  for (int i = 0; i < 256; ++i) {
    block[4 * i] = static_cast<std::uint8_t>(PicturePalette[i].blue * 4);
    block[4 * i + 1] = static_cast<std::uint8_t>(PicturePalette[i].green * 4);
    block[4 * i + 2] = static_cast<std::uint8_t>(PicturePalette[i].red * 4);
    block[4 * i + 3] = 0;
  }
  file.BlockWrite(block, sizeof block);
}

void RedrawLegibly(int x, int y, std::string_view line) {
  unsigned darkest = 0, brightest = 0;
  auto sum = [](unsigned i) { return PicturePalette[i].red + PicturePalette[i].green + PicturePalette[i].blue; };
  for (unsigned i = 1; i < 256; ++i) {
    if (sum(i) < sum(darkest)) darkest = i;
    if (sum(i) > sum(brightest)) brightest = i;
  }
  const unsigned colour = pc::GetColor();
  pc::SetFillStyle(pc::SolidFill, darkest);
  pc::Bar(x, y, x + 8 * static_cast<int>(line.size()) - 1, y + 7);
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  pc::SetColor(brightest);
  pc::OutTextXY(x, y, line);
  pc::SetColor(colour);
}

void TurnPicturePalette() {
  for (PaletteEntry& e : PicturePalette) e = {e.green, e.blue, e.red};
  LoadDacPalette();
}

void GreysOfRegisters(std::uint8_t* pixels, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    pc::OutPort(0x3C7, pixels[i]);
    const unsigned r = pc::InPort(0x3C9), g = pc::InPort(0x3C9), b = pc::InPort(0x3C9);
    pixels[i] = static_cast<std::uint8_t>((30 * r + 59 * g + 11 * b) / 25);
  }
}

}  // namespace station
