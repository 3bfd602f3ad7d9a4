// The core room's state: the one definition of every variable its headers declare, and the
// start values, set before main and again by ResetCoreState.
#include "station/core/state.h"

#include <algorithm>
#include <iterator>

#include "station/core/buffers.h"
#include "station/core/inputtext.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/modeselect.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"

namespace station {

// buffers.h
std::uint8_t LineBuffer[kLineBufferCells][4];
std::string TxText[kTxTextLines + 1];
std::uint16_t PictureX, PictureY;
std::uint8_t ScreenImageSaved;

// inputtext.h
std::string InputText;

// modes.h
std::uint16_t ModeNumber;
std::uint8_t TicksPerLine;
std::uint16_t LinesPerMinute;
std::uint16_t PitDivisor;
std::uint16_t EffectiveDivisor;
std::int16_t RxTimerOffset;
std::int16_t TxTimerOffset;
std::uint16_t StartToneRate;
std::uint16_t StopToneRate;
std::uint16_t SlotDivisor;
std::int16_t LineStartOffset;
std::int16_t LineCorrection;
std::uint16_t DisplayLayout;
std::uint16_t TileIndex, TileWidth, TileHeight, TileOriginX, TileOriginY;

// modeselect.h
std::uint8_t PreviousLayout;
std::uint16_t DetectCount;
std::uint8_t ModeDetected;

// services.h
KeyRecord LastKey;
std::uint16_t GraphDriver;
std::uint16_t GraphMode;
std::uint16_t MaxColor;
std::uint16_t MaxX;
std::uint16_t MaxY;
std::string RtcDateText;
std::uint16_t RtcHour, RtcMinute, RtcSecond, RtcHundredths;
std::uint16_t RtcYear, RtcMonth, RtcDay;

// settings.h
SetupData Settings;
std::uint8_t CwIdOn;
std::uint16_t ContestNumber;
std::uint8_t ListContext;

// timing.h
std::uint16_t LastLineQuotient;
std::uint16_t LastSlot;
std::uint16_t SyncReadCount;
std::uint16_t StrobeDelay;
std::uint16_t Sample;
std::uint8_t AdMask;
std::uint8_t AdInvert;
std::uint8_t AdShift;
std::uint8_t ExtraShift;

namespace {

// The start values of the variables above (this file's own: set before main as well).
void SetStartValues() {
  // buffers.h
  for (auto& row : LineBuffer) std::fill(std::begin(row), std::end(row), 0);
  for (std::string& s : TxText) s.clear();
  PictureX = 0;
  PictureY = 0;
  ScreenImageSaved = 0;

  // inputtext.h
  InputText.clear();

  // modes.h
  ModeNumber = 0;
  TicksPerLine = 16;
  LinesPerMinute = 0;
  PitDivisor = 0;
  EffectiveDivisor = 0;
  RxTimerOffset = 0;
  TxTimerOffset = 0;
  StartToneRate = 0;
  StopToneRate = 0;
  SlotDivisor = 0;
  LineStartOffset = 0;
  LineCorrection = 0;
  DisplayLayout = 0;
  TileIndex = 0;
  TileWidth = 0;
  TileHeight = 0;
  TileOriginX = 0;
  TileOriginY = 0;

  // modeselect.h
  PreviousLayout = 0;
  DetectCount = 0;
  ModeDetected = 0;

  // services.h
  LastKey = KeyRecord{};
  GraphDriver = 0;
  GraphMode = 0;
  MaxColor = 0;
  MaxX = 0;
  MaxY = 0;
  RtcDateText.clear();
  RtcHour = 0;
  RtcMinute = 0;
  RtcSecond = 0;
  RtcHundredths = 0;
  RtcYear = 0;
  RtcMonth = 0;
  RtcDay = 0;

  // settings.h
  Settings = SettingsAtStart();
  CwIdOn = 1;
  ContestNumber = 0;
  ListContext = 0;

  // timing.h
  LastLineQuotient = 0;
  LastSlot = 0;
  SyncReadCount = 0;
  StrobeDelay = 10;
  Sample = 0;
  AdMask = 0x78;
  AdInvert = 15;
  AdShift = 3;
  ExtraShift = 0;
}

[[maybe_unused]] const bool kStartValuesSet = (SetStartValues(), true);

}  // namespace

void ResetCoreState() { SetStartValues(); }

}  // namespace station
