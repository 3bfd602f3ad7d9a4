#include "station/transmit/tones.h"

#include <string_view>
#include <vector>

#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "pc/runtime.h"
#include "common/colors/colors.h"
#include "common/colors/palette.h"
#include "station/core/inputtext.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/edition.h"
#include "station/screen/tools.h"

namespace station {

namespace {

constexpr std::uint32_t kPitClock = 1193181;
constexpr std::uint16_t kVisDivisor = 12160;
constexpr std::uint16_t kUnitDivisor = 5376;

// The table byte of a pattern of dits and dahs: marker bit, then 1 per dah and 0 per dit.
constexpr std::uint8_t Code(std::string_view pattern) {
  std::uint8_t b = 1;
  for (char c : pattern) b = static_cast<std::uint8_t>(b << 1 | (c == '-' ? 1 : 0));
  return b;
}

constexpr std::array<std::uint8_t, 64> BuildMorseTable() {
  struct Entry {
    char c;
    std::string_view pattern;
  };
  constexpr Entry entries[] = {
      {'A', ".-"},     {'B', "-..."},   {'C', "-.-."},   {'D', "-.."},    {'E', "."},      {'F', "..-."},
      {'G', "--."},    {'H', "...."},   {'I', ".."},     {'J', ".---"},   {'K', "-.-"},    {'L', ".-.."},
      {'M', "--"},     {'N', "-."},     {'O', "---"},    {'P', ".--."},   {'Q', "--.-"},   {'R', ".-."},
      {'S', "..."},    {'T', "-"},      {'U', "..-"},    {'V', "...-"},   {'W', ".--"},    {'X', "-..-"},
      {'Y', "-.--"},   {'Z', "--.."},   {'0', "-----"},  {'1', ".----"},  {'2', "..---"},  {'3', "...--"},
      {'4', "....-"},  {'5', "....."},  {'6', "-...."},  {'7', "--..."},  {'8', "---.."},  {'9', "----."},
      {'"', ".-..-."}, {'(', "-.--.-"}, {')', "-.--.-"}, {',', ".----."}, {'-', "-....-"}, {'/', "-..-."},
      {'=', "-...-"},  {'?', "..--.."}, {'[', ".-.-"},   {'\\', "---."},  {']', ".--.-"},
  };
  std::array<std::uint8_t, 64> table{};
  for (const Entry& e : entries) table[static_cast<unsigned char>(e.c) - 0x20] = Code(e.pattern);
  return table;
}

// Waits for n changes of the timer count div 5376, sharing the slot clock's reference.
void WaitUnits(unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    while (static_cast<std::uint16_t>(ReadTimerCount() / kUnitDivisor) == LastSlot) {
    }
    LastSlot = static_cast<std::uint16_t>(ReadTimerCount() / kUnitDivisor);
  }
}

// A tone for n line ticks.
void ToneTicks(std::uint16_t hz, unsigned n) {
  ToneOn(hz);
  for (unsigned i = 0; i < n; ++i) {
    while (!LineTick()) {
    }
  }
}

// Waits for the next change of the timer count div d.
void WaitQuotientChange(std::uint16_t d) {
  const std::uint16_t q = static_cast<std::uint16_t>(ReadTimerCount() / d);
  while (static_cast<std::uint16_t>(ReadTimerCount() / d) == q) {
  }
}

}  // namespace

const std::array<std::uint8_t, 64> MorseTable = BuildMorseTable();

void AttentionBeep() {
  for (int i = 0; i < 2; ++i) {
    ToneOn(1600);
    pc::Delay(100);
    ToneOn(2200);
    pc::Delay(100);
  }
}

void SendVisCode(std::uint8_t code) {
  const std::uint8_t kept = TicksPerLine;
  TicksPerLine = 1;
  SetTimerDivisor(kVisDivisor);
  while (!LineTick()) {
  }
  for (int i = 0; i < 2; ++i) {
    ToneTicks(1200, 1);
    ToneTicks(1900, 29);
  }
  ToneTicks(1200, 3);
  for (int bit = 0; bit < 8; ++bit) ToneTicks((code >> bit & 1) ? 1100 : 1300, 3);
  ToneTicks(1200, 3);
  TicksPerLine = kept;
}

void SendStartStopTone(std::uint8_t which) {
  SetTimerDivisor(65535);
  if (ModeNumber >= 1 && ModeNumber <= 8) {
    StartToneRate = static_cast<std::uint16_t>(Settings.ModeTimingTable[ModeNumber][1]);
    StopToneRate = static_cast<std::uint16_t>(Settings.ModeTimingTable[ModeNumber][2]);
  } else if (ModeNumber >= 17 && ModeNumber <= 24) {
    StartToneRate = static_cast<std::uint16_t>(Settings.ModeTimingTable[ModeNumber - 16][3]);
    StopToneRate = static_cast<std::uint16_t>(Settings.ModeTimingTable[ModeNumber - 16][4]);
  }
  const std::uint16_t rate = which == 1 ? StartToneRate : StopToneRate;
  if (rate == 0) {
    SetTimerDivisor(EffectiveDivisor);
    return;
  }
  const std::uint16_t d = static_cast<std::uint16_t>(kPitClock / rate);
  if (d == 0) pc::RunError(200);  // the run time's division by zero
  const std::uint16_t end = static_cast<std::uint16_t>(pc::BiosTickWord() + 110);
  do {
    ToneOn(2300);
    WaitQuotientChange(d);
    ToneOn(1500);
    WaitQuotientChange(d);
  } while (pc::BiosTickWord() <= end);
  ToneOn(1500);
  SetTimerDivisor(EffectiveDivisor);
}

void SendCwId(std::uint8_t option) {
  ToneOff();
  InputText.clear();
  if (CwIdOn == 0 || option == 0) return;

  const int top = Settings.ScreenHeight - 10;
  std::vector<std::uint8_t> strip(pc::ImageSize(0, top, Settings.ScreenWidth, Settings.ScreenHeight));
  pc::GetImage(0, top, Settings.ScreenWidth, Settings.ScreenHeight, strip.data());
  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  pc::Bar(0, top, Settings.ScreenWidth, Settings.ScreenHeight);

  if (option == 2) {
    for (int i = 1; i <= kQsoPartners; ++i) {
      if (!QsoPartnerCalls[i].empty()) InputText += QsoPartnerCalls[i] + " ";
    }
  }
  if (option == 1 || option == 2) InputText += "DE " + Settings.OwnCall;
  if (InputText.size() > kInputTextMax) InputText.resize(kInputTextMax);
  UpcaseInputText();

  for (std::size_t i = 0; i < InputText.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(InputText[i]);
    pc::OutTextXY(static_cast<int>(8 * (i + 1)), top, std::string_view(&InputText[i], 1));
    const std::uint8_t code = (c >= 0x20 && c <= 0x5F) ? MorseTable[c - 0x20] : 0;
    if (code == 0) {
      WaitUnits(100);
      continue;
    }
    int bit = 7;
    while (!(code >> bit & 1)) --bit;  // the marker
    for (--bit; bit >= 0; --bit) {
      ToneOn(Settings.CwToneHz);
      WaitUnits((code >> bit & 1) ? 60 : 20);
      ToneOff();
      WaitUnits(20);
    }
    WaitUnits(60);
  }

  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  pc::Bar(0, top, Settings.ScreenWidth, Settings.ScreenHeight);
  pc::PutImage(0, top, strip.data(), pc::NormalPut);
  if constexpr (kPaletteEdition) pc::Delay(500);  // 256-colour edition: a pause after the call
}

std::uint16_t GreyTone(std::uint16_t pixel) {
  if constexpr (kPaletteEdition) return static_cast<std::uint16_t>(1500 + 12 * PaletteGrey(pixel));
  const unsigned b = pixel & 31, g = (pixel >> 5) & 31, r = (pixel >> 10) & 31;
  return static_cast<std::uint16_t>(1500 + 25 * ((11 * b + 59 * g + 30 * r) / 100));
}

}  // namespace station
