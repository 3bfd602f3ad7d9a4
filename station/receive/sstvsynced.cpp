#include "station/receive/sstvsynced.h"

#include <cstdint>
#include <string>

#include "pc/graph.h"
#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/modeselect.h"
#include "common/colors/palette.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/edition.h"
#include "station/pictures/bmpsave.h"
#include "station/pictures/chooserstate.h"
#include "station/receive/state.h"
#include "station/screen/rxframe.h"
#include "station/screen/sstvline.h"
#include "station/screen/tools.h"

namespace station {

namespace {

constexpr std::uint8_t kConsumedKey = 219;
constexpr std::uint8_t kAltI = 23;
constexpr std::uint8_t kF9 = 67;
constexpr std::uint8_t kPageUp = 73;
constexpr std::uint8_t kAlt1 = 120;
constexpr std::uint8_t kAlt5 = 124;
constexpr std::uint16_t kCallColor = 0x5C00;
constexpr std::uint16_t kWhite = 0x7FFF;
constexpr std::uint16_t kLastCell = kLineBufferCells - 1;
// The longest sync pulse skipped after a line start, in SyncActive calls.
constexpr std::uint16_t kSyncSkipLimit = 100;

// Which byte of each LineBuffer cell takes the current line and which holds the previous one.
std::uint8_t write_slot = 1;
std::uint8_t read_slot = 0;

// The stored samples run from 1 to 32 (shifted to 5 bits): 32 shows at full strength instead of
// wrapping round to dark. Anything above is the fill value of a cell that holds no sample of
// the line yet, shown dark like a position outside the line.
std::uint16_t Saturated(std::uint16_t component) {
  if (component > 32) return 0;
  return component > 31 ? 31 : component;
}

void PlotPixel() {
  const ColourSample c = LineComponents(read_slot);
  if constexpr (kPaletteEdition) {
    // 256-colour edition: levels 1..16
    PutLinePixel(PictureY, CubeIndexOf4Bit(FourBitLevel(c.red), FourBitLevel(c.green), FourBitLevel(c.blue)));
  } else {
    PixelColorRgb(Saturated(c.red), Saturated(c.green), Saturated(c.blue));
    PutLinePixel(PictureY, 0);
  }
}

// The picture from the top: with the line buffer cleared in the 256-colour edition.
void PictureHome() {
  if constexpr (kPaletteEdition) {
    ResetPicture(0, 0, 0, 1);
  } else {
    PictureX = 0;
    PictureY = 0;
  }
}

void DrawPanel() {
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  DrawSstvTitle(kCallColor);
  ComponentOrder = ModeNumber == 25 ? 1 : 2;
  RxText(400, 40, MarkerColor, "RECEIVE SSTV COLOR");
  RxText(400, 55, MarkerColor, ModeCaption(ModeNumber));
  RxText(400, 70, MarkerColor, "Sync from modem");
  RxText(400, 130, MarkerColor, "Key commands: ");
  static const char* const kKeyLines[] = {"    A: Automode detect",
                                          "    C: Clear screen",
                                          "   aI: Dump pict. on disk",
                                          "    L: Load picture",
                                          "    M: Modes",
                                          "    P: Change palette",
                                          "    Z: Cursor home",
                                          "Space: Pause ",
                                          "   F9: QSO partner info",
                                          " sF10: TX mode (text view)",
                                          " aF10: TX mode (pict.view)"};
  RxTextLines(400, 145, MarkerColor, kKeyLines);
  RxText(392, 310, MarkerColor, "PageUp: Zoom pict. to fit");
  RxText(400, 325, MarkerColor, "  Esc: Exit to DOS");
}

// One sample per slot into the current line, one pixel of the previous line with it, a new line
// whenever the interface reports the sync; until a key is waiting.
void SampleUntilKey() {
  const auto last_row = static_cast<std::uint16_t>(MaxY - 15);
  for (;;) {
    WaitSlot();
    ReadSample();
    LineBuffer[PictureX][write_slot] = static_cast<std::uint8_t>((Sample & 0xFF) + 1);
    PlotPixel();
    if (SyncActive() || ForcedLineEnd == 1) {
      ++PictureY;
      EndColourLine(write_slot, read_slot);
      if constexpr (kPaletteEdition) SyncedLineSegments();  // 256-colour edition
      PictureX = 0;
      // The samples of the line begin where the pulse ends; a very long pulse is cut short.
      SyncReadCount = 0;
      while (SyncActive() && SyncReadCount < kSyncSkipLimit) WaitSlot();
    }
    ++PictureX;
    if (PictureY > last_row) {
      PictureY = 0;
      PictureX = 1;
    }
    if (PictureX >= kLastCell) PictureX = kLastCell;
    if (pc::KeyPressed()) return;
  }
}

// The pause: "ON " blinks until a key comes; that key is read and its character consumed.
void Pause() {
  std::uint16_t color = 0;
  while (!pc::KeyPressed()) {
    RxText(500, 250, color, "ON ");
    pc::Delay(15);
    ++color;
  }
  ReadKeyCode();
  LastKey.character = kConsumedKey;
  RxText(500, 250, 0, "ON");
}

}  // namespace

void SyncedLineSegments() {
  Segment1Start = 0;
  MeasuredLineLength = static_cast<std::int16_t>(ModeNumber == 25 ? PictureX - 5 : PictureX);
  const auto t = static_cast<std::int16_t>((MeasuredLineLength - 0) / 3);
  Segment2Start = t;
  Segment3Start = static_cast<std::int16_t>(2 * t);
}

void AdjustLineOffsets() {
  if (LastKey.character != 0) return;
  switch (LastKey.code) {
    case 120: --LineStartOffset; break;
    case 121: ++LineStartOffset; break;
    case 122: --LineCorrection; break;
    case 123: ++LineCorrection; break;
    default: break;
  }
  RxBlackBar(400, 470, 639, 479);
  const std::string text = "1:" + pc::Str(LineStartOffset, 3) + "  2:" + pc::Str(LineCorrection, 3);
  RxText(404, 471, kWhite, text.c_str());
  LastKey.character = 'S';
}

void ReceiveSstvSynced() {
  if (pc::KeyPressed()) return;
  if (ModeNumber == 25) {
    LineStartOffset = -7;
    SlotDivisor = 1090;
  } else {
    LineStartOffset = 0;
    SlotDivisor = 1036;
  }
  LineCorrection = 0;
  TicksPerLine = 16;
  PictureWidth = 320;
  FillLineBuffer(216);
  PictureX = 0;
  PictureY = 0;
  read_slot = 0;
  write_slot = 1;
  TransmitDone = 0;
  MarkerColor = 736;
  if constexpr (kPaletteEdition) SetRxSstvParameters();
  SetTimerDivisor(65535);
  DisplayLayout = 1;
  GraphicsOn(GraphDriver, GraphMode);
  if constexpr (kPaletteEdition) BuildCubePalette();  // 256-colour edition: the colour cube

  for (;;) {
    // Restart point: an empty screen, the picture from the top.
    PictureHome();
    pc::ClearDevice();
    bool restart = false;
    while (!restart) {
      DrawPanel();
      SampleUntilKey();
      ReadKeyCode();
      const bool extended = LastKey.character == 0;
      // 256-colour edition: no line offset keys.
      if constexpr (!kPaletteEdition) {
        if (extended && LastKey.code >= kAlt1 && LastKey.code <= kAlt5) AdjustLineOffsets();
      }
      if (IsRxLetter('a')) DetectMode();
      if (LastKey.character == ' ') Pause();
      if (LastKey.code == kPageUp) {
        ZoomPicture(0, 0, 320, PictureY);
        LastKey.character = kConsumedKey;
        restart = true;
      }
      if (IsRxLetter('c')) restart = true;
      if (IsRxLetter('z')) PictureHome();
      if (IsRxLetter('p')) ChangePalette(320, PictureY);
      if (LastKey.character == 0 && LastKey.code == kAltI) {
        ListContext = 0;
        DisplayLayout = 1;
        SavePicture(0, 0, 320, PictureY);
        PictureHome();
        DisplayLayout = PreviousLayout;
      }
      if (LastKey.character == 0 && LastKey.code == kF9) {
        QsoPartnerDialog();
        LastKey.code = 0;
      }
      HandleToneKeys();
      if (IsRxExitKey()) {
        LeaveRxLoop();
        return;
      }
    }
  }
}

void ResetSstvSyncedState() {
  write_slot = 1;
  read_slot = 0;
}

}  // namespace station
