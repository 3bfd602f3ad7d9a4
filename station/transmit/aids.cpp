#include "station/transmit/aids.h"

#include "pc/graph.h"
#include "pc/runtime.h"
#include "common/colors/colors.h"
#include "common/colors/palette.h"
#include "station/core/settings.h"
#include "station/edition.h"

namespace station {

namespace {

void WaitForKey() {
  while (!pc::KeyPressed()) {
  }
}

void BlackBar(int x1, int y1, int x2, int y2) {
  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  pc::Bar(x1, y1, x2, y2);
}

}  // namespace

void ShowXYNet(std::uint16_t width, std::uint16_t height, std::uint16_t) {
  const int w = width, h = height;
  // 256-colour edition: the light lines and the labels in the brightest picture colour.
  const std::uint16_t light = LightColorReg(320, 240);
  for (int i = 0; i <= w / 50; ++i) {
    pc::SetColor(DrawColor(0));
    pc::Line(50 * i, 0, 50 * i, h);
    pc::SetColor(DrawColorReg(0x7FFF, light));
    pc::Line(50 * i + 1, 0, 50 * i + 1, h);
  }
  for (int j = 0; j <= h / 50; ++j) {
    pc::SetColor(DrawColor(0));
    pc::Line(0, 50 * j, w, 50 * j);
    pc::SetColor(DrawColorReg(0x7FFF, light));
    pc::Line(0, 50 * j + 1, w, 50 * j + 1);
  }
  const int label_x = w == 320 ? 330 : 613;
  for (int j = 1; j <= h / 50; ++j) {
    BlackBar(label_x, 50 * j - 4, label_x + 20, 50 * j + 6);
    pc::OutTextXY(label_x, 50 * j - 3, pc::Str(50 * j, 3));
  }
  const int label_y = h == 240 ? 242 : 462;
  BlackBar(0, label_y - 2, w, label_y + 20);
  for (int i = 1; i <= w / 50; ++i) pc::OutTextXY(50 * i - 12, label_y, pc::Str(50 * i));
  WaitForKey();
}

void ShowColorScale(std::uint16_t, std::uint16_t height, std::uint16_t) {
  const int h = height;
  std::uint16_t red = 0, green = 0, blue = 0;
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      const int n = 16 * row + column;
      if (n >= 250) red = green = blue = static_cast<std::uint16_t>(5 * (n - 249));
      const int x = 40 * column, y = h - 224 + 14 * row;
      // 256-colour edition: swatch n is palette index n, the palette in force.
      pc::SetFillStyle(pc::SolidFill, FillColorReg(PackRgb15(red, green, blue), static_cast<std::uint16_t>(n)));
      pc::Bar(x, y, x + 40, y + 15);
      blue = static_cast<std::uint16_t>(blue + 6);
      if (blue > 31) {
        green = static_cast<std::uint16_t>(green + 5);
        blue = 0;
      }
      if (green > 31) {
        red = static_cast<std::uint16_t>(red + 6);
        blue = green = 0;
      }
      if (red > 31) red = green = blue = 0;
    }
  }
  for (int n = 0; n < 256; ++n) {
    pc::OutTextXY(40 * (n % 16) + 8, h - 222 + 14 * (n / 16), pc::Str(n, 3));
  }
  WaitForKey();
}

void ShowTextFonts(std::int16_t x, std::int16_t top) {
  BlackBar(0, top, Settings.ScreenWidth, Settings.ScreenHeight);
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  pc::OutTextXY(400, top + 40, "First ciffer in textfont is");
  pc::OutTextXY(400, top + 50, "font number and second ciffer");
  pc::OutTextXY(400, top + 60, "is text size.");
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 2);
  pc::OutTextXY(x, top + 40, "TEXTFONT TEKST");
  pc::OutTextXY(x, top + 80, "01..09  Default 8x8");
  pc::SetTextStyle(pc::TriplexFont, pc::HorizDir, 3);
  pc::OutTextXY(x, top + 110, "11..19  Triplex Font");
  pc::SetTextStyle(pc::ScriptFont, pc::HorizDir, 3);
  pc::OutTextXY(x, top + 140, "21..29  Script Font");
  pc::SetTextStyle(pc::BoldFont, pc::HorizDir, 1);
  pc::OutTextXY(x, top + 170, "31..39  Bold Font");
  WaitForKey();
  BlackBar(0, top, Settings.ScreenWidth, Settings.ScreenHeight);
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
}

}  // namespace station
