#include "station/core/modes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "station/core/lastkey.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/main/state.h"

namespace station {
namespace {

constexpr std::uint16_t kUntouched = 12345;
constexpr std::int16_t kUntouchedOffset = -4321;

// A table where every value tells its row and column: row r, column c holds r * 100 + c,
// negative in the offset columns.
void FillTimingTable() {
  for (int r = 1; r <= kModeTimingRows; ++r) {
    for (int c = 1; c <= kModeTimingColumns; ++c) {
      Settings.ModeTimingTable[r][c] = static_cast<std::int16_t>(c >= 5 ? -(r * 100 + c) : r * 100 + c);
    }
  }
}

void MarkParameters() {
  TicksPerLine = 99;
  LinesPerMinute = kUntouched;
  PitDivisor = kUntouched;
  EffectiveDivisor = kUntouched;
  StartToneRate = kUntouched;
  StopToneRate = kUntouched;
  RxTimerOffset = kUntouchedOffset;
  TxTimerOffset = kUntouchedOffset;
}

TEST(SetModeParameters, LineTimingOfEveryMode) {
  struct Case {
    std::uint16_t first, last;
    std::uint8_t ticks;
    std::uint16_t lpm;
    std::uint16_t divisor;  // kUntouched: the previous mode's divisor stays
  } cases[] = {
      {1, 1, 4, 480, 37289},         {17, 17, 4, 480, 37289},       {2, 2, 8, 360, 24858},
      {18, 18, 8, 360, 24858},       {3, 3, 8, 240, 37289},         {19, 19, 8, 240, 37289},
      {4, 4, 16, 120, 37289},        {20, 20, 16, 120, 37289},      {5, 5, 24, 80, 37289},
      {21, 21, 24, 80, 37289},       {6, 6, 32, 60, 37289},         {22, 22, 32, 60, 37289},
      {23, 24, 16, 120, 37289},      {27, 27, 16, 120, 33294},      {28, 28, 16, 120, 31935},
      {29, 29, 16, 120, 53027},      {30, 30, 32, 120, 39164},      {33, 33, 16, 120, 34963},
      {34, 34, 32, 120, 34963},      {0, 0, 16, 120, kUntouched},   {7, 16, 16, 120, kUntouched},
      {25, 26, 16, 120, kUntouched}, {31, 32, 16, 120, kUntouched}, {35, 48, 16, 120, kUntouched},
  };
  for (const Case& c : cases) {
    for (std::uint16_t m = c.first; m <= c.last; ++m) {
      MarkParameters();
      SetModeParameters(m);
      EXPECT_EQ(TicksPerLine, c.ticks) << "mode " << m;
      EXPECT_EQ(LinesPerMinute, c.lpm) << "mode " << m;
      EXPECT_EQ(PitDivisor, c.divisor) << "mode " << m;
      EXPECT_EQ(EffectiveDivisor, kUntouched) << "mode " << m;
    }
  }
}

TEST(SetModeParameters, ToneRatesAndOffsetsComeFromTheModesRowAndColumns) {
  FillTimingTable();
  for (std::uint16_t m = 0; m <= 50; ++m) {
    MarkParameters();
    SetModeParameters(m);
    if (m >= 1 && m <= 16) {
      EXPECT_EQ(StartToneRate, m * 100 + 1) << m;
      EXPECT_EQ(StopToneRate, m * 100 + 2) << m;
      EXPECT_EQ(RxTimerOffset, -(m * 100 + 5)) << m;
      EXPECT_EQ(TxTimerOffset, -(m * 100 + 6)) << m;
    } else if (m >= 17 && m <= 32) {
      const int r = m - 16;
      EXPECT_EQ(StartToneRate, r * 100 + 3) << m;
      EXPECT_EQ(StopToneRate, r * 100 + 4) << m;
      EXPECT_EQ(RxTimerOffset, -(r * 100 + 7)) << m;
      EXPECT_EQ(TxTimerOffset, -(r * 100 + 8)) << m;
    } else {  // 0 and 33 and above keep what the previous mode left
      EXPECT_EQ(StartToneRate, kUntouched) << m;
      EXPECT_EQ(StopToneRate, kUntouched) << m;
      EXPECT_EQ(RxTimerOffset, kUntouchedOffset) << m;
      EXPECT_EQ(TxTimerOffset, kUntouchedOffset) << m;
    }
  }
}

TEST(SetModeParameters, NegativeToneRateIsKeptAsItsSixteenBits) {
  Settings.ModeTimingTable[3][1] = -1;
  SetModeParameters(3);
  EXPECT_EQ(StartToneRate, 0xFFFF);
}

TEST(SetModeParameters, ValuesAModeDoesNotSetFollowThePreviousMode) {
  FillTimingTable();
  SetModeParameters(27);
  SetModeParameters(15);
  EXPECT_EQ(PitDivisor, 33294);
  EXPECT_EQ(TicksPerLine, 16);
  EXPECT_EQ(StartToneRate, 1501);

  SetModeParameters(20);
  SetModeParameters(33);
  EXPECT_EQ(PitDivisor, 34963);
  EXPECT_EQ(StartToneRate, 403);
  EXPECT_EQ(RxTimerOffset, -407);
}

TEST(SetRxSstvParameters, LineGeometryAndSlotDivisorOfTheFreeRunningModes) {
  struct Case {
    std::uint16_t mode;
    std::int16_t start, correction;
    std::uint16_t slot, divisor;
    std::uint8_t ticks;
  } cases[] = {
      {27, 5, -5, 1090, 33294, 16}, {28, 16, -5, 1036, 31935, 16}, {29, 3, -5, 1800, 53027, 16},
      {30, 6, -3, 2541, 39164, 32}, {33, 3, -3, 1410, 34963, 16},  {34, 4, -3, 699, 34963, 32},
  };
  for (const Case& c : cases) {
    ResetStationState();
    ModeNumber = c.mode;
    SetRxSstvParameters();
    EXPECT_EQ(LineStartOffset, c.start) << c.mode;
    EXPECT_EQ(LineCorrection, c.correction) << c.mode;
    EXPECT_EQ(SlotDivisor, c.slot) << c.mode;
    EXPECT_EQ(PitDivisor, c.divisor) << c.mode;  // ends with SetModeParameters
    EXPECT_EQ(TicksPerLine, c.ticks) << c.mode;
  }
}

TEST(SetRxSstvParameters, OtherModesKeepTheLineGeometry) {
  for (std::uint16_t m : {1, 17, 25, 26, 35}) {
    ModeNumber = m;
    LineStartOffset = 77;
    LineCorrection = -77;
    SlotDivisor = 777;
    SetRxSstvParameters();
    EXPECT_EQ(LineStartOffset, 77) << m;
    EXPECT_EQ(LineCorrection, -77) << m;
    EXPECT_EQ(SlotDivisor, 777) << m;
  }
}

TEST(SetRxSstvParameters, BlackAndWhiteSstvTilesFollowTheScreen) {
  MaxX = 639;
  MaxY = 479;
  struct Case {
    std::uint16_t mode, layout, width, height;
    std::uint8_t key_after;
  } cases[] = {{15, 200, 159, 149, 'A'}, {16, 201, 319, 290, 0}};
  for (const Case& c : cases) {
    ModeNumber = c.mode;
    TileIndex = 9;
    TileOriginX = 9;
    TileOriginY = 9;
    LastKey.character = 'A';
    SetRxSstvParameters();
    EXPECT_EQ(TileIndex, 1) << c.mode;
    EXPECT_EQ(DisplayLayout, c.layout) << c.mode;
    EXPECT_EQ(TileWidth, c.width) << c.mode;
    EXPECT_EQ(TileHeight, c.height) << c.mode;
    EXPECT_EQ(TileOriginX, 0) << c.mode;
    EXPECT_EQ(TileOriginY, 0) << c.mode;
    EXPECT_EQ(LastKey.character, c.key_after) << c.mode;
  }
}

TEST(ModeNameTable, CaptionsByModeNumber) {
  struct Case {
    std::uint16_t mode;
    const char* caption;
  } cases[] = {
      {1, "FAX 480 LPM (F1) (CF1)"},
      {17, "FAX 480 LPM (F1) (CF1)"},
      {5, "FAX  90 LPM           "},
      {7, "                      "},
      {24, "                      "},
      {25, "SSTV M1A 114 Sec (CF7)"},
      {16, "SSTV...   32 Sec (F6) "},
      {32, "SSTV...   32 Sec (F6) "},
      {33, "SSTV AVT  94 Sec (AF5)"},
      {35, "                      "},
      {38, "SSTV AVT 188 Sec      "},
      {0, ""},
      {39, ""},
      {48, ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(ModeCaption(c.mode), c.caption) << c.mode;
  for (int i = 1; i <= kModeNameCount; ++i) EXPECT_EQ(std::strlen(ModeNameTable[i]), 22u) << i;
}

}  // namespace
}  // namespace station
