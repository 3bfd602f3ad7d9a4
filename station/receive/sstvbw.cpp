#include "station/receive/sstvbw.h"

#include <cstdint>
#include <string>

#include "pc/graph.h"
#include "pc/pit.h"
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
#include "station/receive/sstvfree.h"
#include "station/receive/state.h"
#include "station/screen/rxframe.h"
#include "station/screen/sstvline.h"
#include "station/screen/tools.h"

namespace station {
namespace {

constexpr std::uint8_t kConsumedKey = 219;
constexpr std::uint8_t kAltI = 23;
constexpr std::uint8_t kF5 = 63;
constexpr std::uint8_t kF6 = 64;
constexpr std::uint8_t kF9 = 67;
constexpr std::uint16_t kYellow = 0x7FE0;
constexpr std::uint16_t kGrayMarkerIndex = 128;
constexpr std::uint8_t kToneKey = 171;
constexpr std::uint8_t kCtrlU = 21;
constexpr std::uint16_t kFreeRunDivisor = 65535;
constexpr std::uint16_t kMinLineSamples = 80;
constexpr std::uint16_t kMinFrameRows = 20;
constexpr std::uint16_t kAutostartTicks = 180;  // about ten seconds at 18.2 Hz

// Tile layouts of the black-and-white modes and the one of the colour receivers.
constexpr std::uint16_t kTwelveTiles = 200;
constexpr std::uint16_t kTwoHalves = 201;
constexpr std::uint16_t kWholePicture = 202;
// The cells that ClearNextTile clears, in pixels of a 640 x 480 screen.
constexpr int kCellWidth = 160;
constexpr int kCellHeight = 150;
constexpr int kCellsBottom = 445;

// The state of one run of the receive screen.
struct BwRun {
  std::uint16_t row_limit = 150;
  std::uint16_t sync_run = 0;   // consecutive samples with the sync line active
  std::uint16_t last_tick = 0;  // BIOS tick word at the last sample that fitted the tile
};
BwRun run;

void ClearKey() {
  LastKey.character = 0;
  LastKey.code = 0;
  LastKey.extended = 0;
}

bool IsF5OrF6() { return LastKey.code == kF5 || LastKey.code == kF6; }

// The set-up after the graphics screen is open; also the restart of F5, F6 and a detected
// black-and-white mode.
void SetUp() {
  pc::ClearDevice();
  if (LastKey.code == kF5) ModeNumber = 15;
  if (LastKey.code == kF6) ModeNumber = 16;
  SetModeParameters(ModeNumber);
  SetRxSstvParameters();
  ClearKey();
  MarkerColor = 736;
  if constexpr (kPaletteEdition) MarkerColor = kGrayMarkerIndex;  // 256-colour edition: a grey-ramp index
  ModeDetected = 0;
  ZoomMark = 0;
  PictureX = 0;
  PictureY = 0;
  if (ModeNumber == 16) {
    run.row_limit = 300;
    SlotDivisor = 900;
  } else {
    run.row_limit = 150;
    SlotDivisor = 850;
  }
  TileIndex = 0;
  SetTimerDivisor(kFreeRunDivisor);
  run.sync_run = 0;
  run.last_tick = pc::BiosTickWord();
  TileOriginX = 0;
  TileOriginY = 0;
}

void DrawStatus() {
  const int w = Settings.ScreenWidth;
  const int h = Settings.ScreenHeight;
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  // 256-colour edition: the caption in the marker index too.
  RxInkText(1, h - 30, DrawColorReg(kYellow, MarkerColor), ModeCaption(ModeNumber));
  RxMarkerText(305, h - 30, "F9: QSO partner info      L: Load picture");
  RxMarkerText(1, h - 20, "aF10: TX mode     F5: 8 Sec mode BW   F6: 32 Sec mode BW    Space: Pause");
  if (Settings.ContestMode == 1) {
    RxBlackBar(w - 200, h - 10, w, h);
    const std::string line =
        "aI: Save screen    C: Clear screen     N: Next picture    Contest qso no: " + pc::Str(ContestNumber, 5);
    RxMarkerText(1, h - 10, line.c_str());
  } else {
    RxMarkerText(1, h - 10, "aI: Save screen    C: Clear screen     N: Next picture    M: Menu     Esc: EXIT");
  }
}

// A frame sync: on to the next place, cleared first.
void NextPicture() {
  const int w = Settings.ScreenWidth;
  ClearNextTile(TileIndex);
  PictureY = 0;
  InterlaceCount = 0;
  if (DisplayLayout == kTwelveTiles) {
    TileOriginX = static_cast<std::uint16_t>((w / 4) * (TileIndex % 4));
    TileOriginY = static_cast<std::uint16_t>((TileIndex / 4) * TileHeight);
  } else if (DisplayLayout == kTwoHalves) {
    PictureX = 0;
    PictureY = 0;
    TileOriginX = TileIndex == 1 ? static_cast<std::uint16_t>(w / 2) : 0;
    TileOriginY = 0;
  }
  if (TileOriginY > MaxY - TileHeight - 10) {
    TileOriginX = 0;
    TileOriginY = 0;
  }
  run.sync_run = 0;
}

// No line end for about ten seconds: with autostart, detect the mode of the signal.
void AutostartCheck() {
  if (pc::BiosTickWord() > static_cast<std::uint16_t>(run.last_tick + kAutostartTicks) && Settings.RxAutostart != 0) {
    DetectMode();
    if (!pc::KeyPressed()) {
      HandleModeKeys(1);
      SetRxSstvParameters();
      ModeDetected = 1;
      GreySkip = 0;
    }
  }
}

enum class Stop { kKey, kRestart, kLeave };

// One sample per slot into the tile, line and frame ends from the sync line, until a key waits,
// the mode detection chose a mode, or a black-and-white mode must start afresh.
Stop SampleUntilKey() {
  for (;;) {
    WaitSlot();
    ReadSample();
    const std::uint16_t v = static_cast<std::uint16_t>(Sample << ExtraShift);
    pc::PutPixel(PictureX + TileOriginX, PictureY + TileOriginY, PixelColor(PackRgb15(v, v, v)));
    if (SyncActive()) {
      ++run.sync_run;
    } else {
      run.sync_run = 0;
    }
    if (run.sync_run / 3 > 1 && PictureX >= kMinLineSamples) {
      if (PictureY < run.row_limit) ++PictureY;
      PictureX = 0;
      if (run.sync_run / 25 > 1 && PictureY > kMinFrameRows) NextPicture();
    }
    if (PictureX <= TileWidth) {
      ++PictureX;
      run.last_tick = pc::BiosTickWord();
    } else {
      AutostartCheck();
      if (IsF5OrF6()) return Stop::kRestart;
    }
    const bool key = pc::KeyPressed();
    if (!key && ModeDetected == 1) return Stop::kLeave;
    if (key) return Stop::kKey;
  }
}

// Alt-I: the screen as one picture (all twelve tiles, or the upper half of the screen).
void SaveKey() {
  const std::uint16_t layout = DisplayLayout;
  DisplayLayout = 1;
  ListContext = 0;
  const std::uint16_t bottom = ModeNumber == 16 ? 260 : static_cast<std::uint16_t>(Settings.ScreenHeight - 30);
  SavePicture(0, 0, 640, bottom);
  TileIndex = 1;
  ChosenFileName.clear();
  ZoomMark = 0;
  PictureX = 0;
  PictureY = 0;
  ClearKey();
  DisplayLayout = layout;
}

// The screen's keys; true when the loop starts afresh (F5, F6, or key A detecting one of them).
bool HandleKey() {
  switch (LastKey.character) {
    case ' ': RxPause(); break;
    case '+':
    case '-':
      if (Settings.ContestMode == 1) UpdateContestSerial();
      ClearKey();
      break;
    case 'A':
    case 'a': DetectMode(); break;
    case 'N':
    case 'n':
      ForcedLineEnd = 1;
      PictureX = 1;
      PictureY = 1;
      break;
    case 'C':
    case 'c':
      TileOriginX = 0;
      TileOriginY = 0;
      TileIndex = 1;
      pc::ClearDevice();
      PictureX = 1;
      PictureY = 1;
      break;
    default: break;
  }
  if constexpr (kPaletteEdition) {
    // 256-colour edition: character 171 opens the test-tone dialog (its tone keys then play
    // 1200 Hz as well), Ctrl-U plays 1200 Hz; the tone keys come after Alt-I and F9.
    if (LastKey.character == kToneKey) TestToneDialog();
    if (LastKey.character == kCtrlU) ToneUntilKey(1200);
  } else {
    HandleToneKeys();
  }
  if (LastKey.character == 0 && LastKey.code == kAltI) SaveKey();
  if (LastKey.character == 0 && LastKey.code == kF9) {
    QsoPartnerDialog();
    LastKey.character = kConsumedKey;
    LastKey.code = 0;
    LastKey.extended = 0;
  }
  if constexpr (kPaletteEdition) HandleToneKeys();  // 256-colour edition: the tone keys last
  return IsF5OrF6();
}

}  // namespace

void ClearNextTile(std::uint16_t) {
  pc::SetColor(DrawColor(0));
  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  if (DisplayLayout == kTwelveTiles) {
    if (TileIndex <= 10) {
      const int place = TileIndex + 1;
      const int x = kCellWidth * (place % 4);
      const int y = kCellHeight * (place / 4);
      pc::Bar(x, y, x + kCellWidth, place >= 8 ? kCellsBottom : y + kCellHeight);
    } else if (TileIndex == 11) {
      pc::Bar(0, 0, kCellWidth, kCellHeight);
    }
    ++TileIndex;
    if (TileIndex > 11) TileIndex = 0;
  } else if (DisplayLayout == kTwoHalves) {
    if (TileIndex == 0) {
      pc::Bar(320, 0, 640, kCellsBottom);
    } else if (TileIndex == 1) {
      pc::Bar(0, 0, 320, kCellsBottom);
    }
    ++TileIndex;
    if (TileIndex > 1) TileIndex = 0;
  } else if (DisplayLayout == kWholePicture) {
    pc::Bar(0, 0, MaxX, MaxY - 15);
  }
}

void ReceiveSstvBw() {
  if (pc::KeyPressed()) return;
  GraphicsOn(GraphDriver, GraphMode);
  if constexpr (kPaletteEdition) {
    BuildGrayRampPalette();  // 256-colour edition: the grey ramp, marker texts in its indexes
    GrayRampScreen = 1;
  }
  SetUp();
  for (;;) {
    DrawStatus();
    const Stop stop = SampleUntilKey();
    if (stop == Stop::kRestart) {
      SetUp();
      continue;
    }
    if (stop == Stop::kLeave) break;
    ReadKeyCode();
    if (HandleKey()) {
      SetUp();
      continue;
    }
    if constexpr (!kPaletteEdition) {  // 256-colour edition: the screen counts as not saved
      if (Settings.SaveBeforeTransmit == 1) ScreenImageSaved = 1;
    }
    if (IsRxExitKey()) break;
  }
  LeaveRxLoop();
}

void ResetSstvBwState() { run = BwRun{}; }

}  // namespace station
