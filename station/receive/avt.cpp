#include "station/receive/avt.h"

#include <cstdint>
#include <string>

#include "pc/graph.h"
#include "pc/pit.h"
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
#include "station/pictures/lastsaved.h"
#include "station/pictures/viewer.h"
#include "station/receive/sstvfree.h"
#include "station/receive/sstvsynced.h"
#include "station/receive/state.h"
#include "station/screen/rxframe.h"
#include "station/screen/sstvline.h"
#include "station/screen/tools.h"

namespace station {

namespace {

constexpr std::uint8_t kConsumedKey = 219;
constexpr std::uint8_t kAltW = 17;
constexpr std::uint8_t kAltY = 21;
constexpr std::uint8_t kAltI = 23;
constexpr std::uint8_t kAltV = 47;
constexpr std::uint8_t kF9 = 67;
constexpr std::uint8_t kPageUp = 73;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kAlt1 = 120;
constexpr std::uint8_t kAlt5 = 124;
constexpr std::uint16_t kCallColor = 0x7D05;
constexpr std::uint16_t kYellow = 24288;
constexpr std::uint16_t kGrey = 0x1CE7;
constexpr unsigned kGreyIndex = 1;  // 256-colour edition: the picture area's fill
constexpr std::uint16_t kLastCell = kLineBufferCells - 1;
constexpr std::uint16_t kMinLineSamples = 500;
constexpr std::uint16_t kFullScreenMode = 34;

// The state of one run of the screen.
struct AvtRun {
  std::uint8_t write_slot = 0;
  std::uint8_t read_slot = 0;
  std::uint16_t save_width = 270;  // width saved by Alt-I
  bool awaiting_start = true;      // the picture start is still to be found
};
AvtRun run;

// Where the screen goes on after a key; kSlideShow leaves it for the transmit slide show, which
// the main loop opens before it enters the screen again at the clear point.
enum class Resume { kEntry, kClear, kTop, kPanel, kSlideShow };

// Set while the main loop shows the transmit slide show for this screen.
bool slide_show_asked = false;

bool FullScreen() { return ModeNumber == kFullScreenMode; }

void SetUp() {
  TransmitDone = 0;
  TicksPerLine = 16;
  DisplayLayout = 1;
  SetModeParameters(ModeNumber);
  LastKey.character = 'S';
  PictureX = 0;
  run = AvtRun{};
  PictureLines = 200;
  PictureWidth = 270;
  GraphicsOn(GraphDriver, GraphMode);
  if constexpr (kPaletteEdition) BuildCubePalette();  // 256-colour edition: the colour cube
  MarkerColor = 736;
  AvtRow = 0;
  if (FullScreen()) {
    LineStartOffset = 0;
    LineCorrection = -15;
    SlotDivisor = 699;
    PictureWidth = 530;
    run.save_width = 530;
    PictureLines = 400;
    TxTimerOffset = 0;
  } else {
    LineStartOffset = 11;
    LineCorrection = 5;
    SlotDivisor = 1410;
    PictureLines = 240;
  }
  TicksPerLine = 16;
  RxTimerOffset = 0;
}

bool PanelKey() {
  const std::uint8_t c = LastKey.character;
  for (char k : {' ', '-', '+', '=', 'a', 'A', 'n', 'N', 's', 'S', 'p', 'P'}) {
    if (c == static_cast<std::uint8_t>(k)) return true;
  }
  if (c == kConsumedKey) return true;
  const std::uint8_t code = LastKey.code;
  return code == kAltI || code == kLeft || code == kRight;
}

void DrawTimerOffsets(int x, int y, int row_step) {
  RxText(x, y, MarkerColor, ("RX Timer offset: " + pc::Str(RxTimerOffset, 5)).c_str());
  RxText(x, y + row_step, MarkerColor, ("TX Timer offset: " + pc::Str(TxTimerOffset, 5)).c_str());
}

void DrawPartnerCalls() {
  if (QsoPartnerCalls[1].empty()) return;
  // 256-colour edition: the calls two text rows higher.
  const int y = kEdition.partner_calls_top;
  RxBlackBar(400, y, 640, y + 25);
  std::string first = " Call: ";
  for (int i = 1; i <= 3; ++i) first += QsoPartnerCalls[i] + " ";
  std::string second = "       ";
  for (int i = 4; i <= 6; ++i) second += QsoPartnerCalls[i] + " ";
  RxText(400, y, MarkerColor, first.substr(0, 60).c_str());
  RxText(400, y + 15, MarkerColor, second.substr(0, 60).c_str());
}

void DrawPanel() {
  if (FullScreen()) {
    RxBlackBar(0, Settings.ScreenHeight - 40, 610, Settings.ScreenHeight);
    DrawTimerOffsets(0, Settings.ScreenHeight - 30, 10);
    PictureX = 0;
    return;
  }
  if (!PanelKey()) return;
  EffectiveDivisor = static_cast<std::uint16_t>(PitDivisor + RxTimerOffset);
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  DrawSstvTitle(kCallColor);
  RxText(400, 40, kYellow, "RECEIVE SSTV COLOR");
  RxText(400, 55, MarkerColor, ModeCaption(ModeNumber));
  RxText(400, 70, MarkerColor, "Horizontal synk: Free run");
  RxBlackBar(530, 85, 610, 115);
  DrawTimerOffsets(400, 85, 15);
  RxBlackBar(400, 115, 640, 125);
  RxText(400, 115, MarkerColor, ("Last saved file: " + LastSavedName + "    ").c_str());
  RxText(400, 145, MarkerColor, "Key commands: ");
  static const char* const kKeyLines[] = {
      "    C: Clear screen",        "   aI: Dump pict. on disk",  "   aV: Show saved pictures",
      "    G: Start receive",       "    L: Load picture",        "    M: Modes",
      "    N: Move+home+sync",      "    Z: Cursor home",         "   F9: QSO partner info",
      " aF10: TX mode (Pict.view)", " sF10: TX mode (Text view)", "Space: Pause ",
      " <---: Skew correction",     " --->: Skew correction"};
  RxTextLines(400, 160, MarkerColor, kKeyLines);
  RxText(392, 370, MarkerColor, "PageUp: Zoom picture");
  RxText(400, 385, MarkerColor, "  Esc: Exit to DOS");
  DrawPartnerCalls();
}

void DrawFullScreenLayout() {
  const int w = Settings.ScreenWidth;
  pc::ClearDevice();
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 2);
  RxText(w - 80, 1, kYellow, "VELDO");
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  struct Label {
    int dx, y;
    const char* text;
  };
  static const Label kLabels[] = {{67, 60, "Version "}, {53, 75, kEdition.short_version},
                                  {62, 100, "RECEIVE"}, {50, 115, "SSTV"},
                                  {52, 130, "COLOR"},   {50, 150, "MODE"},
                                  {46, 165, "AVT"},     {46, 180, "188"}};
  for (const Label& l : kLabels) RxText(w - l.dx, l.y, MarkerColor, l.text);
  static const char* const kLeftColumn[] = {"    C: Clear screen",        "   aI: Dump pict. on disk",
                                            "   aV: Show saved pictures", "    G: Start receive",
                                            "    L: Load picture",        "    M: Modes",
                                            "    Z: Cursor home"};
  static const char* const kRightColumn[] = {
      "   F9: QSO partner info", " aF10: TX mode (Pict.view)", " sF10: TX mode (Text view)", "Space: Pause ",
      " <---: Skew correction",  " --->: Skew correction",     "  Esc: Exit to DOS"};
  for (int i = 0; i < 7; ++i) {
    RxText(0, 410 + 10 * i, MarkerColor, kLeftColumn[i]);
    RxText(400, 410 + 10 * i, MarkerColor, kRightColumn[i]);
  }
  pc::SetFillStyle(pc::SolidFill, FillColorReg(kGrey, kGreyIndex));
  pc::Bar(0, 0, 525, 395);
}

// The line clock restarts all through a sync pulse, so it runs from the pulse's end.
void RestartLineClock() {
  SetTimerDivisor(EffectiveDivisor);
  pc::SetBiosTickWord(0);
  LastLineQuotient = 0;
}

// Waits for the sync pulses before the picture: it starts on the third line tick after the end
// of the last pulse, or at once on a key (the key stays waiting).
void AwaitPictureStart() {
  if (FullScreen()) DrawFullScreenLayout();
  LastKey.character = 0;
  LastKey.code = 0;
  LastKey.extended = 0;
  int passes = 0;
  while (!SyncActive() && !pc::KeyPressed()) {
  }
  for (;;) {
    ++passes;
    while (SyncActive() && !pc::KeyPressed()) {
      passes = 0;
      RestartLineClock();
    }
    for (;;) {
      if (LineTick() || pc::KeyPressed()) break;
      if (SyncActive()) {
        passes = 0;
        break;
      }
    }
    if (LineTick()) return;
    if (!SyncActive() && passes > 1) return;
    if (pc::KeyPressed()) return;
  }
}

void EndLine() {
  if (AvtRow < PictureLines) ++AvtRow;
  EndColourLine(run.write_slot, run.read_slot);
  PictureX = 0;
}

// One sample per slot, the previous line's pixel with it, a new line at a line tick after at
// least 500 samples; a waiting key is read in the first slot of a line.
void SampleUntilKey() {
  for (;;) {
    WaitSlot();
    ReadSample();
    if (PictureX <= kLastCell) LineBuffer[PictureX][run.write_slot] = static_cast<std::uint8_t>(Sample & 0xFF);
    const std::uint16_t r = PreviousLineSample(Segment1Start, run.read_slot);
    const std::uint16_t g = PreviousLineSample(Segment2Start, run.read_slot);
    const std::uint16_t b = PreviousLineSample(Segment3Start, run.read_slot);
    if constexpr (kPaletteEdition) {
      // 256-colour edition: a cube index
      PutLinePixel(AvtRow, CubeIndexOf4Bit(FourBitLevel(r), FourBitLevel(g), FourBitLevel(b)));
    } else {
      PixelColorRgb(r, g, b);
      PutLinePixel(AvtRow, 0);
    }
    if (LineTick() && (PictureX >= kMinLineSamples || ForcedLineEnd == 1)) EndLine();
    ++PictureX;
    if (PictureX == 1 && pc::KeyPressed()) {
      ReadKeyCode();
      return;
    }
  }
}

void Pause() {
  std::uint16_t color = 0;
  while (!pc::KeyPressed()) {
    RxText(500, 325, color, "ON ");
    ++color;
  }
  ReadKeyCode();
  RxText(500, 325, 0, "ON");
  LastKey.character = 'S';
}

void TwoToneUntilKey() {
  while (!pc::KeyPressed()) {
    ToneOn(1100);
    pc::Delay(50);
    ToneOn(1300);
    pc::Delay(50);
  }
  ToneOff();
}

void StepTimerOffset(int step) {
  RxTimerOffset = static_cast<std::int16_t>(RxTimerOffset + step);
  LastKey.character = 'S';
  EffectiveDivisor = static_cast<std::uint16_t>(PitDivisor + RxTimerOffset);
  SetTimerDivisor(EffectiveDivisor);
}

// Back from a viewer (the BMP viewer or the transmit slide show): a new picture.
void BackFromViewer() {
  if constexpr (kPaletteEdition) BuildCubePalette();  // 256-colour edition: the viewers loaded theirs
  AvtRow = 0;
  LastKey.character = 'S';
}

// The screen's keys; says where the screen goes on.
Resume HandleKeys() {
  const bool extended = LastKey.character == 0;
  const std::uint8_t code = LastKey.code;
  Resume resume = Resume::kPanel;
  // 256-colour edition: no line offset keys, and "!" is only the tone key's.
  if constexpr (!kPaletteEdition) {
    if (extended && code >= kAlt1 && code <= kAlt5) AdjustLineOffsets();
  }
  if (LastKey.character == ' ') Pause();
  if (IsRxLetter('n') && !FullScreen()) {
    MovePictureDown(0, 0, 320, 240);
    ResetPicture(0, 0, 0, 1);
    AvtRow = 0;
    LastKey.character = 'S';
    resume = Resume::kTop;
  }
  if (IsRxLetter('z')) {
    ResetPicture(0, 0, 0, 1);
    AvtRow = 0;
    LastKey.character = 0;
  }
  if (extended && code == kAltY) AvtRow = PictureLines;
  if (extended && code == kRight) StepTimerOffset(-1);
  if (extended && code == kLeft) StepTimerOffset(1);
  if (IsRxLetter('c')) return Resume::kEntry;
  if (extended && code == kAltW) return Resume::kSlideShow;
  if (extended && code == kAltV) {
    ShowBmpFiles();
    BackFromViewer();
    resume = Resume::kClear;
  }
  if (extended && code == kAltI) {
    ListContext = 0;
    SavePicture(0, 0, run.save_width, AvtRow);
    LastKey.character = kConsumedKey;
  }
  if (extended && code == kF9) {
    QsoPartnerDialog();
    LastKey.character = 0;
    LastKey.code = kConsumedKey;
  }
  if constexpr (!kPaletteEdition) {  // 256-colour edition: "!" is the tone key's
    if (LastKey.character == '!') TwoToneUntilKey();
  }
  if (LastKey.code == kPageUp && !FullScreen()) {
    ZoomPicture(0, 0, 320, AvtRow);
    LastKey.character = kConsumedKey;
    resume = Resume::kTop;
  }
  HandleToneKeys();
  if (LastKey.character == kConsumedKey && resume == Resume::kPanel) resume = Resume::kTop;
  return resume;
}

}  // namespace

void ReceiveAvt() {
  Resume resume = Resume::kEntry;
  if (slide_show_asked) {
    slide_show_asked = false;
    BackFromViewer();
    resume = Resume::kClear;
  } else if (pc::KeyPressed()) {
    return;
  }
  for (;;) {
    if (resume == Resume::kEntry) SetUp();
    if (resume == Resume::kEntry || resume == Resume::kClear) {
      pc::ClearDevice();
      ResetPicture(0, 0, 0, 1);
    }
    if (resume != Resume::kPanel) EffectiveDivisor = static_cast<std::uint16_t>(PitDivisor + RxTimerOffset);
    DrawPanel();
    if (run.awaiting_start) AwaitPictureStart();
    run.write_slot = 0;
    ResetPicture(0, 0, 0, 1);
    run.awaiting_start = false;
    SampleUntilKey();
    resume = HandleKeys();
    if (resume == Resume::kSlideShow) {
      slide_show_asked = true;
      LastKey.already_read = 1;
      return;
    }
    if (IsRxExitKey()) {
      LeaveRxLoop();
      return;
    }
  }
}

void ResetAvtState() {
  run = AvtRun{};
  slide_show_asked = false;
}

}  // namespace station
