#include "station/screen/sstvline.h"

#include "pc/graph.h"
#include "station/core/buffers.h"
#include "common/colors/colors.h"
#include "station/core/modes.h"
#include "common/colors/palette.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/edition.h"
#include "station/screen/rxframe.h"

namespace station {

std::uint16_t PreviousLineSample(std::int16_t start, std::uint8_t read_slot) {
  const auto cell = static_cast<std::int16_t>(start + static_cast<std::int16_t>(PictureX));
  if (cell < 0 || cell >= kLineBufferCells) return 0;
  // 256-colour edition: the 4-bit levels as stored, without ExtraShift.
  if constexpr (kPaletteEdition) return LineBuffer[cell][read_slot];
  return static_cast<std::uint16_t>(LineBuffer[cell][read_slot] << ExtraShift);
}

ColourSample LineComponents(std::uint8_t read_slot, bool scottie) {
  const std::uint8_t green_blue_slot = scottie ? kOlderSlot : read_slot;
  const std::uint16_t first = PreviousLineSample(Segment1Start, read_slot);
  const std::uint16_t second = PreviousLineSample(Segment2Start, green_blue_slot);
  const std::uint16_t third = PreviousLineSample(Segment3Start, green_blue_slot);
  if (ComponentOrder == 1) return {third, first, second};
  return {first, second, third};
}

void PutLinePixel(std::uint16_t y, unsigned color) {
  if (Segment2Start >= 0 && PictureX < static_cast<std::uint16_t>(Segment2Start) && PictureX < PictureWidth) {
    pc::PutPixel(PictureX, y, color);
  } else {
    pc::PutPixel(Settings.ScreenWidth, 640, color);
  }
}

void PlotLinePixel(std::uint8_t read_slot, std::uint16_t y, bool scottie) {
  const ColourSample c = LineComponents(read_slot, scottie);
  if constexpr (kPaletteEdition) {
    // 256-colour edition: a cube index
    PutLinePixel(y, CubeIndexOf4Bit(FourBitLevel(c.red), FourBitLevel(c.green), FourBitLevel(c.blue)));
  } else {
    PixelColorRgb(c.red, c.green, c.blue);
    PutLinePixel(y, pc::kPixelColorSlot);
  }
}

void KeepOlderLine(std::uint8_t read_slot) {
  for (auto& cell : LineBuffer) cell[kOlderSlot] = cell[read_slot];
}

void EndColourLine(std::uint8_t& write_slot, std::uint8_t& read_slot) {
  write_slot = static_cast<std::uint8_t>((write_slot + 1) % 2);
  read_slot = static_cast<std::uint8_t>(1 - write_slot);
  Segment1Start = LineStartOffset;
  MeasuredLineLength = static_cast<std::int16_t>(PictureX + LineCorrection);
  const auto t = static_cast<std::int16_t>((MeasuredLineLength - Segment1Start) / 3);
  Segment2Start = static_cast<std::int16_t>(Segment1Start + t);
  Segment3Start = static_cast<std::int16_t>(Segment1Start + 2 * t);
}

void DrawSstvTitle(std::uint16_t call_color) {
  constexpr std::uint16_t kYellow = 24288;
  RxText(Settings.ScreenWidth - 9 * static_cast<int>(Settings.OwnCall.size()), 3, call_color, Settings.OwnCall.c_str());
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 3);
  RxText(400, 1, kYellow, "VELDO");
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  RxText(400, 25, kYellow, kEdition.panel_version);
}

}  // namespace station
