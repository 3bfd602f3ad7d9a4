// Overlays of the transmit screens that help writing compositions: a grid with pixel
// coordinates, the chart of the 256 colour numbers and the font codes. Each draws over the
// screen, waits for a key and returns without reading it.
#pragma once

#include <cstdint>

namespace station {

// Lines every 50 pixels over width x height (black, then white one pixel on) with their
// coordinates; colour is not used.
void ShowXYNet(std::uint16_t width, std::uint16_t height, std::uint16_t colour);
// 16 rows of 16 swatches of the colour numbers 0..255 at the bottom of a screen of height rows.
void ShowColorScale(std::uint16_t width, std::uint16_t height, std::uint16_t colour);
// The font codes, each family's line in its own font, on a black lower half from top; cleared
// again after the key.
void ShowTextFonts(std::int16_t x, std::int16_t top);

}  // namespace station
