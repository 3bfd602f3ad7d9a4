#include "station/core/timing.h"

#include "pc/bus.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "pc/runtime.h"
#include "station/core/modes.h"
#include "station/core/settings.h"

namespace station {

namespace {
constexpr std::uint16_t kPitControl = 0x43;
constexpr std::uint16_t kPitChannel0 = 0x40;
constexpr std::uint16_t kPitChannel2 = 0x42;
constexpr std::uint16_t kSpeakerGate = 0x61;
constexpr std::uint32_t kPitClock = 1193181;

// The strobe wait of ReadSample: 2 x StrobeDelay empty rounds.
inline void StrobeWait() { pc::SpinRounds(2u * StrobeDelay); }
}  // namespace

void SetTimerDivisor(std::uint16_t divisor) {
  pc::DisableInterrupts();
  (void)pc::InPort(kSpeakerGate);
  pc::OutPort(kPitControl, 0x36);
  pc::OutPort(kPitChannel0, static_cast<std::uint8_t>(divisor & 0xFF));
  pc::OutPort(kPitChannel0, static_cast<std::uint8_t>(divisor >> 8));
  pc::SetBiosTickWord(0);
  pc::EnableInterrupts();
}

std::uint16_t ReadTimerCount() {
  pc::DisableInterrupts();
  pc::OutPort(kPitControl, 0x06);
  const std::uint8_t low = pc::InPort(kPitChannel0);
  const std::uint8_t high = pc::InPort(kPitChannel0);
  pc::EnableInterrupts();
  return static_cast<std::uint16_t>(high << 8 | low);
}

bool LineTick() {
  const std::uint16_t q = static_cast<std::uint16_t>(pc::BiosTickWord() / TicksPerLine);
  if (q == LastLineQuotient) return false;
  LastLineQuotient = q;
  return true;
}

void FaxSampleDivisor() {
  const std::uint32_t per_second = (static_cast<std::uint32_t>(Settings.ScreenWidth) * LinesPerMinute) / 125u;
  if (per_second == 0) pc::RunError(200);  // the run time's division by zero
  SlotDivisor = static_cast<std::uint16_t>(kPitClock / per_second);
}

void WaitSlot() {
  const std::uint16_t divisor = SlotDivisor;
  if (divisor == 0) pc::RunError(200);  // the run time's division by zero
  while (static_cast<std::uint16_t>(ReadTimerCount() / divisor) == LastSlot) {
    pc::SkipTimerPolls(divisor, LastSlot);
  }
  LastSlot = static_cast<std::uint16_t>(ReadTimerCount() / divisor);
}

void SetupAdConverter() {
  if (Settings.AdResolution <= 2) {
    AdMask = 0x78;
    AdInvert = 15;
    AdShift = 3;
    ExtraShift = 1;
  } else if (Settings.AdResolution == 3) {
    AdMask = 0x7C;
    AdInvert = 31;
    AdShift = 2;
    ExtraShift = 0;
  }
}

std::uint16_t FourBitLevel(std::uint16_t value) {
  return AdInvert > 15 ? static_cast<std::uint16_t>(value >> 1) : value;
}

void ReadSample() {
  const std::uint16_t data = Settings.PortAddress;
  pc::OutPort(data, 1);
  StrobeWait();
  pc::OutPort(data, 0);
  StrobeWait();
  pc::OutPort(data, 2);
  StrobeWait();
  const std::uint8_t s = pc::InPort(static_cast<std::uint16_t>(data + 1));
  const std::uint8_t mask = (s & 0x80) != 0 ? 0x7C : 0x78;
  std::uint16_t v = s & mask & AdMask;
  // The shift loop counts AdShift down and runs at least once: 0 means 65536 shifts.
  v = AdShift == 0 ? 0 : static_cast<std::uint16_t>(v >> AdShift);
  Sample = v ^ AdInvert;
}

bool SyncActive() {
  const std::uint8_t value = pc::InPort(static_cast<std::uint16_t>(Settings.PortAddress + 2));
  ++SyncReadCount;
  return (((value >> 1) & 1) ^ 1) != 0;
}

void ToneOn(std::uint16_t hz) {
  if (hz <= 18) return;
  const std::uint32_t divisor = kPitClock / hz;
  const std::uint8_t gate = pc::InPort(kSpeakerGate);
  if ((gate & 3) != 3) {
    pc::OutPort(kPitControl, 0xB6);
    pc::OutPort(kPitChannel2, static_cast<std::uint8_t>(divisor & 0xFF));
    pc::OutPort(kPitChannel2, static_cast<std::uint8_t>(divisor >> 8));
    pc::OutPort(kSpeakerGate, static_cast<std::uint8_t>(gate | 3));
  } else {
    pc::OutPort(kPitChannel2, static_cast<std::uint8_t>(divisor & 0xFF));
    pc::OutPort(kPitChannel2, static_cast<std::uint8_t>(divisor >> 8));
  }
}

void ToneOff() {
  const std::uint8_t gate = pc::InPort(kSpeakerGate);
  pc::OutPort(kSpeakerGate, static_cast<std::uint8_t>(gate & 0xFC));
}

void SweepTone() {
  for (std::uint16_t f = 400; f <= 2000; ++f) ToneOn(f);
  ToneOff();
}

void ToneUntilKey(std::uint16_t hz) {
  ToneOn(hz);
  while (!pc::KeyPressed()) {
  }
  ToneOff();
}

void SweepToneTwice() {
  for (int pass = 0; pass < 2; ++pass) {
    for (std::uint16_t f = 400; f <= 2000; ++f) {
      ToneOn(f);
      pc::Delay(1);
    }
  }
  ToneOff();
}

}  // namespace station
