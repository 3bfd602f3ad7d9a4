#include "station/core/modes.h"

#include "station/core/lastkey.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/edition.h"

namespace station {

namespace {
constexpr const char* kUnusedFaxCaption = kEdition.unused_fax_caption;
constexpr std::uint16_t kAvt94Divisor = kEdition.avt94_divisor;
constexpr std::uint16_t kAvt188Divisor = kEdition.avt188_divisor;
constexpr std::int16_t kM1LineStartOffset = kEdition.m1_line_start_offset;
constexpr const char* kNoCaption = "                      ";
constexpr std::uint16_t kFaxDivisor = 37289;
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

void SetModeParameters(std::uint16_t m) {
  TicksPerLine = 16;
  switch (m) {
    case 1:
    case 17: TicksPerLine = 4; break;
    case 2:
    case 18: TicksPerLine = 6; break;
    case 3:
    case 19: TicksPerLine = 8; break;
    case 4:
    case 20: TicksPerLine = 16; break;
    case 5:
    case 21: TicksPerLine = 24; break;
    case 6:
    case 22: TicksPerLine = 32; break;
    default: break;
  }
  LinesPerMinute = 1920 / TicksPerLine;
  if (TicksPerLine == 6) LinesPerMinute = 360;

  if ((m >= 1 && m <= 6) || (m >= 17 && m <= 24)) PitDivisor = kFaxDivisor;
  switch (m) {
    case 27:
      PitDivisor = 33294;
      TicksPerLine = 16;
      break;
    case 28:
      PitDivisor = 31935;
      TicksPerLine = 16;
      break;
    case 29:
      PitDivisor = 53027;
      TicksPerLine = 16;
      break;
    case 30:
      PitDivisor = 39164;
      TicksPerLine = 32;
      break;
    case 33:
      PitDivisor = kAvt94Divisor;
      TicksPerLine = 16;
      break;
    case 34:
      PitDivisor = kAvt188Divisor;
      TicksPerLine = 32;
      break;
    default: break;
  }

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

  if (m == 2 || m == 18) {
    PitDivisor = 24858;
    TicksPerLine = 8;
  }
}

void SetRxSstvParameters() {
  switch (ModeNumber) {
    case 27:
      LineStartOffset = kM1LineStartOffset;
      LineCorrection = -5;
      SlotDivisor = 1090;
      break;
    case 28:
      LineStartOffset = 16;
      LineCorrection = -5;
      SlotDivisor = 1036;
      break;
    // WR: 960 slots a line; a correction of -3 would lay out (960 - 3 - 3) / 3 = 318-slot segments
    // against the 317 of the transmitter and 317.3 of the standard line, one slot more for each
    // colour. -5, as in M1 and S1, gives 317 and leaves a slot's margin either way.
    case 29:
      LineStartOffset = 3;
      LineCorrection = -5;
      SlotDivisor = 1800;
      break;
    case 30:
      LineStartOffset = 6;
      LineCorrection = -3;
      SlotDivisor = 2541;
      break;
    case 33:
      LineStartOffset = 3;
      LineCorrection = -3;
      SlotDivisor = 1410;
      break;
    case 34:
      LineStartOffset = 4;
      LineCorrection = -3;
      SlotDivisor = 699;
      break;
    case 15:
      SetModeParameters(15);
      TileIndex = 1;
      DisplayLayout = 200;
      TileWidth = MaxX / 4;
      TileHeight = static_cast<std::uint16_t>(MaxY / 3 - 10);
      TileOriginX = 0;
      TileOriginY = 0;
      break;
    case 16:
      SetModeParameters(16);
      TileIndex = 1;
      DisplayLayout = 201;
      TileWidth = MaxX / 2;
      TileHeight = 290;
      LastKey.character = 0;
      TileOriginX = 0;
      TileOriginY = 0;
      break;
    default: break;
  }
  SetModeParameters(ModeNumber);
}

}  // namespace station
