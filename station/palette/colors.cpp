// The palette side of the colour seam (256-colour edition): a colour word becomes the index of its
// colour-cube entry, and nothing goes to the driver.
#include "common/colors/colors.h"

#include "common/colors/palette.h"

namespace station {

std::uint16_t DrawColor(std::uint16_t w) { return DrawColorIndex(w); }
std::uint16_t FillColor(std::uint16_t w) { return FillColorIndex(w); }
std::uint16_t PixelColor(std::uint16_t w) { return PixelColorIndex(w); }
void PixelColorRgb(std::uint16_t, std::uint16_t, std::uint16_t) {}
std::uint16_t DrawColorReg(std::uint16_t, std::uint16_t reg) { return reg; }
std::uint16_t FillColorReg(std::uint16_t, std::uint16_t reg) { return reg; }
std::uint16_t PixelColorReg(std::uint16_t, std::uint16_t reg) { return reg; }
std::uint16_t LightColorReg(std::uint16_t width, std::uint16_t height) { return BrightestScreenColor(width, height); }

}  // namespace station
