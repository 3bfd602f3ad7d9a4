#include "common/textscreen/graphicinput.h"

#include <cstdint>

#include "pc/graph.h"
#include "pc/runtime.h"

namespace textscreen {
namespace {

// The module's own copy of the station's FillColor: the fill colour slot of a hi-colour driver
// (split 5-6-5 for a 65536-colour one), nothing for a palette driver; returns w.
std::uint16_t FillColor(std::uint16_t w) {
  const unsigned max_color = pc::GetMaxColor();
  if (max_color > 32768) {
    pc::SetRGBPalette(pc::kFillColorSlot, (w >> 11) & 31, (w >> 5) & 63, w & 31);
  } else if (max_color > 256) {
    pc::SetRGBPalette(pc::kFillColorSlot, (w >> 10) & 31, (w >> 5) & 31, w & 31);
  }
  return w;
}

// Clears the entry's cells (9 pixels a character, one more cell, 13 rows) in black.
void ClearCells(int x, int y, std::size_t length) {
  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  pc::Bar(x, y, x + 9 * static_cast<int>(length) + 9, y + 12);
}

}  // namespace

std::string GraphicInputLine(int x, int y, std::string_view prompt) {
  std::string text;
  const std::string shown(prompt);
  pc::OutTextXY(x, y, shown + text);
  std::uint8_t c;
  do {
    c = pc::ReadKey();
    if (c >= 32) {
      ClearCells(x, y, shown.size() + text.size());
      text.push_back(static_cast<char>(c));
      pc::OutTextXY(x, y, shown + text);
    } else if (c == 8 && !text.empty()) {
      text.pop_back();
      ClearCells(x, y, shown.size() + text.size());
      pc::OutTextXY(x, y, shown + text);
    }
  } while (c != 13 && c != 27);
  return c == 27 ? std::string() : text;
}

}  // namespace textscreen
