// Colour routines: the one place that turns a 15-bit ColorWord into the hi-colour driver's
// colour slots, and the builders of colour words from components and colour numbers.
#pragma once

#include <cstdint>

namespace station {

// Set the drawing, fill or pixel colour of the graphics driver and return w, so that callers
// write SetColor(DrawColor(w)), SetFillStyle(SolidFill, FillColor(w)), PutPixel(x, y, PixelColor(w)).
// DrawColor and FillColor split w as 5-6-5 for a 65536-colour driver, 5-5-5 for a hi-colour one,
// and send nothing to a palette driver; PixelColor always sends 5-5-5.
std::uint16_t DrawColor(std::uint16_t w);
std::uint16_t FillColor(std::uint16_t w);
std::uint16_t PixelColor(std::uint16_t w);
// The pixel colour from three components, passed on unchanged.
void PixelColorRgb(std::uint16_t r, std::uint16_t g, std::uint16_t b);
// r * 1024 + g * 32 + b in 16-bit arithmetic, without masking.
std::uint16_t PackRgb15(std::uint16_t r, std::uint16_t g, std::uint16_t b);
// The ColorWord of a composition colour number: 0..249 a 6 x 7 x 6 cube, 250..255 greys, else 0.
std::uint16_t ColorNumberToRgb15(std::uint16_t n);

}  // namespace station
