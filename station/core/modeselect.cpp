// Mode selection: the SSTV mode keys, automatic mode detection and the seconds countdown, and
// the small steps of a mode change that the global key handler shares.
#include "station/core/modeselect.h"

#include <cstdint>
#include <string>

#include "pc/bus.h"
#include "pc/graph.h"
#include "pc/pit.h"
#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/edition.h"

namespace station {

namespace {

// Extended key codes.
constexpr std::uint8_t kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66;
constexpr std::uint8_t kCtrlF5 = 98, kCtrlF6 = 99;
constexpr std::uint8_t kAltF5 = 108, kAltF6 = 109, kAltF7 = 110, kAltF8 = 111, kAltF9 = 112;
constexpr std::uint8_t kF12 = 134;

// A key already consumed by a mode change.
constexpr std::uint8_t kConsumedKey = 219;

constexpr std::uint16_t kBlue = 31, kGreen = 992, kRed = 31744, kWhite = 32767, kBlack = 0;

bool InModeKeyRange(std::uint8_t code) {
  return (code >= 59 && code <= 68) || (code >= 84 && code <= 113) || code == kF12;
}

// One slot of the detection clock: the timer count divided by 1000 changes about 2403 times a
// second at the standard rate.
void CountDetectSlot() {
  while (ReadTimerCount() / 1000 == LastSlot) {
    pc::SkipTimerPolls(1000, LastSlot);
  }
  LastSlot = static_cast<std::uint16_t>(ReadTimerCount() / 1000);
  ++DetectCount;
}

}  // namespace

void ClearKey() {
  LastKey.character = 0;
  LastKey.code = 0;
  LastKey.extended = 0;
}

void SelectSstvMode(std::uint16_t mode) {
  ModeNumber = mode;
  TileIndex = 1;
  DisplayLayout = 202;
  TileOriginX = 0;
  TileOriginY = 0;
}

void ProgramReceiveRate() {
  EffectiveDivisor = static_cast<std::uint16_t>(PitDivisor + RxTimerOffset);
  SetTimerDivisor(EffectiveDivisor);
}

std::uint8_t DetectedModeKey(std::uint16_t count) {
  struct Band {
    std::uint16_t low, high;  // exclusive
    std::uint8_t key;
  };
  static constexpr Band kBands[] = {
      {1070, 1080, kF7},      // M1, about 446 ms
      {1026, 1046, kF8},      // S1, about 428 ms
      {1706, 1716, kCtrlF6},  // WR, about 711 ms
      {2520, 2532, kCtrlF5},  // DX, about 1050 ms
      {151, 155, kF5},        // B/W 8 s, about 64 ms
      {294, 300, kF6},        // B/W 32 s, about 123 ms
  };
  for (const Band& b : kBands) {
    if (count > b.low && count < b.high) return b.key;
  }
  return 0;
}

void HandleModeKeys(std::uint8_t reprogram) {
  if (!InModeKeyRange(LastKey.code) || LastKey.character != 0) {
    // 256-colour edition: the parameters refreshed still for a key of the range.
    if constexpr (kPaletteEdition) {
      if (InModeKeyRange(LastKey.code)) SetModeParameters(ModeNumber);
    }
    return;
  }
  const std::uint16_t entry_mode = ModeNumber;
  ToneOff();
  bool mode_key = true;
  switch (LastKey.code) {
    case kF7:
      SelectSstvMode(27);
      PitDivisor = FindModeTiming(27)->pit_divisor;
      break;
    case kF8:
      SelectSstvMode(28);
      PitDivisor = FindModeTiming(28)->pit_divisor;
      break;
    case kCtrlF5: SelectSstvMode(30); break;
    case kCtrlF6: SelectSstvMode(29); break;
    case kAltF5: SelectSstvMode(33); break;
    case kAltF6: SelectSstvMode(34); break;
    case kAltF7:
    case kAltF8:
      SweepTone();
      mode_key = false;
      break;
    case kAltF9:
      SweepTone();
      LastKey.code = 0;
      mode_key = false;
      break;
    default: mode_key = false; break;
  }
  if (mode_key) {
    LastKey.character = kConsumedKey;
    LastKey.code = 0;
    LastKey.extended = 0;
  }
  if (ModeNumber != entry_mode && reprogram == 1) {
    SetModeParameters(ModeNumber);
    ProgramReceiveRate();
    TileIndex = 1;
    PictureX = 0;
    PictureY = 0;
    SetRxSstvParameters();
    pc::SetFillStyle(pc::SolidFill, FillColor(kBlack));
    pc::Bar(Settings.ScreenWidth / 2, 0, Settings.ScreenWidth, Settings.ScreenHeight);
  }
  SetModeParameters(ModeNumber);
}

void DetectMode() {
  ModeDetected = 0;
  unsigned hits = 0;
  SetTimerDivisor(65535);
  pc::SetColor(DrawColor(kBlue));
  if (ModeNumber > 16) {
    pc::OutTextXY(590, 145, "ON");
  } else {
    pc::OutTextXY(200, Settings.ScreenHeight - 30, "AUTOMODE ON");
  }

  do {
    DetectCount = 0;
    ModeDetected = 0;
    while (!SyncActive() && !pc::KeyPressed()) {
      SyncReadCount = static_cast<std::uint16_t>(SyncReadCount + pc::SkipPortPolls(Settings.PortAddress + 2));
    }
    while (SyncActive() && !pc::KeyPressed()) CountDetectSlot();
    while (!SyncActive() && !pc::KeyPressed()) CountDetectSlot();

    if (std::uint8_t key = DetectedModeKey(DetectCount); key != 0) {
      ModeDetected = 1;
      LastKey.character = 0;
      LastKey.code = key;
      LastKey.extended = 1;
    }
    hits = ModeDetected == 1 ? hits + 1 : 0;
    if (ModeNumber > 16) {
      pc::SetFillStyle(pc::SolidFill, FillColor(ModeDetected == 1 ? kGreen : kRed));
      pc::Bar(610, 145, 616, 151);
    }
  } while (!(ModeDetected == 1 && hits >= 4) && !pc::KeyPressed());

  pc::SetFillStyle(pc::SolidFill, FillColor(kBlack));
  if (ModeNumber > 16) {
    pc::Bar(590, 145, Settings.ScreenWidth, 155);
  } else {
    pc::Bar(200, Settings.ScreenHeight - 30, 300, Settings.ScreenHeight - 20);
  }
}

void Countdown(std::uint16_t seconds, std::uint16_t x, std::uint16_t y, std::uint16_t, std::uint16_t) {
  const unsigned color = pc::GetColor();
  const unsigned background = pc::GetBkColor();
  const std::uint16_t end = static_cast<std::uint16_t>(pc::BiosTickWord() + 19 * seconds);
  std::string shown;
  do {
    pc::SkipTickPolls();
    std::uint16_t left = static_cast<std::uint16_t>(end - pc::BiosTickWord());
    std::string text = pc::Str(left / 19 + 1, 2);
    if (text != shown) {
      pc::SetFillStyle(pc::SolidFill, FillColor(kBlack));
      pc::Bar(x, y, x + 19, y + 9);
      pc::SetColor(DrawColor(kWhite));
      pc::OutTextXY(x, y, text);
      shown = text;
    }
  } while (!pc::KeyPressed() && pc::BiosTickWord() <= end);
  pc::SetColor(DrawColor(static_cast<std::uint16_t>(color)));
  pc::SetFillStyle(pc::SolidFill, FillColor(static_cast<std::uint16_t>(background)));
  pc::Bar(x, y, x + 19, y + 9);
}

}  // namespace station
