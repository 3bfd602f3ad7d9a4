// The colour seam: every screen sets its drawing, fill and pixel colour through DrawColor,
// FillColor and PixelColor, given a 15-bit colour word, and passes the result on to the graphics
// library: SetColor(DrawColor(w)), SetFillStyle(SolidFill, FillColor(w)),
// PutPixel(x, y, PixelColor(w)). Which routines stand behind the calls is chosen at build time:
// the hi-colour routines (common/colors/colors.cpp) in the 32768-colour edition and the setup
// programs, the palette routines (station/palette/colors.cpp) in the 256-colour edition. Also the
// builders of colour words from components and colour numbers, the same in both.
#pragma once

#include <cstdint>

namespace station {

// Hi-colour: DrawColor and FillColor split w as 5-6-5 for a 65536-colour driver, 5-5-5 for a
// hi-colour one, and send nothing to a palette driver; PixelColor always sends 5-5-5; each
// returns w. Palette: each returns the colour-cube index of w (DrawColorIndex and its kin).
std::uint16_t DrawColor(std::uint16_t w);
std::uint16_t FillColor(std::uint16_t w);
std::uint16_t PixelColor(std::uint16_t w);
// The pixel colour from three components, passed on unchanged (hi-colour); nothing (palette).
void PixelColorRgb(std::uint16_t r, std::uint16_t g, std::uint16_t b);
// A colour that the palette model holds in a colour register of the screen's choosing (an entry of
// the grey ramp, the picture palette's brightest): hi-colour, DrawColor(w), FillColor(w) and
// PixelColor(w); palette, reg itself, and nothing goes to the driver.
std::uint16_t DrawColorReg(std::uint16_t w, std::uint16_t reg);
std::uint16_t FillColorReg(std::uint16_t w, std::uint16_t reg);
std::uint16_t PixelColorReg(std::uint16_t w, std::uint16_t reg);
// The colour register that the palette model draws the light texts of a picture's screen in:
// BrightestScreenColor over width x height (common/colors/palette.h). Hi-colour gives its light
// texts as colour words and reads nothing: 0.
std::uint16_t LightColorReg(std::uint16_t width, std::uint16_t height);

// r * 1024 + g * 32 + b in 16-bit arithmetic, without masking.
constexpr std::uint16_t PackRgb15(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
  return static_cast<std::uint16_t>(r * 1024 + g * 32 + b);
}
// The ColorWord of a composition colour number: 0..249 a 6 x 7 x 6 cube, 250..255 greys, else 0.
constexpr std::uint16_t ColorNumberToRgb15(std::uint16_t n) {
  if (n <= 249) {
    const auto r = static_cast<std::uint16_t>(n / 42), g = static_cast<std::uint16_t>((n % 42) / 6),
               b = static_cast<std::uint16_t>(n % 6);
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
