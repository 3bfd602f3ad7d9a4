#include "station/receive/sstvfree.h"

#include <algorithm>
#include <string>

#include "pc/graph.h"
#include "pc/machine.h"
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
#include "station/pictures/lastsaved.h"
#include "station/pictures/viewer.h"
#include "station/receive/sstvsynced.h"
#include "station/receive/state.h"
#include "station/screen/rxframe.h"
#include "station/screen/sstvline.h"
#include "station/screen/tools.h"

namespace station {

namespace {

constexpr std::uint16_t kCallColor = 0x7D05;
constexpr std::uint16_t kYellow = 24288;
constexpr std::uint16_t kGreen = 736;
constexpr std::uint16_t kBlue = 31;
constexpr std::uint16_t kWhite = 0x7FFF;
constexpr std::uint16_t kBlack = 0;

// Pseudo keys carried in LastKey between the phases of the screen.
constexpr std::uint8_t kSyncKey = 'S';
constexpr std::uint8_t kRedrawKey = 219;
constexpr std::uint8_t kRestartKey = 220;
constexpr std::uint8_t kEsc = 27;

// Extended codes.
constexpr std::uint8_t kAltW = 17, kAltT = 20, kAltY = 21, kAltI = 23, kAltP = 25, kAltA = 30, kAltS = 31, kAltV = 47,
                       kAltB = 48, kF5 = 63, kF6 = 64, kF9 = 67, kPageUp = 73, kLeft = 75, kRight = 77, kShiftF10 = 93,
                       kAltF5 = 108, kAltF6 = 109, kAltF10 = 113, kAlt1 = 120, kAlt5 = 124, kF12 = 134;

constexpr std::uint16_t kMoveBlock = 4096;
constexpr std::uint16_t kMinLineSamples = 500;

// Where the screen goes on after a phase; kSlideShow leaves it for the transmit slide show, which
// the main loop opens before it enters the screen again at the restart point.
enum class Point { kRestart, kTop, kPanel, kLeave, kSlideShow };

// Set while the main loop shows the transmit slide show for this screen.
bool slide_show_asked = false;

// Which byte of each LineBuffer cell takes the current line, and which holds the previous one.
std::uint8_t WriteSlot = 0;
std::uint8_t ReadSlot = 0;

const char* const kKeyList[] = {
    "    A: Automode detect",
    "   aA: Autostart",
    "    C: Clear screen + sync",
    "   aI: Dump top pict. on disk",
    "   aV: Show saved pictures",
    "    G: sync + skip graysc.",
    "    L: Load picture",
    "    M: Modes",
    "    N: Move+home+sync",
    "    S: Sync. line",
    "    Z: Cursor home + sync",
    "   F9: QSO partner info",
    " aF10: TX mode (Pict.view)",
    " sF10: TX mode (Text view)",
    "Space: Pause ",
    "<- ->: Skew correction",
};

void Text(int x, int y, std::uint16_t color, const std::string& text) { RxText(x, y, color, text.c_str()); }

bool IsOneOf(std::uint8_t c, std::string_view set) {
  return c != 0 && set.find(static_cast<char>(c)) != std::string_view::npos;
}

bool DetectionKeyLeft() {
  const std::uint8_t code = LastKey.code;
  return code == kF5 || code == kF6 || code == kAltF5 || code == kAltF6;
}

// Until the line clock reports a new tick after any pending one.
void WaitNextLineTick() {
  while (LineTick()) {
  }
  while (!LineTick()) {
  }
}

bool IsPanelKey() {
  if (IsOneOf(LastKey.character, " -+=aAnNsSpP")) return true;
  if (LastKey.character == kRedrawKey || LastKey.character == kRestartKey) return true;
  return LastKey.code == kAltI || LastKey.code == kLeft || LastKey.code == kRight;
}

void StatusBar() { RxBlackBar(570, 160, 640, 175); }

// S1 and DX send each picture row's red after the sync that follows its green and blue.
bool ScottieLines() { return ModeNumber == 28 || ModeNumber == 30; }

// Line ends since the line buffer was last cleared, up to 2: a Scottie row takes its green and
// blue from the line before the previous one once there is one, until then from the previous.
int LinesSinceClear = 0;

void ClearPicture() {
  ResetPicture(0, 0, 0, 1);
  LinesSinceClear = 0;
}

void ShowActive() {
  StatusBar();
  Text(580, 160, kBlue, "ACTIVE");
}

// The panel of status texts and key commands; with autostart and a pending detection it also
// detects the mode. Returns false when the detection sends the screen back to the top point.
bool DrawPanel() {
  EffectiveDivisor = static_cast<std::uint16_t>(PitDivisor + RxTimerOffset);
  DrawSstvTitle(kCallColor);
  ComponentOrder = ModeNumber == 27 ? 1 : 2;
  Text(400, 40, kYellow, "RECEIVE SSTV COLOR");
  Text(400, 55, MarkerColor, ModeCaption(ModeNumber));
  Text(400, 70, MarkerColor, "Horizontal synk: Free run");

  RxBlackBar(530, 85, 610, 115);
  RxBlackBar(530, 160, 640, 175);
  Text(400, 85, MarkerColor, "RX Timer offset: " + pc::Str(RxTimerOffset, 5));
  RxBlackBar(530, 100, 640, 115);
  RxBlackBar(600, 385, 639, 395);
  Text(400, 100, MarkerColor, "Last saved file: " + LastSavedName + "    ");

  Text(400, 130, MarkerColor, "Key commands: ");
  RxTextLines(400, 145, MarkerColor, kKeyList);
  RxBlackBar(400, 385, Settings.ScreenWidth, 395);
  Text(400, 385, MarkerColor, Settings.RxAutostart != 0 ? "   aS: Autosave picture" : "   aB: Dump bot. pict. on disk");
  Text(392, 400, MarkerColor, "PageUp: Zoom picture to fit");
  Text(400, 415, MarkerColor, "  Esc: Exit to DOS");
  if (Settings.RxAutostart != 0) ShowAutoFlags();

  if (Settings.RxAutostart != 0 && DetectPending == 1) {
    SnapshotDone = 0;
    RxBlackBar(570, 160, 640, 175);
    Text(580, 160, kBlue, "ACTIVE");
    DetectPending = 0;
    ModeDetected = 0;
    DetectMode();
    HandleModeKeys(1);
    SetRxSstvParameters();
    if (ModeDetected == 1) {
      MovePictureDown(0, 0, 320, 240);
      PictureY = 0;
      PictureX = 0;
    }
    if (LastKey.code != kF5 && LastKey.code != kF6) {
      ClearPicture();
      ModeDetected = 0;
      LastKey.character = kSyncKey;
      return false;
    }
  }

  if (!QsoPartnerCalls[1].empty()) {
    RxBlackBar(350, 430, Settings.ScreenWidth, 455);
    std::string first = " Call: ";
    std::string second = "       ";
    for (int i = 1; i <= 3; ++i) first += QsoPartnerCalls[i] + " ";
    for (int i = 4; i <= 6; ++i) second += QsoPartnerCalls[i] + " ";
    Text(400, 430, MarkerColor, first.substr(0, 60));
    Text(400, 445, MarkerColor, second.substr(0, 60));
  }
  if (Settings.ContestMode == 1) {
    RxBlackBar(400, 450, Settings.ScreenWidth, Settings.ScreenHeight);
    Text(400, 450, MarkerColor, "    Contest qso no: " + pc::Str(ContestNumber, 5));
    Text(400, 460, MarkerColor, "    -: Decrement QSO no");
    Text(400, 470, MarkerColor, "    +: Increment QSO no");
  }
  if (LastKey.character == '=' || LastKey.code == kLeft || LastKey.code == kRight) {
    SetTimerDivisor(EffectiveDivisor);
  }
  pc::SetColor(DrawColor(MarkerColor));
  WaitNextLineTick();
  PictureX = 0;
  return true;
}

// The finished picture with autostart: hold it (or save it), detect the mode again and, unless
// a key is waiting, move it down and start again at the top. Returns true for the top point.
bool PictureEnd() {
  StatusBar();
  if (!IsOneOf(LastKey.character, "sS") && LastKey.character != kRedrawKey) {
    Text(580, 160, kWhite, "WAIT");
    if (RxAutosave != 0 && SnapshotDone == 0) {
      SaveSnapshot(0, 0, 320, 240, 10);
    } else {
      Countdown(15, Settings.ScreenWidth - 20, Settings.ScreenHeight - 10, 0, 0);
    }
    LastKey.character = kRedrawKey;
  }
  ShowActive();
  DetectMode();
  HandleModeKeys(1);
  if (!pc::KeyPressed()) {
    MovePictureDown(0, 0, 320, 240);
    GreySkip = 2;
    ClearPicture();
    LastKey.character = kSyncKey;
    PictureY = 0;
    return true;
  }
  StatusBar();
  pc::SetColor(DrawColor(MarkerColor));
  ModeDetected = 0;
  LastKey.character = 0;
  return false;
}

// The end of a line at a line tick. Returns true when the screen goes back to the top point.
bool LineEnd() {
  if (Settings.RxAutostart != 0 && PictureY >= PictureLines && ScreenImageSaved == 0) {
    if (PictureEnd()) return true;
  }
  LinesSinceClear = std::min(LinesSinceClear + 1, 2);
  if (PictureY == 10) SnapshotDone = 0;
  if (PictureY < PictureLines) ++PictureY;
  if (GreySkip > 0) {
    ++GreySkipCount;
    if (GreySkipCount == 2) LastKey.character = kSyncKey;
    if (GreySkipCount > GreySkip) {
      ClearPicture();
      PictureY = 0;
      LastKey.character = kSyncKey;
      RxBlackBar(600, 220, 639, 230);
      GreySkipCount = 0;
      PictureLines = 239;
      GreySkip = 0;
      WaitNextLineTick();
    }
  }
  if (ScottieLines()) KeepOlderLine(ReadSlot);
  EndColourLine(WriteSlot, ReadSlot);
  PictureX = 0;
  return false;
}

// One slot after the other until a key is read at a line start (Point::kPanel: go on with the
// keys) or a picture end sends the screen back to the top point.
Point SampleLoop() {
  for (;;) {
    if (LastKey.character == 's' || LastKey.character == 'S') {
      LastKey.character = kRedrawKey;
      LastKey.code = 0;
      pc::Delay(150);
      SyncToPulse();
    }
    WaitSlot();
    ReadSample();
    if (PictureX < kLineBufferCells) LineBuffer[PictureX][WriteSlot] = static_cast<std::uint8_t>(Sample & 0xFF);
    PlotLinePixel(ReadSlot, PictureY, ScottieLines() && LinesSinceClear == 2);
    if (LineTick() && (PictureX >= kMinLineSamples || ForcedLineEnd == 1)) {
      if (LineEnd()) return Point::kTop;
    }
    ++PictureX;
    const bool key = pc::KeyPressed();
    if ((key && PictureX == 1) || DetectionKeyLeft()) {
      ReadKeyCode();
      return Point::kPanel;
    }
  }
}

void Pause() {
  std::uint16_t color = 0;
  while (!pc::KeyPressed()) {
    Text(500, 355, color, "ON ");
    ++color;
  }
  ReadKeyCode();
  Text(500, 355, kBlack, "ON");
  LastKey.character = kSyncKey;
  GreySkip = 0;
}

void GridView() {
  SaveScreenImage();
  for (int pass = 0; pass < 2; ++pass) {
    pc::SetColor(DrawColor(pass == 0 ? kBlack : kWhite));
    for (int k = 0; k <= 8; ++k) pc::Line(40 * k + pass, 0, 40 * k + pass, 480);
    for (int k = 0; k <= 12; ++k) pc::Line(0, 40 * k + pass, 320, 40 * k + pass);
    pc::Line(0, 478 + pass, 320, 478 + pass);
  }
  RxBlackBar(350, Settings.ScreenHeight - 30, 639, Settings.ScreenHeight);
  Text(400, Settings.ScreenHeight - 20, kWhite, "CONTINUE PRESS <Enter> KEY");
  while (!pc::KeyPressed()) {
  }
  RxBlackBar(319, 0, 330, Settings.ScreenHeight);
  RestoreScreenImage();
  LastKey.character = kRedrawKey;
}

// Back from a viewer (the BMP viewer or the transmit slide show): the picture starts again.
void BackFromViewer() {
  LastKey.character = kRestartKey;
  DetectPending = 1;
  PictureY = 0;
}

bool IsTransmitKey() {
  return LastKey.character == 0 && (LastKey.code == kAltF10 || LastKey.code == kF12 || LastKey.code == kShiftF10);
}

// Before the screen is left for another: the screen image is kept when the setup asks for it.
void KeepScreenImage() {
  if (Settings.SaveBeforeTransmit == 1) {
    SavedPictureY = PictureY;
    SavedPictureLines = PictureLines;
    SaveScreenImage();
  } else {
    ScreenImageSaved = 0;
  }
}

void Leave() {
  if (IsTransmitKey() || IsOneOf(LastKey.character, "lL") || LastKey.character == kEsc) {
    KeepScreenImage();
  } else {
    ScreenImageSaved = 0;
  }
  LeaveRxLoop();
}

// G: the picture from the top, skipping the grey scale.
void SkipGreyScale() {
  RxBlackBar(0, 0, 325, 240);
  Text(615, 220, kBlue, "ON");
  pc::SetColor(DrawColor(MarkerColor));
  GreySkip = 2;
  PictureX = 0;
  PictureY = 0;
  GreySkipCount = 0;
  LastKey.character = kSyncKey;
  LastKey.code = 0;
}

// N: the picture moves down, the next one starts at the top.
void MoveDownAndHome() {
  MovePictureDown(0, 0, 320, 240);
  GreySkip = 2;
  ClearPicture();
  ScreenImageSaved = 0;
  DetectPending = 0;
  PictureY = 0;
  LastKey.character = kRedrawKey;
}

// Z: the picture cleared, the line started at the next sync pulse.
void HomeAndSync() {
  ClearPicture();
  SyncToPulse();
  LastKey.character = kSyncKey;
  GreySkip = 0;
  RxBlackBar(600, 205, 639, 215);
}

// C: the screen cleared, the mode detected again.
void ClearAndDetect() {
  DetectPending = 1;
  ScreenImageSaved = 0;
  GreySkip = 0;
  LastKey.character = kSyncKey;
}

// Alt-Y: the picture counts as ended.
void EndPicture() {
  PictureY = PictureLines;
  ZoomMark = 0;
  LastKey.character = 0;
}

void ToggleAutostart() {
  Settings.RxAutostart = Settings.RxAutostart != 0 ? 0 : 1;
  LastKey.character = kRedrawKey;
}

void ToggleAutosave() {
  RxAutosave = RxAutosave != 0 ? 0 : 1;
  ShowAutoFlags();
  LastKey.character = kRedrawKey;
  LastKey.code = 0;
}

// Right and Left: the receive timer offset one lower or higher.
void StepTimerOffset() {
  RxTimerOffset = static_cast<std::int16_t>(RxTimerOffset + (LastKey.code == kRight ? -1 : 1));
  GreySkip = 0;
  LastKey.character = kSyncKey;
}

// Alt-I, Alt-B, Alt-P: the top picture, the bottom picture or the whole screen saved.
void SaveByKey() {
  ListContext = 0;
  ZoomMark = 0;
  const std::uint16_t layout = DisplayLayout;
  DisplayLayout = 1;
  const std::uint8_t code = LastKey.code;
  if (code == kAltI) SavePicture(0, 0, 320, 240);
  if (code == kAltB) SavePicture(0, 240, 320, Settings.ScreenHeight);
  if (code == kAltP) SavePicture(0, 0, 640, 480);
  DisplayLayout = layout;
  if (code != kAltP && !UpdateLastSaved()) ReportRecordNotWritten();
  LastKey.character = kRedrawKey;
  PictureY = PictureLines;
  DetectPending = 0;
}

void PartnerDialog() {
  QsoPartnerDialog();
  LastKey.character = kRedrawKey;
  LastKey.code = 0;
}

// PageUp: the picture zoomed to fit (a snapshot first with autosave), then started again.
void ZoomByKey() {
  if (RxAutosave != 0 && PictureY < PictureLines) SaveSnapshot(0, 0, 320, 240, 0);
  if (Settings.SaveBeforeTransmit == 1) SaveScreenImage();
  ZoomPicture(0, 0, 320, 240);
  LastKey.character = kRestartKey;
  DetectPending = 1;
  PictureY = 0;
}

// The keys of the screen, in their order; gives where the screen goes on.
Point HandleKeys() {
  KeyRecord& key = LastKey;
  if (key.character == 'a' || key.character == 'A') DetectMode();

  HandleModeKeys(1);
  if (ModeDetected == 1 && !DetectionKeyLeft()) {
    key.character = kSyncKey;
    key.code = 0;
    ClearPicture();
  }
  ModeDetected = 0;

  if (key.character == 0 && key.code >= kAlt1 && key.code <= kAlt5) AdjustLineOffsets();
  if ((key.character == '-' || key.character == '+') && Settings.ContestMode == 1) {
    UpdateContestSerial();
    key.character = kSyncKey;
    key.code = 0;
  }
  if (key.character == ' ') Pause();

  switch (key.character) {
    case 'g':
    case 'G': SkipGreyScale(); break;
    case 'n':
    case 'N': MoveDownAndHome(); break;
    case 'z':
    case 'Z': HomeAndSync(); break;
    case 'c':
    case 'C': ClearAndDetect(); return Point::kRestart;
    default: break;
  }

  if (key.character == 0) {
    switch (key.code) {
      case kAltY: EndPicture(); break;
      case kAltA: ToggleAutostart(); break;
      case kRight:
      case kLeft: StepTimerOffset(); break;
      case kAltT: GridView(); break;
      case kAltV:
      case kAltW:
        KeepScreenImage();
        SavedPictureLines = PictureLines;
        if (key.code == kAltW) return Point::kSlideShow;
        ShowBmpFiles();
        BackFromViewer();
        break;
      case kAltS: ToggleAutosave(); break;
      case kAltI:
      case kAltB:
      case kAltP: SaveByKey(); break;
      case kF9: PartnerDialog(); break;
      default: break;
    }
  }
  if (key.code == kPageUp) ZoomByKey();
  HandleToneKeys();

  const std::uint8_t c = key.character;
  const std::uint8_t code = key.code;
  if (IsOneOf(c, " aAgGnNzZ") || c == 255 ||
      (c == 0 && (code == kAltW || code == kAltI || code == kAltP || code == kAltA || code == kAltV || code == kAltB ||
                  code == kF9 || code == kPageUp || code == kLeft || code == kRight))) {
    key.character = kSyncKey;
  }
  if (key.character == kRedrawKey) return Point::kTop;
  if (IsRxExitKey() || key.character == kRestartKey) {
    if (key.character == kRestartKey) return Point::kRestart;
    return Point::kLeave;
  }
  return Point::kPanel;
}

}  // namespace

void ShowAutoFlags() {
  RxBlackBar(600, 385, 639, 395);
  Text(600, 385, kBlue, RxAutosave != 0 ? "ON " : "OFF");
  if (Settings.RxAutostart != 0) Text(540, 160, kBlue, "ON ");
  pc::SetColor(DrawColor(MarkerColor));
}

void MovePictureDown(std::uint16_t x0, std::uint16_t y0, std::uint16_t x1, std::uint16_t y1) {
  void* block = pc::GetMem(kMoveBlock);
  for (int r = y1; r >= static_cast<int>(y0); --r) {
    pc::GetImage(x0, r, x1, r, block);
    pc::PutImage(x0, y1 + r, block, pc::NormalPut);
  }
  RxBlackBar(0, 0, 330, 240);
  pc::FreeMem(block, kMoveBlock);
}

void SyncToPulse() {
  SetTimerDivisor(1024);
  LastKey.character = 0;
  LastKey.code = 0;
  while (!SyncActive() && !pc::KeyPressed()) {
  }
  while (SyncActive() && !pc::KeyPressed()) {
  }
  while (!SyncActive() && !pc::KeyPressed()) {
  }
  SetTimerDivisor(EffectiveDivisor);
  pc::SetBiosTickWord(0);
  PictureX = 0;
  LastLineQuotient = 0;
}

namespace {

// Entry: the start values of the screen, the mode's parameters, the graphics screen.
void EnterScreen() {
  TransmitDone = 0;
  TicksPerLine = 16;
  DisplayLayout = 1;
  DetectPending = 1;
  SetModeParameters(ModeNumber);
  LastKey.character = kSyncKey;
  PictureX = 0;
  WriteSlot = 0;
  ReadSlot = 0;
  GreySkip = 2;
  GreySkipCount = 0;
  PictureLines = 240;
  PictureWidth = 320;
  GraphicsOn(GraphDriver, GraphMode);
  MarkerColor = kGreen;
  SetRxSstvParameters();
}

}  // namespace

void ReceiveSstvFreeRun() {
  if (slide_show_asked) {
    slide_show_asked = false;
    BackFromViewer();
  } else {
    if (pc::KeyPressed()) return;
    EnterScreen();
  }

  Point point = Point::kRestart;
  for (;;) {
    if (point == Point::kRestart) {
      if constexpr (kPaletteEdition) BuildCubePalette();  // 256-colour edition: the cube, each restart
      ClearPicture();
      pc::ClearDevice();
      point = Point::kTop;
    }
    if (point == Point::kTop) {
      if (ScreenImageSaved == 1) {
        RestoreScreenImage();
        PictureY = SavedPictureY > SavedPictureLines ? SavedPictureLines : 0;
        LastKey.character = kRedrawKey;
      }
    }
    if (IsPanelKey() && !DrawPanel()) {
      point = Point::kTop;
      continue;
    }
    if (SampleLoop() == Point::kTop) {
      point = Point::kTop;
      continue;
    }
    point = HandleKeys();
    if (point == Point::kSlideShow) {
      slide_show_asked = true;
      LastKey.already_read = 1;
      return;
    }
    if (point == Point::kLeave) {
      Leave();
      return;
    }
  }
}

void ResetSstvFreeState() {
  slide_show_asked = false;
  WriteSlot = 0;
  ReadSlot = 0;
  LinesSinceClear = 0;
}

}  // namespace station
