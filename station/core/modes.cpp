#include "station/core/modes.h"

#include "station/core/lastkey.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/edition.h"

namespace station {

namespace {

constexpr const char* kUnusedFaxCaption = kEdition.unused_fax_caption;
constexpr const char* kNoCaption = "                      ";
constexpr std::uint16_t kFaxDivisor = 37289;

// A value by edition, chosen at build time: the 32768-colour edition's or the 256-colour
// edition's.
template <typename T>
constexpr T ByEdition(T hi_colour, T palette) {
  return kPaletteEdition ? palette : hi_colour;
}

// The 256-colour edition starts the M1 segments a slot later and runs the AVT modes at divisors of
// its own.
constexpr std::int16_t kM1LineStart = ByEdition<std::int16_t>(5, 6);
constexpr std::uint16_t kAvt94Divisor = ByEdition<std::uint16_t>(34963, 34960);
constexpr std::uint16_t kAvt188Divisor = ByEdition<std::uint16_t>(34963, 34955);

// Per row: mode, ticks per line, lines per minute, timer divisor; for the colour SSTV modes the
// receive line (start offset, correction, slot divisor) and the transmit line (VIS, segment slots,
// slot divisor, ticks per line, porch, sync, lines, row factor, and the layout left to the
// receivers: segment starts 1..3, line length, start offset, correction).
constexpr ModeTiming kModeTable[] = {
    {1, 4, 480, kFaxDivisor, {}, {}},
    {2, 8, 360, 24858, {}, {}},
    {3, 8, 240, kFaxDivisor, {}, {}},
    {4, 16, 120, kFaxDivisor, {}, {}},
    {5, 24, 80, kFaxDivisor, {}, {}},
    {6, 32, 60, kFaxDivisor, {}, {}},
    {17, 4, 480, kFaxDivisor, {}, {}},
    {18, 8, 360, 24858, {}, {}},
    {19, 8, 240, kFaxDivisor, {}, {}},
    {20, 16, 120, kFaxDivisor, {}, {}},
    {21, 24, 80, kFaxDivisor, {}, {}},
    {22, 32, 60, kFaxDivisor, {}, {}},
    {23, 16, 120, kFaxDivisor, {}, {}},
    {24, 16, 120, kFaxDivisor, {}, {}},
    {27, 16, 120, 33294, {kM1LineStart, -5, 1090}, {"$AC", 327, 1080, 16, 1, 10, 240, 1, -3, 327, 0, 981, -3, 0}},
    {28, 16, 120, 31935, {16, -5, 1036}, {"$3C", 323, 1050, 16, 10, 15, 240, 1, 0, 323, 0, 969, 0, 3}},
    // WR: 960 slots a line; a correction of -3 would lay out (960 - 3 - 3) / 3 = 318-slot segments
    // against the 317 of the transmitter and 317.3 of the standard line, one slot more for each
    // colour. -5, as in M1 and S1, gives 317 and leaves a slot's margin either way.
    {29, 16, 120, 53027, {3, -5, 1800}, {"$B7", 317, 1800, 16, 0, 8, 240, 1, -3, 317, 0, 951, -3, 0}},
    {30, 32, 120, 39164, {6, -3, 2541}, {"$CC", 338, 2600, 32, 0, 10, 240, 1, 0, 338, 0, 1014, 0, 3}},
    {33, 16, 120, kAvt94Divisor, {3, -3, 1410}, {"$48", 327, 1128, 16, -1, 10, 200, 0.83333, 0, 327, 0, 981, 0, 0}},
    {34, 32, 120, kAvt188Divisor, {4, -3, 699}, {"$CC", 322, 1160, 16, -1, 10, 400, 1.6666, 0, 322, 0, 966, 0, 0}},
};

}  // namespace

const char* const ModeNameTable[kModeNameCount + 1] = {
    "",
    "FAX 480 LPM (F1) (CF1)",
    "FAX 360 LPM (F2) (CF2)",
    "FAX 240 LPM (F3) (CF3)",
    "FAX 120 LPM (F4) (CF4)",
    "FAX  90 LPM           ",
    "FAX  60 LPM           ",
    kUnusedFaxCaption,
    kUnusedFaxCaption,
    "SSTV M1A 114 Sec (CF7)",
    "SSTV S1A 114 Sec (CF8)",
    "SSTV M1S 114 Sec (F7) ",
    "SSTV S1S 110 Sec (F8) ",
    "SSTV WR  180 Sec (CF6)",
    "SSTV DX  269 Sec (CF5)",
    "SSTV       8 Sec (F5) ",
    "SSTV...   32 Sec (F6) ",
    "SSTV AVT  94 Sec (AF5)",
    "SSTV AVT 188 Sec (AF6)",
    kNoCaption,
    kNoCaption,
    "SSTV AVT  96 Sec      ",
    "SSTV AVT 188 Sec      ",
};

const char* ModeCaption(std::uint16_t mode) {
  if (mode == 0 || mode > 16 + kModeNameCount) return "";
  return ModeNameTable[mode <= 16 ? mode : mode - 16];
}

const ModeTiming* FindModeTiming(std::uint16_t mode) {
  for (const ModeTiming& t : kModeTable) {
    if (t.mode == mode) return &t;
  }
  return nullptr;
}

void SetModeParameters(std::uint16_t m) {
  const ModeTiming* t = FindModeTiming(m);
  TicksPerLine = t != nullptr ? t->ticks_per_line : 16;
  LinesPerMinute = t != nullptr ? t->lines_per_minute : 120;
  if (t != nullptr) PitDivisor = t->pit_divisor;

  if (m >= 1 && m <= 16) {
    StartToneRate = static_cast<std::uint16_t>(Settings.ModeTimingTable[m][1]);
    StopToneRate = static_cast<std::uint16_t>(Settings.ModeTimingTable[m][2]);
    RxTimerOffset = Settings.ModeTimingTable[m][5];
    TxTimerOffset = Settings.ModeTimingTable[m][6];
  } else if (m >= 17 && m <= 32) {
    const int r = m - 16;
    StartToneRate = static_cast<std::uint16_t>(Settings.ModeTimingTable[r][3]);
    StopToneRate = static_cast<std::uint16_t>(Settings.ModeTimingTable[r][4]);
    RxTimerOffset = Settings.ModeTimingTable[r][7];
    TxTimerOffset = Settings.ModeTimingTable[r][8];
  }
}

void SetBwSstvLayout(std::uint16_t mode) {
  SetModeParameters(mode);
  TileIndex = 1;
  if (mode == 15) {
    DisplayLayout = 200;
    TileWidth = MaxX / 4;
    TileHeight = static_cast<std::uint16_t>(MaxY / 3 - 10);
  } else {
    DisplayLayout = 201;
    TileWidth = MaxX / 2;
    TileHeight = 290;
    LastKey.character = 0;
  }
  TileOriginX = 0;
  TileOriginY = 0;
}

void SetRxSstvParameters() {
  const ModeTiming* t = FindModeTiming(ModeNumber);
  if (HasSstvLine(t)) {
    LineStartOffset = t->rx.line_start_offset;
    LineCorrection = t->rx.line_correction;
    SlotDivisor = t->rx.slot_divisor;
  }
  if (ModeNumber == 15 || ModeNumber == 16) SetBwSstvLayout(ModeNumber);
  SetModeParameters(ModeNumber);
}

}  // namespace station
