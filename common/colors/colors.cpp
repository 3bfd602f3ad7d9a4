// The hi-colour side of the colour seam: colour words into the driver's colour slots.
#include "common/colors/colors.h"

#include "pc/graph.h"

namespace station {
namespace {

void SetSlot(int slot, std::uint16_t w) {
  const unsigned max_color = pc::GetMaxColor();
  if (max_color > 32768) {
    pc::SetRGBPalette(slot, (w >> 11) & 31, (w >> 5) & 63, w & 31);
  } else if (max_color > 256) {
    pc::SetRGBPalette(slot, (w >> 10) & 31, (w >> 5) & 31, w & 31);
  }
}

}  // namespace

std::uint16_t DrawColor(std::uint16_t w) {
  SetSlot(pc::kDrawColorSlot, w);
  return w;
}

std::uint16_t FillColor(std::uint16_t w) {
  SetSlot(pc::kFillColorSlot, w);
  return w;
}

std::uint16_t PixelColor(std::uint16_t w) {
  pc::SetRGBPalette(pc::kPixelColorSlot, (w >> 10) & 31, (w >> 5) & 31, w & 31);
  return w;
}

void PixelColorRgb(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
  pc::SetRGBPalette(pc::kPixelColorSlot, r, g, b);
}

std::uint16_t DrawColorReg(std::uint16_t w, std::uint16_t) { return DrawColor(w); }
std::uint16_t FillColorReg(std::uint16_t w, std::uint16_t) { return FillColor(w); }
std::uint16_t PixelColorReg(std::uint16_t w, std::uint16_t) { return PixelColor(w); }
std::uint16_t LightColorReg(std::uint16_t, std::uint16_t) { return 0; }

}  // namespace station
