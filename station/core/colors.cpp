#include "station/core/colors.h"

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

void PixelColorRgb(std::uint16_t r, std::uint16_t g, std::uint16_t b) { pc::SetRGBPalette(pc::kPixelColorSlot, r, g, b); }

std::uint16_t PackRgb15(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
  return static_cast<std::uint16_t>(r * 1024 + g * 32 + b);
}

std::uint16_t ColorNumberToRgb15(std::uint16_t n) {
  if (n <= 249) {
    const std::uint16_t r = n / 42, g = (n % 42) / 6, b = n % 6;
    return PackRgb15(static_cast<std::uint16_t>(6 * r), static_cast<std::uint16_t>(5 * g),
                     static_cast<std::uint16_t>(6 * b));
  }
  if (n <= 255) {
    const auto v = static_cast<std::uint16_t>(5 * (n - 249));
    return PackRgb15(v, v, v);
  }
  return 0;
}

}  // namespace station
