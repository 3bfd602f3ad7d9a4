#include "station/receive/faxcolor.h"

#include <cstdint>
#include <string>

#include "pc/graph.h"
#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "common/colors/palette.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/edition.h"
#include "station/pictures/bmpsave.h"
#include "station/pictures/chooserstate.h"
#include "station/receive/faxbw.h"
#include "station/receive/state.h"
#include "station/screen/rxframe.h"
#include "station/screen/tools.h"

namespace station {
namespace {

constexpr std::uint8_t kConsumedKey = 219;
constexpr std::uint8_t kAltI = 23;
constexpr std::uint8_t kAltY = 21;
constexpr std::uint8_t kF9 = 67;
constexpr std::uint8_t kShiftF10 = 93;
constexpr std::uint8_t kAltF10 = 113;
constexpr std::uint16_t kYellow = 0x7FE0;
constexpr std::uint16_t kGreen = 0x02E0;
constexpr std::uint16_t kWhite = 0x7FFF;
constexpr std::uint16_t kTopLineColor = kEdition.fax_top_line_color;
constexpr std::uint16_t kStartLevel = 216;
constexpr std::uint16_t kWrappedSaveBottom = 450;

// The state of one run of the receive screen.
struct ColorRun {
  std::uint8_t component = 1;  // 0 red, 1 green, 2 blue: the line being received
  std::uint8_t wrapped = 0;    // the picture went back to the top since the status start
};
ColorRun run;

void LineColor(std::uint16_t color, int x1, int y1, int x2, int y2) {
  pc::SetColor(DrawColor(color));
  pc::Line(x1, y1, x2, y2);
}

std::string InterlaceText() {
  std::string label;
  RxInterlaceLabel(Interlace, label);
  return "INTERLACE: " + label;
}

// The status start: colour order from green, cursor home, the three status lines.
void StatusStart() {
  const int w = Settings.ScreenWidth;
  const int h = Settings.ScreenHeight;
  run.component = 1;
  run.wrapped = 0;
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  RxText(1, h - 30, kYellow, "RECEIVE COLOR");
  RxText(1, h - 20, kYellow, ("FAX " + pc::Str(LinesPerMinute) + " LPM").c_str());
  RxText(1, h - 10, kGreen, InterlaceText().c_str());
  RxText(150, h - 30, kGreen, "aF10:  TX.      C:Clear screen   L: Load picture   Esc: Exit DOS");
  RxText(150, h - 20, kGreen, "Z: Cursor home  M: Modes.   R: Man.sync    P: Change palette");
  RxText(150, h - 10, kGreen, "B: Interlace   F9: QSO Partner info    aI: Dump pic. on disk");
  LineColor(kTopLineColor, 0, 0, w, 0);
  PictureX = 0;
  PictureY = 0;
  InterlaceCount = 0;
}

// Waits until the line clock reports a new line after reporting none: the line under way is
// dropped (and with it one step of the colour order).
void SkipToNextLine() {
  while (LineTick()) {
  }
  while (!LineTick()) {
  }
}

// One sample per slot into the component of its column; the column is drawn from all three.
void SampleUntilKey() {
  const int h = Settings.ScreenHeight;
  for (;;) {
    if (PictureX == ManualSyncColumn && ManualSyncPasses > 0) ApplyManualSync();
    ReadSample();
    // 256-colour edition: the 4-bit level as it comes, without ExtraShift.
    std::uint16_t v = Sample;
    if constexpr (!kPaletteEdition) v = static_cast<std::uint16_t>(Sample << ExtraShift);
    std::uint16_t r = 0, g = 0, b = 0;
    if (PictureX < kLineBufferCells) {
      std::uint8_t* cell = LineBuffer[PictureX];
      cell[run.component] = static_cast<std::uint8_t>(v);
      r = cell[0];
      g = cell[1];
      b = cell[2];
    }
    WaitSlot();
    if constexpr (kPaletteEdition) {  // 256-colour edition: a cube index
      pc::PutPixel(PictureX, PictureY, CubeIndexOf4Bit(FourBitLevel(r), FourBitLevel(g), FourBitLevel(b)));
    } else {
      PixelColorRgb(r, g, b);
      pc::PutPixel(PictureX, PictureY, PackRgb15(r, g, b));
    }
    if (LineTick()) {
      ++run.component;
      if (run.component > 2) {
        run.component = 0;
        if (InterlaceCount >= Interlace && Interlace > 1) {
          InterlaceCount = 0;
          --PictureY;
        }
        ++PictureY;
        ++InterlaceCount;
      }
      PictureX = 0;
      if (PictureY > h - 30) {
        PictureY = 0;
        InterlaceCount = 0;
        run.wrapped = 1;
        PictureScrolled = 1;
        SkipToNextLine();
      }
    }
    ++PictureX;
    if (pc::KeyPressed()) return;
  }
}

bool IsExtended(std::uint8_t code) { return LastKey.character == 0 && LastKey.code == code; }

void ClearKey() {
  LastKey.character = 0;
  LastKey.code = 0;
  LastKey.extended = 0;
}

// Alt-I: saves the picture unless it has wrapped, then pauses (the key becomes Space).
void SaveKey() {
  const int w = Settings.ScreenWidth;
  const int h = Settings.ScreenHeight;
  RxBlackBar(w - 5, 0, w, h - 30);
  ListContext = 0;
  if (run.wrapped == 0) {
    // 256-colour edition: a scrolled picture is saved down to H-40.
    std::uint16_t scrolled_bottom = kWrappedSaveBottom;
    if constexpr (kPaletteEdition) scrolled_bottom = static_cast<std::uint16_t>(h - 40);
    const std::uint16_t bottom = PictureScrolled == 0 ? PictureY : scrolled_bottom;
    SavePicture(0, 0, static_cast<std::uint16_t>(w), bottom);
  }
  SkipToNextLine();
  LastKey.character = ' ';
  LastKey.code = 0;
  LastKey.extended = 0;
}

void InterlaceKey() {
  const int h = Settings.ScreenHeight;
  RxText(1, h - 10, 0, InterlaceText().c_str());
  Interlace = Interlace >= 6 ? 1 : static_cast<std::uint16_t>(Interlace + 1);
  RxText(1, h - 10, kWhite, InterlaceText().c_str());
}

enum class Next { kSample, kStatusStart, kScreenStart, kLeave };

// The screen's keys, in their order; says where the loop goes on.
Next HandleKey() {
  Next next = Next::kSample;
  if (IsExtended(kAltI)) SaveKey();
  if (IsExtended(kAltY)) {
    if constexpr (kPaletteEdition) {
      // 256-colour edition: on from just above the wrap point; the file name and zoom mark stay.
      PictureX = 0;
      PictureY = static_cast<std::uint16_t>(Settings.ScreenHeight - 40);
    } else {
      ChosenFileName.clear();
      ZoomMark = 0;
      PictureX = 0;
      PictureY = 0;
    }
    PictureScrolled = 1;
    ClearKey();
  }
  switch (LastKey.character) {
    case ' ': RxPause(); break;
    case 'B':
    case 'b': InterlaceKey(); break;
    case 'P':
    case 'p':
      ChangePalette(static_cast<std::uint16_t>(Settings.ScreenWidth),
                    static_cast<std::uint16_t>(Settings.ScreenHeight - 42));
      break;
    case 'R':
    case 'r': ManualSync(); break;
    case 'Z':
    case 'z':
      PictureX = 0;
      PictureY = 0;
      break;
    case 'C':
    case 'c': next = Next::kScreenStart; break;
    default: break;
  }
  if (IsExtended(kF9)) QsoPartnerDialog();
  RxTimerOffsetKeys();
  if (LastKey.character == 'S' || LastKey.character == 's') {
    AutoPhase();
    LastKey.character = 0;
  }
  HandleToneKeys();
  if (next == Next::kScreenStart) return next;
  // The key that ended a pause goes back to the status start, whatever it was.
  if (LastKey.character == kConsumedKey) return Next::kStatusStart;
  if (IsRxExitKey()) return Next::kLeave;
  return Next::kSample;
}

}  // namespace

void ReceiveFaxColor() {
  if (pc::KeyPressed()) return;
  FillLineBuffer(kStartLevel);
  SetModeParameters(ModeNumber);
  FaxSampleDivisor();
  GraphicsOn(GraphDriver, GraphMode);
  if constexpr (kPaletteEdition) BuildCubePalette();  // 256-colour edition: the colour cube
  Next next = Next::kScreenStart;
  for (;;) {
    if (next == Next::kScreenStart) {
      pc::ClearDevice();
      PictureScrolled = 0;
      next = Next::kStatusStart;
    }
    if (next == Next::kStatusStart) StatusStart();
    SampleUntilKey();
    ReadKeyCode();
    next = HandleKey();
    if (next == Next::kLeave) break;
  }
  if (LastKey.code == kAltF10) LastKey.code = kShiftF10;
  LeaveRxLoop();
}

void ResetFaxColorState() { run = ColorRun{}; }

}  // namespace station
