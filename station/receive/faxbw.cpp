#include "station/receive/faxbw.h"

#include <algorithm>
#include <iterator>
#include <cstring>

#include "pc/graph.h"
#include "pc/machine.h"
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
#include "station/receive/state.h"
#include "station/screen/rxframe.h"
#include "station/screen/tools.h"

namespace station {

namespace {
constexpr std::array<std::uint8_t, 32> kLogGray32 = {0,  9,  13, 16, 18, 19, 20, 21, 22, 23, 23, 24, 25, 25, 26, 26,
                                                     27, 27, 27, 28, 28, 28, 29, 29, 29, 29, 30, 30, 30, 30, 31, 31};
constexpr std::array<std::uint8_t, 16> kLogGray16 = {0, 2, 6, 9, 10, 11, 11, 12, 13, 13, 14, 14, 14, 15, 15, 15};
}  // namespace

const std::array<std::uint8_t, kLogGrayEntries> LogGrayTable = [] {
  if constexpr (kLogGrayEntries == 16) {
    return kLogGray16;
  } else {
    return kLogGray32;
  }
}();

namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kConsumedKey = 219;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kAltT = 20;
constexpr std::uint8_t kAltY = 21;
constexpr std::uint8_t kAltE = 18;
constexpr std::uint8_t kAltI = 23;
constexpr std::uint8_t kF9 = 67;
constexpr std::uint8_t kShiftF10 = 93;
constexpr std::uint8_t kAltF10 = 113;
constexpr std::uint16_t kStatusColor = 0x5EE0;
// 256-colour edition: the caption in grey-ramp index 196, the top line in the cube index of
// 0x35E0 (colour 256 would be no palette index).
constexpr unsigned kGrayCaptionIndex = 196;
constexpr std::uint16_t kTopLineColor = kEdition.fax_top_line_color;
constexpr std::uint16_t kGrayMarkerIndex = 128;
constexpr std::uint16_t kWhite = 0x7FFF;
constexpr std::uint16_t kNoaaMode = 4;  // 120 lines per minute

// The state of one run of the receive screen.
struct FaxRun {
  std::uint16_t entry_interlace = 1;
  bool log_gray = false;
  bool noaa = false;
  int plot_x = 0;
  int plot_y = 0;
};
FaxRun run;

// The phasing work buffer: its first 256 bytes are the ring of samples.
std::uint8_t phase_buffer[4096];

void LineColor(std::uint16_t color, int x1, int y1, int x2, int y2) {
  pc::SetColor(DrawColor(color));
  pc::Line(x1, y1, x2, y2);
}

void TopLine() { LineColor(kTopLineColor, 0, 0, Settings.ScreenWidth, 0); }

void DrawStatus() {
  const int w = Settings.ScreenWidth;
  const int h = Settings.ScreenHeight;
  for (int y = h - 30; y <= h; ++y) LineColor(0, 0, y, w, y);
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  RxInkText(1, h - 30, DrawColorReg(kStatusColor, kGrayCaptionIndex),
            run.noaa ? "NOAA special mode" : ModeCaption(ModeNumber));
  RxMarkerText(201, h - 30, "   aI: Save screen   L: Load picture      C: Clear ");
  std::string label;
  RxInterlaceLabel(Interlace, label);
  const std::string line2 = "Intl: " + label + "     R: Man.sync." + "   8: Display " + '\x18' + "     " +
                            "2: Display " + '\x19' + "     Space: Pause";
  RxMarkerText(1, h - 20, line2.c_str());
  RxMarkerText(1, h - 10,
               run.noaa ? "B: Interlace  M: Menu     6: Log. graysc.   4: Lin. graysc.    P: Pos.  N: Neg."
                        : "B: Interlace  M: Menu     aF10: TX-mode      F9: QSO partner   P: Pos.  N: Neg.");
  TopLine();
}

// Moves the picture by four of its sixteen strips (up in layout 1, down in layout 2; always up
// in the 256-colour edition) and clears the band that comes free.
void ScrollPicture() {
  const int w = Settings.ScreenWidth;
  const int h = Settings.ScreenHeight;
  const int s = (h - 32) / 16;
  const unsigned size = pc::ImageSize(0, 0, w - 1, s - 1);
  void* block = pc::GetMem(size);
  bool downward = DisplayLayout == 2;
  if constexpr (kPaletteEdition) downward = false;  // 256-colour edition: layout 2 scrolls up too
  if (downward) {
    for (int k = 11; k >= 0; --k) {
      pc::GetImage(0, k * s, w - 1, k * s + s - 1, block);
      pc::PutImage(0, (k + 4) * s, block, pc::NormalPut);
    }
    RxBlackBar(0, 0, w, 4 * s);
  } else {
    for (int k = 4; k <= 15; ++k) {
      pc::GetImage(0, k * s, w - 1, k * s + s - 1, block);
      pc::PutImage(0, (k - 4) * s, block, pc::NormalPut);
    }
    RxBlackBar(0, h - 32 - 4 * s, w, h - 31);
  }
  pc::FreeMem(block, size);
  TopLine();
  if (PictureY >= s) PictureY = static_cast<std::uint16_t>(PictureY - (4 * s + 2));
}

// Waits for the line clock to report a new line after it has reported none: the line under
// way when this is called is dropped.
void SkipToNextLine() {
  while (LineTick()) {
  }
  while (!LineTick()) {
  }
}

// One sample per slot, one pixel per sample, one row per line tick, until a key waits.
void SampleUntilKey() {
  for (;;) {
    WaitSlot();
    ReadSample();
    if (DisplayLayout == 1) {
      run.plot_x = PictureX;
      run.plot_y = PictureY;
    } else if (DisplayLayout == 2) {
      run.plot_x = static_cast<std::int16_t>(MaxX - PictureX);
      run.plot_y = static_cast<std::int16_t>(MaxY - 30 - PictureY);
    }
    if constexpr (kPaletteEdition) {
      // 256-colour edition: the sample is the grey-ramp index.
      pc::PutPixel(run.plot_x, run.plot_y, FaxGrayIndex(Sample, run.log_gray));
    } else {
      const std::uint16_t g = FaxGrayLevel(Sample, run.log_gray);
      pc::PutPixel(run.plot_x, run.plot_y, PixelColor(PackRgb15(g, g, g)));
    }
    if (PictureX == ManualSyncColumn && ManualSyncPasses > 0) ApplyManualSync();
    if (LineTick()) {
      if (InterlaceCount >= Interlace && Interlace > 1) {
        InterlaceCount = 0;
        --PictureY;
      }
      ++PictureY;
      ++InterlaceCount;
      PictureX = 1;
      if (PictureY > MaxY - 31) {
        ScrollPicture();
        InterlaceCount = 0;
        PictureScrolled = 1;
        SkipToNextLine();
      }
    }
    ++PictureX;
    if (pc::KeyPressed()) return;
  }
}

void NoaaSlot(std::uint16_t numerator, std::uint16_t denominator) {
  FaxSampleDivisor();
  SlotDivisor = static_cast<std::uint16_t>(static_cast<std::uint32_t>(SlotDivisor) * numerator / denominator);
  Interlace = 3;
  run.noaa = true;
}

// The receive screen's own character keys.
void CharacterKeys() {
  switch (LastKey.character) {
    case '4': run.log_gray = false; break;
    case '6': run.log_gray = true; break;
    case '0':
      if (ModeNumber == kNoaaMode) NoaaSlot(15, 34);
      break;
    case '3':
      if (ModeNumber == kNoaaMode) NoaaSlot(1, 2);
      break;
    case '5':
      FaxSampleDivisor();
      Interlace = run.entry_interlace;
      run.noaa = false;
      break;
    case 'B':
    case 'b': Interlace = Interlace >= 6 ? 1 : static_cast<std::uint16_t>(Interlace + 1); break;
    case 'C':
    case 'c':
      pc::ClearDevice();
      PictureX = 1;
      PictureY = 1;
      TileOriginX = 0;
      TileOriginY = 0;
      TileIndex = 1;
      break;
    case 'N':
    case 'n': NegativeMode = 1; break;
    case 'P':
    case 'p': NegativeMode = 0; break;
    case 'R':
    case 'r': ManualSync(); break;
    case 'S':
    case 's': AutoPhase(); break;
    case ' ': RxPause(); break;
    case '2': DisplayLayout = 1; break;
    case '8': DisplayLayout = 2; break;
    default: break;
  }
}

// 256-colour edition, Alt-I: the picture (to row 450 once it scrolled) saved, the key turned into
// Space so that the pause follows.
void SaveAndPause() {
  ListContext = 0;
  const std::uint16_t bottom = PictureScrolled == 0 ? PictureY : 450;
  SavePicture(0, 0, Settings.ScreenWidth, bottom);
  TileIndex = 1;
  ChosenFileName.clear();
  ZoomMark = 0;
  PictureX = 0;
  LastKey.character = ' ';
  LastKey.code = 0;
  LastKey.extended = 0;
  PictureScrolled = 0;
}

}  // namespace

std::uint16_t FaxGrayLevel(std::uint16_t sample, bool log) {
  std::uint16_t g = static_cast<std::uint16_t>(sample << ExtraShift);
  if (NegativeMode != 0) g = static_cast<std::uint16_t>(31 - g);
  if (log) g = LogGrayTable[g & 31];
  return g;
}

std::uint8_t FaxGrayIndex(std::uint16_t sample, bool log) {
  constexpr std::uint16_t kTopLevel = 15;
  std::uint16_t s = FourBitLevel(sample);
  if (log) s = LogGrayTable[std::min<std::uint16_t>(s, kTopLevel) % LogGrayTable.size()];
  const auto index = static_cast<std::uint8_t>(std::min<unsigned>(16u * s, 255u));
  return NegativeMode != 0 ? static_cast<std::uint8_t>(255 - index) : index;
}

void RxInterlaceLabel(std::uint16_t index, std::string& text) {
  static const char* const kLabels[] = {"1/1", "1/2", "2/3", "3/4", "4/5", "5/6"};
  if (index >= 1 && index <= 6) text = kLabels[index - 1];
}

void ReceiveFaxBw() {
  if (pc::KeyPressed()) return;
  run = FaxRun{};
  run.entry_interlace = Interlace;
  InterlaceCount = 0;
  FaxSampleDivisor();
  PictureX = 0;
  PictureY = 0;
  MarkerColor = 736;
  GraphicsOn(GraphDriver, GraphMode);
  if constexpr (kPaletteEdition) {
    // 256-colour edition: the grey ramp in the colour registers, the marker texts in its index 128.
    BuildGrayRampPalette();
    MarkerColor = kGrayMarkerIndex;
    GrayRampScreen = 1;
  }
  DisplayLayout = 1;
  NegativeMode = 0;
  PictureScrolled = 0;

  for (;;) {
    DrawStatus();
    SampleUntilKey();
    ReadKeyCode();
    bool saved = false;
    if constexpr (kPaletteEdition) {
      // 256-colour edition: Alt-I before the character keys; the pause follows the save, then
      // the next line tick.
      saved = LastKey.character == 0 && LastKey.code == kAltI;
      if (saved) SaveAndPause();
    }
    CharacterKeys();
    if (saved) SkipToNextLine();
    if constexpr (!kPaletteEdition) {  // 256-colour edition: Alt-I was taken above
      if (LastKey.character == 0 && LastKey.code == kAltI) {
        ListContext = 0;
        const int h = PictureScrolled == 0 ? PictureY : Settings.ScreenHeight - 35;
        SavePicture(0, 0, Settings.ScreenWidth, static_cast<std::uint16_t>(h));
        TileIndex = 1;
        ChosenFileName.clear();
        ZoomMark = 0;
        LastKey.character = 0;
        LastKey.code = 0;
        LastKey.extended = 0;
        PictureScrolled = 0;
        SkipToNextLine();
      }
    }
    if (LastKey.character == 0 && LastKey.code == kAltE) {
      GraytoneStretch(0, 0, static_cast<std::uint16_t>(Settings.ScreenWidth - 1),
                      static_cast<std::uint16_t>(Settings.ScreenHeight - 31));
    }
    RxTimerOffsetKeys();
    if (LastKey.character == 0 && LastKey.code == kAltY) {
      ChosenFileName.clear();
      ZoomMark = 0;
      PictureX = 0;
      PictureY = 0;
      PictureScrolled = 1;
      LastKey.character = 0;
      LastKey.code = 0;
      LastKey.extended = 0;
    }
    if (LastKey.character == 0 && LastKey.code == kF9) {
      QsoPartnerDialog();
      LastKey.character = kConsumedKey;
      LastKey.code = 0;
      LastKey.extended = 0;
    }
    HandleToneKeys();
    if (Settings.SaveBeforeTransmit == 1) ScreenImageSaved = 1;
    if (IsRxExitKey() || (LastKey.character == 0 && LastKey.code == kAltT)) break;
  }

  if (LastKey.code == kAltF10) LastKey.code = kShiftF10;
  Interlace = run.entry_interlace;
  LeaveRxLoop();
  DisplayLayout = 1;
}

void AutoPhase() {
  std::memset(phase_buffer, 0, sizeof phase_buffer);
  std::uint8_t p = 0;
  for (;;) {
    WaitSlot();
    ReadSample();
    phase_buffer[p] = static_cast<std::uint8_t>(Sample);
    ++p;  // wraps from 255 to 0
    unsigned sum = 0;
    for (int i = 0; i < 256; ++i) sum += phase_buffer[i];
    const unsigned ring_mean = sum / 256;
    // The first window's sum, then each next window by one entry in and one out.
    unsigned window = 0;
    for (int i = 0; i < 26; ++i) window += phase_buffer[i];
    bool edge = false;
    for (int j = 0; j <= 254; ++j) {
      if (window / 26 > ring_mean) {
        edge = true;
        break;
      }
      window = window - phase_buffer[j] + phase_buffer[j + 26];
    }
    if (edge) SetTimerDivisor(static_cast<std::uint16_t>(PitDivisor + RxTimerOffset));
    LastLineQuotient = 0;
    if (edge || pc::KeyPressed()) return;
  }
}

void ManualSync() {
  if (DisplayLayout > 10) return;
  const int w = Settings.ScreenWidth;
  const int y = PictureY;
  int marker = MaxX / 2;
  RxBlackBar(0, y, w, y + 6);
  do {
    if (DisplayLayout == 1) {
      LineColor(kWhite, 1, y + 3, marker, y + 3);
      LineColor(0, marker, y + 3, MaxX, y + 3);
    } else {
      const int r = MaxY - 20 - y;
      LineColor(kWhite, MaxX - marker, r, MaxX, r);
      LineColor(0, 1, r, MaxX - marker, r);
    }
    ReadKeyCode();
    if (LastKey.character == 0 && LastKey.code == kLeft && marker - 10 > 0) marker -= 10;
    if (LastKey.character == 0 && LastKey.code == kRight && marker + 10 < MaxX) marker += 10;
  } while (LastKey.character != kEnter);
  ManualSyncColumn = static_cast<std::uint16_t>(marker);
  ManualSyncPasses = 2;
}

void ApplyManualSync() {
  if (ManualSyncPasses == 1) {
    SetTimerDivisor(static_cast<std::uint16_t>(PitDivisor + RxTimerOffset));
    pc::SetBiosTickWord(0);
    PictureX = 0;
    PictureY = 0;
    LastLineQuotient = 0;
  }
  --ManualSyncPasses;
}

void ResetFaxBwState() {
  run = FaxRun{};
  std::fill(std::begin(phase_buffer), std::end(phase_buffer), 0);
}

}  // namespace station
