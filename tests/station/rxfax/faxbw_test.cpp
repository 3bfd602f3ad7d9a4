// The FAX receiver's pieces and the shared receive-loop frame, run in-process: grey levels,
// interlace labels, the exit keys, the pause, the timer-offset keys and both kinds of phasing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/pit.h"
#include "pc/video.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/timing.h"
#include "station/receive/faxbw.h"
#include "station/screen/rxframe.h"
#include "station/screen/tools.h"
#include "tests/station/rxfax/rxfax_support.h"

namespace {

using rxfax::TimedKeys;

TEST(FaxGrayLevel, NegativeBeforeTheLogTableAndFourBitLevelsDoubled) {
  struct Case {
    std::uint8_t extra_shift, negative;
    bool log;
    std::uint16_t sample, want;
  };
  const Case cases[] = {
      {0, 1, true, 0, 31},                                                 // negative first: 31, then entry 31
      {0, 0, true, 1, 9},    {0, 0, true, 0, 0},   {0, 1, true, 30, 9},    // 31 - 30 = 1 -> 9
      {0, 0, false, 17, 17}, {0, 1, false, 5, 26}, {1, 0, false, 15, 30},  // 4-bit: 0..30 in steps of 2
      {1, 0, true, 1, 13},                                                 // level 2 -> entry 2
      {1, 0, true, 15, 31},                                                // level 30 -> entry 30
      {1, 1, false, 0, 31},
  };
  for (const Case& c : cases) {
    station::ExtraShift = c.extra_shift;
    station::NegativeMode = c.negative;
    EXPECT_EQ(station::FaxGrayLevel(c.sample, c.log), c.want)
        << "shift " << int(c.extra_shift) << " neg " << int(c.negative) << " log " << c.log << " sample " << c.sample;
  }
}

TEST(RxInterlaceLabel, LabelsOneToSixAndLeavesOthers) {
  const char* want[] = {"1/1", "1/2", "2/3", "3/4", "4/5", "5/6"};
  for (std::uint16_t i = 1; i <= 6; ++i) {
    std::string text = "old";
    station::RxInterlaceLabel(i, text);
    EXPECT_EQ(text, want[i - 1]);
  }
  for (std::uint16_t i : {0, 7, 65535}) {
    std::string text = "old";
    station::RxInterlaceLabel(i, text);
    EXPECT_EQ(text, "old");
  }
}

TEST(IsRxExitKey, LoadMenuEscAndTheFunctionKeyFamilies) {
  struct Case {
    std::uint8_t character, code;
    bool exits;
  };
  const Case cases[] = {
      {'l', 0, true},  {'L', 0, true},  {'m', 0, true},  {'M', 0, true}, {27, 0, true},
      {'x', 0, false}, {'5', 0, false}, {13, 0, false},  {0, 59, true},  {0, 68, true},
      {0, 84, true},   {0, 113, true},  {0, 134, true},  {0, 58, false}, {0, 69, false},
      {0, 83, false},  {0, 114, false}, {0, 133, false}, {0, 20, false}, {219, 59, true},
  };
  for (const Case& c : cases) {
    station::LastKey = {};
    station::LastKey.character = c.character;
    station::LastKey.code = c.code;
    EXPECT_EQ(station::IsRxExitKey(), c.exits) << int(c.character) << "/" << int(c.code);
  }
}

// ---- the pause ----

station::KeyRecord g_key;
void PauseBody() {
  station::RxPause();
  g_key = station::LastKey;
}

TEST(RxPause, TheEndingKeyIsConsumedAndReadsAsCharacter219) {
  struct Case {
    const char* key;
    std::uint8_t code;
    bool exits;
  };
  for (const Case& c : {Case{"F1", 59, true}, Case{"x", 0, false}, Case{"Esc", 0, false}}) {
    TimedKeys keys;
    keys.At(1.0, {c.key});
    ASSERT_EQ(rxfax::RunOnScreen(keys, PauseBody), 0);
    EXPECT_EQ(g_key.character, 219) << c.key;
    EXPECT_EQ(g_key.code, c.code) << c.key;
    station::LastKey = g_key;
    EXPECT_EQ(station::IsRxExitKey(), c.exits) << c.key;
  }
}

// ---- the RX timer offset keys ----

struct OffsetSeen {
  std::int16_t offset;
  std::uint32_t divisor;
};
std::vector<OffsetSeen> g_offsets;
void OffsetBody() {
  station::PitDivisor = 37289;
  g_offsets.clear();
  const std::pair<std::uint8_t, std::uint8_t> presses[] = {{0, 77}, {0, 77}, {0, 75}, {219, 75}, {'x', 0}};
  for (auto [character, code] : presses) {
    station::LastKey = {};
    station::LastKey.character = character;
    station::LastKey.code = code;
    pc::SetBiosTickWord(0);
    station::SetTimerDivisor(1000);
    station::RxTimerOffsetKeys();
    g_offsets.push_back({station::RxTimerOffset, pc::Channel0Divisor()});
  }
}

TEST(RxTimerOffsetKeys, RightLowersLeftRaisesAndTheTimerFollows) {
  TimedKeys keys;
  ASSERT_EQ(rxfax::RunOnScreen(keys, OffsetBody), 0);
  ASSERT_EQ(g_offsets.size(), 5u);
  EXPECT_EQ(g_offsets[0].offset, -1);
  EXPECT_EQ(g_offsets[0].divisor, 37288u);
  EXPECT_EQ(g_offsets[1].offset, -2);
  EXPECT_EQ(g_offsets[2].offset, -1);
  EXPECT_EQ(g_offsets[2].divisor, 37288u);
  // Left after a pause (character 219): the offset stays, the timer is programmed again.
  EXPECT_EQ(g_offsets[3].offset, -1);
  EXPECT_EQ(g_offsets[3].divisor, 37288u);
  // Any other key leaves the timer alone.
  EXPECT_EQ(g_offsets[4].divisor, 1000u);
}

// ---- manual phasing ----

std::uint16_t g_column = 0;
std::uint8_t g_passes = 0;
void ManualBody() {
  station::DisplayLayout = 1;
  station::PictureY = 100;
  station::ManualSync();
  g_column = station::ManualSyncColumn;
  g_passes = station::ManualSyncPasses;
}

TEST(ManualSync, TheMarkerMovesInStepsOfTenInsideTheScreen) {
  struct Case {
    const char* key;
    int presses;
    std::uint16_t column;
  };
  // From MaxX div 2 = 319: left down to 9 (9 - 10 is not above 0), right up to 629.
  for (const Case& c : {Case{"Left", 3, 289}, Case{"Left", 40, 9}, Case{"Right", 40, 629}, Case{"x", 2, 319}}) {
    // A few keys at a time: the keyboard buffer holds 15.
    TimedKeys keys;
    for (int i = 0; i < c.presses; ++i) keys.At(0.5 + 0.1 * i, {c.key});
    keys.At(0.5 + 0.1 * c.presses, {"Enter"});
    ASSERT_EQ(rxfax::RunOnScreen(keys, ManualBody), 0);
    EXPECT_EQ(g_column, c.column) << c.key << " x" << c.presses;
    EXPECT_EQ(g_passes, 2);
  }
}

void ManualSstvBody() {
  station::DisplayLayout = 11;
  station::ManualSync();
  g_passes = station::ManualSyncPasses;
  g_key = station::LastKey;
}

TEST(ManualSync, DoesNothingInTheSstvLayouts) {
  TimedKeys keys;
  ASSERT_EQ(rxfax::RunOnScreen(keys, ManualSstvBody), 0);
  EXPECT_EQ(g_passes, 0);
}

struct ApplySeen {
  std::uint16_t x, y;
  std::uint8_t passes;
  std::uint32_t divisor;
};
std::vector<ApplySeen> g_apply;
void ApplyBody() {
  station::PitDivisor = 37289;
  station::RxTimerOffset = 3;
  station::SetTimerDivisor(1000);
  station::ManualSyncPasses = 2;
  g_apply.clear();
  for (int pass = 0; pass < 2; ++pass) {
    station::PictureX = 200;
    station::PictureY = 50;
    station::ApplyManualSync();
    g_apply.push_back({station::PictureX, station::PictureY, station::ManualSyncPasses, pc::Channel0Divisor()});
  }
}

TEST(ApplyManualSync, RestartsTheLineClockOnTheSecondPass) {
  TimedKeys keys;
  ASSERT_EQ(rxfax::RunOnScreen(keys, ApplyBody), 0);
  ASSERT_EQ(g_apply.size(), 2u);
  EXPECT_EQ(g_apply[0].x, 200);
  EXPECT_EQ(g_apply[0].passes, 1);
  EXPECT_EQ(g_apply[0].divisor, 1000u);
  EXPECT_EQ(g_apply[1].x, 0);
  EXPECT_EQ(g_apply[1].y, 0);
  EXPECT_EQ(g_apply[1].passes, 0);
  EXPECT_EQ(g_apply[1].divisor, 37292u);
}

// ---- automatic phasing on steady signals ----

void WriteToneWav(const std::filesystem::path& path, double hz, double seconds) {
  constexpr int kRate = 11025;
  const auto count = static_cast<std::uint32_t>(seconds * kRate);
  std::vector<std::int16_t> samples(count);
  for (std::uint32_t n = 0; n < count; ++n) {
    samples[n] = static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * M_PI * hz * n / kRate)));
  }
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + count * 2);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(count * 2);
  out.write(reinterpret_cast<const char*>(samples.data()), count * 2);
}

struct PhaseSeen {
  double called = 0, programmed = 0, returned = 0;
  bool key_waiting = false;
};
PhaseSeen g_phase;
void PhaseBody() {
  station::ModeNumber = 4;
  station::SetModeParameters(4);
  station::PitDivisor = 37289;
  station::RxTimerOffset = 0;
  station::SetTimerDivisor(37289);
  station::FaxSampleDivisor();
  g_phase.called = pc::ToSeconds(pc::Now());
  station::AutoPhase();
  g_phase.returned = pc::ToSeconds(pc::Now());
  g_phase.programmed = pc::ToSeconds(pc::Channel0PhaseStart());
  g_phase.key_waiting = pc::KeyWaiting();
}

TEST(AutoPhase, ASteadyDarkSignalNeverTriggersAndTheKeyStays) {
  testsupport::TempStationFolder wav;
  WriteToneWav(wav / "dark.wav", 1500.0, 20.0);
  TimedKeys keys;
  keys.At(3.0, {"x"});
  ASSERT_EQ(rxfax::RunOnScreen(keys, PhaseBody, {{"audio-in", "wav:" + (wav / "dark.wav").string()}}), 0);
  EXPECT_LT(g_phase.programmed, g_phase.called) << "the timer was left alone";
  EXPECT_NEAR(g_phase.returned - g_phase.called, 3.0, 0.01);
  EXPECT_TRUE(g_phase.key_waiting);
}

TEST(AutoPhase, ABrightSignalTriggersAtOnce) {
  testsupport::TempStationFolder wav;
  WriteToneWav(wav / "bright.wav", 2300.0, 20.0);
  TimedKeys keys;
  keys.At(3.0, {"x"});
  ASSERT_EQ(rxfax::RunOnScreen(keys, PhaseBody, {{"audio-in", "wav:" + (wav / "bright.wav").string()}}), 0);
  EXPECT_GE(g_phase.programmed, g_phase.called);
  EXPECT_LT(g_phase.returned - g_phase.called, 0.01);
  EXPECT_EQ(pc::Channel0Divisor(), 37289u);
}

}  // namespace

// ---- the receive screen's keys ----

namespace screen {

struct Seen {
  std::uint16_t interlace = 0, slot_divisor = 0, display_layout = 0;
  std::uint8_t negative = 0, scrolled = 0;
  bool graphics = false;
};
std::vector<Seen> seen;
station::KeyRecord final_key;
Seen final_state;
bool key_waiting_after = false;
std::uint16_t entry_interlace = 1;
std::uint16_t mode = 4;

Seen Now() {
  return {station::Interlace,    station::SlotDivisor,     station::DisplayLayout,
          station::NegativeMode, station::PictureScrolled, pc::GraphicsActive()};
}
void Observe() { seen.push_back(Now()); }

void Body() {
  seen.clear();
  station::ModeNumber = mode;
  station::SetModeParameters(mode);
  station::Interlace = entry_interlace;
  station::QsoPartnerCount = 0;  // the partner dialog then asks for the count only
  station::ReceiveFaxBw();
  final_key = station::LastKey;
  final_state = Now();
  key_waiting_after = pc::KeyWaiting();
}

// Runs the receive screen with keys a second apart (observed before each), then Esc unless the
// keys leave the screen themselves.
void Run(const std::vector<std::vector<std::string>>& steps) {
  TimedKeys keys;
  keys.observe = Observe;
  double t = 1.0;
  for (const auto& step : steps) {
    keys.At(t, step);
    t += 1.0;
  }
  keys.At(t, {});  // one more look
  ASSERT_EQ(rxfax::RunInTextMode(keys, Body), 0);
}

}  // namespace screen

TEST(ReceiveFaxBw, AKeyAlreadyWaitingReturnsAtOnce) {
  TimedKeys keys;
  keys.At(0.0, {"M"});
  keys.At(0.5, {});
  screen::mode = 4;
  // The key arrives before the body; the screen never opens.
  auto body = [] {
    pc::WaitUntil(pc::Now() + pc::FromSeconds(0.1));
    screen::Body();
  };
  ASSERT_EQ(rxfax::RunInTextMode(keys, body), 0);
  EXPECT_FALSE(screen::final_state.graphics);
  EXPECT_TRUE(screen::key_waiting_after);
}

TEST(ReceiveFaxBw, ExitKeysLeaveMarkedAsReadAndOthersStay) {
  struct Case {
    std::vector<std::vector<std::string>> steps;
    std::uint8_t character, code;
  };
  const std::vector<Case> cases = {
      {{{"Esc"}}, 27, 0},
      {{{"x"}, {"m"}}, 'm', 0},
      {{{"F7"}}, 0, 65},
      {{{"Alt-T"}}, 0, 20},
      {{{"Alt-F10"}}, 0, 93},  // as Shift-F10
      {{{"Space"}, {"F1"}}, 219, 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps.back()[0]);
    screen::entry_interlace = 1;
    screen::Run(c.steps);
    EXPECT_EQ(screen::final_key.character, c.character);
    EXPECT_EQ(screen::final_key.code, c.code);
    EXPECT_EQ(screen::final_key.already_read, 1);
    EXPECT_FALSE(screen::final_state.graphics);
    EXPECT_FALSE(screen::key_waiting_after);
    // Every key before the last kept the screen open.
    ASSERT_GE(screen::seen.size(), c.steps.size());
    for (std::size_t i = 1; i < c.steps.size(); ++i) EXPECT_TRUE(screen::seen[i].graphics) << "step " << i;
  }
}

TEST(ReceiveFaxBw, InterlaceStepsToSixThenOneAndIsRestoredOnExit) {
  screen::entry_interlace = 5;
  screen::Run({{"B"}, {"b"}, {"B"}, {"Esc"}});
  ASSERT_GE(screen::seen.size(), 4u);
  EXPECT_EQ(screen::seen[1].interlace, 6);
  EXPECT_EQ(screen::seen[2].interlace, 1);
  EXPECT_EQ(screen::seen[3].interlace, 2);
  EXPECT_EQ(screen::final_state.interlace, 5);
  screen::entry_interlace = 1;
}

TEST(ReceiveFaxBw, WeatherSatelliteKeysOnlyAt120LinesPerMinute) {
  struct Case {
    std::uint16_t mode;
    const char* key;
    std::uint16_t numerator, denominator;  // of the normal FAX slot
    std::uint16_t interlace;
  };
  for (const Case& c : {Case{4, "0", 15, 34, 3}, Case{4, "3", 1, 2, 3}, Case{3, "0", 1, 1, 1}, Case{5, "3", 1, 1, 1}}) {
    SCOPED_TRACE(std::string(c.key) + " in mode " + std::to_string(c.mode));
    screen::mode = c.mode;
    screen::entry_interlace = 1;
    screen::Run({{c.key}, {"5"}, {"Esc"}});
    ASSERT_GE(screen::seen.size(), 3u);
    const std::uint16_t normal = screen::seen[0].slot_divisor;
    EXPECT_EQ(screen::seen[1].slot_divisor, normal * c.numerator / c.denominator);
    EXPECT_EQ(screen::seen[1].interlace, c.interlace);
    // "5" gives the normal slot and the entry interlace back.
    EXPECT_EQ(screen::seen[2].slot_divisor, normal);
    EXPECT_EQ(screen::seen[2].interlace, 1);
  }
  screen::mode = 4;
}

TEST(ReceiveFaxBw, NegativeLayoutAndRestartKeys) {
  screen::mode = 4;
  screen::Run({{"N"}, {"8"}, {"p"}, {"2"}, {"Alt-Y"}, {"F9"}, {"Enter"}, {"Esc"}});
  ASSERT_GE(screen::seen.size(), 8u);
  EXPECT_EQ(screen::seen[0].negative, 0);
  EXPECT_EQ(screen::seen[1].negative, 1);
  EXPECT_EQ(screen::seen[2].display_layout, 2);
  EXPECT_EQ(screen::seen[3].negative, 0);
  EXPECT_EQ(screen::seen[4].display_layout, 1);
  EXPECT_EQ(screen::seen[4].scrolled, 0);
  EXPECT_EQ(screen::seen[5].scrolled, 1);  // Alt-Y restarts the picture
  EXPECT_TRUE(screen::seen[6].graphics) << "F9 opens the partner dialog and stays";
  EXPECT_TRUE(screen::seen[7].graphics);
  EXPECT_EQ(screen::final_key.character, 27);
}
