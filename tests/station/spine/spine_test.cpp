// The station program's start-up, main loop, mode keys, mode menu, mode detection, countdown and
// clock services, run in-process on a headless machine in simulated time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/front/script.h"
#include "pc/graph.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/modeselect.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/main/dispatch.h"
#include "station/main/startup.h"
#include "station/screen/rxframe.h"
#include "station/screen/sstvline.h"
#include "tests/station/spine/spine_support.h"
#include "tests/support/setup_file.h"
#include "tests/support/station_folder.h"

namespace {

using spine::KeyFeeder;
using spine::Observation;

// Receive timer offsets of the modes used here, all different, so that a divisor tells which
// mode's offset was added.
struct Offset {
  int row, column;
  std::int16_t value;
};
constexpr Offset kOffsets[] = {
    {1, 5, 1},     // mode 1
    {2, 5, 2},     // mode 2
    {4, 5, 4},     // mode 4
    {15, 5, 15},   // mode 15
    {3, 7, 19},    // mode 19
    {9, 7, 25},    // mode 25
    {11, 7, -27},  // mode 27
    {12, 7, -28},  // mode 28
    {13, 7, 29},   // mode 29
    {14, 7, 30},   // mode 30
};

testsupport::SetupFile StationSetup(std::uint8_t start_mode) {
  testsupport::SetupFile setup;
  setup.data.StartMode = start_mode;
  setup.data.DriverName = spine::kDriverName;
  setup.data.GraphicsMode = spine::kDriverMode;
  for (const Offset& o : kOffsets) setup.data.ModeTimingTable[o.row][o.column] = o.value;
  return setup;
}

std::uint32_t Divisor(std::uint16_t pit, std::int16_t offset) { return static_cast<std::uint16_t>(pit + offset); }

// The divisors programmed into timer channel 0 from the given virtual second on, oldest first.
// Receive loops reprogram the timer themselves once they run, so a test of what a key or the
// start-up programmed looks at the first entry after that moment.
std::vector<std::uint32_t> ProgrammedFrom(double seconds) {
  std::vector<std::uint32_t> divisors;
  for (const pc::Channel0Programming& p : pc::Channel0Log()) {
    if (p.t >= pc::FromSeconds(seconds)) divisors.push_back(p.divisor);
  }
  return divisors;
}

// A run of the whole program with keys fed at given times.
struct ProgramRun {
  testsupport::TempStationFolder folder;
  KeyFeeder feeder;
  int exit_code = -1;

  explicit ProgramRun(std::uint8_t start_mode) {
    spine::PrepareFolder(folder);
    StationSetup(start_mode).WriteTo(folder);
  }
  void Run() { exit_code = spine::RunWithFeeder(folder, feeder, {}, station::MainProgram); }
};

// ---- start-up ----

TEST(StationStartUp, ProgramsTheFaxRatePlusTheStartModesOffset) {
  struct Case {
    std::uint8_t start_mode;
    std::uint32_t divisor;
    bool pit_divisor_kept;  // no receive loop has set the mode's own divisor by then
  } cases[] = {
      {4, Divisor(37289, 4), true}, {27, Divisor(37289, -27), false}, {2, Divisor(37289, 2), true}, {10, 37289, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start_mode);
    static std::vector<std::uint32_t> programmed;
    ProgramRun run(c.start_mode);
    run.feeder.At(3.0, {});
    run.feeder.At(4.0, {"Esc"});
    run.Run();
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.feeder.seen.size(), 2u);
    const Observation& o = run.feeder.seen[0];
    EXPECT_EQ(o.mode, c.start_mode);
    // The standard rate first, then the FAX rate plus the start mode's offset.
    programmed = ProgrammedFrom(0.0);
    ASSERT_GE(programmed.size(), 2u);
    EXPECT_EQ(programmed[0], 65535u);
    EXPECT_EQ(programmed[1], c.divisor);
    if (c.pit_divisor_kept) {
      EXPECT_EQ(o.pit_divisor, 37289);
    }
    EXPECT_EQ(o.display_layout, 1);
  }
}

TEST(StationStartUp, StartValuesOfTheColourLineLayout) {
  station::Segment1Start = -5;
  station::MeasuredLineLength = 17;
  station::Interlace = 4;
  station::InitDefaults();
  EXPECT_EQ(station::Segment1Start, 2);
  EXPECT_EQ(station::MeasuredLineLength, 630);
  EXPECT_EQ(station::Interlace, 1);
}

TEST(StationStartUp, EscRestoresTheStandardRateAndClearsTheTextScreen) {
  ProgramRun run(4);
  run.feeder.At(3.0, {"Esc"});
  run.Run();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.feeder.final_state.divisor, 65535u);
  EXPECT_EQ(run.feeder.final_state.screen, std::string(25, '\n'));
  EXPECT_EQ(run.feeder.final_state.text_attr, 0x07);
}

TEST(StationStartUp, OnlyTheLastOfSeveralWaitingKeysDecidesTheEnd) {
  ProgramRun run(4);
  run.feeder.At(3.0, {"Esc", "x"});
  run.feeder.At(4.0, {"F7"});
  run.feeder.At(5.0, {"Esc"});
  run.Run();
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.feeder.seen.size(), 3u);  // still running after Esc x
  EXPECT_EQ(run.feeder.seen[2].mode, 27);
}

// ---- mode keys in the global key handler ----

TEST(GlobalKeys, ModeKeysSelectTheModeAndProgramItsReceiveRate) {
  struct Case {
    const char* key;
    std::uint16_t mode;
    std::uint32_t divisor;
  } cases[] = {
      {"F1", 1, Divisor(37289, 1)},        {"F2", 2, Divisor(24858, 2)},        {"F5", 15, Divisor(37289, 15)},
      {"Ctrl-F3", 19, Divisor(37289, 19)}, {"F7", 27, Divisor(33294, -27)},     {"F8", 28, Divisor(31935, -28)},
      {"Ctrl-F6", 29, Divisor(53027, 29)}, {"Ctrl-F5", 30, Divisor(39164, 30)}, {"Ctrl-F7", 25, Divisor(37289, 25)},
      {"Alt-F5", 33, Divisor(34963, 4)},  // AVT keeps the offset of the mode before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ProgramRun run(4);
    run.feeder.At(3.0, {c.key});
    run.feeder.At(4.0, {"Esc"});
    run.Run();
    ASSERT_EQ(run.feeder.seen.size(), 2u);
    EXPECT_EQ(run.feeder.seen[1].mode, c.mode);
    const std::vector<std::uint32_t> programmed = ProgrammedFrom(3.0);
    ASSERT_FALSE(programmed.empty());
    EXPECT_EQ(programmed[0], c.divisor);
  }
}

// What a mode key leaves for the new mode's receive loop, seen right after HandleGlobalKeys.
TEST(GlobalKeys, ModeKeysSetTheLayoutAndConsumeTheKey) {
  struct Case {
    std::uint8_t code;
    std::uint16_t mode;
    std::uint16_t layout;
  } cases[] = {{59, 1, 1}, {63, 15, 200}, {64, 16, 201}, {65, 27, 202}, {94 + 6, 25, 202}, {108, 33, 202}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    testsupport::TempStationFolder folder;
    spine::PrepareFolder(folder);
    static std::uint8_t code;
    static Observation seen;
    code = c.code;
    KeyFeeder feeder;
    spine::RunWithFeeder(folder, feeder, {}, [] {
      spine::StartGraphics();
      station::ModeNumber = 4;
      station::SetModeParameters(4);
      pc::PushKey(0, code);
      station::HandleGlobalKeys();
      seen = spine::Observe();
    });
    EXPECT_EQ(seen.mode, c.mode);
    EXPECT_EQ(seen.display_layout, c.layout);
    EXPECT_EQ(seen.tile_index, 1);
    EXPECT_EQ(seen.key_character, 0);
    EXPECT_EQ(seen.key_code, 0);
  }
}

// The FAX mode keys set their interlace; F4 keeps the one in force (2 here).
TEST(GlobalKeys, FaxModeKeysSetTheirInterlace) {
  struct Case {
    std::uint8_t code;
    std::uint16_t mode;
    std::uint16_t interlace;
  } cases[] = {{59, 1, 1}, {60, 2, 1}, {61, 3, 1}, {62, 4, 2}, {94, 17, 1}, {95, 18, 1}, {96, 19, 3}, {97, 20, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    testsupport::TempStationFolder folder;
    spine::PrepareFolder(folder);
    static std::uint8_t code;
    static std::uint16_t mode, interlace;
    code = c.code;
    KeyFeeder feeder;
    spine::RunWithFeeder(folder, feeder, {}, [] {
      spine::StartGraphics();
      station::ModeNumber = code == 62 ? 1 : 4;
      station::SetModeParameters(station::ModeNumber);
      station::Interlace = 2;
      pc::PushKey(0, code);
      station::HandleGlobalKeys();
      mode = station::ModeNumber;
      interlace = station::Interlace;
    });
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(interlace, c.interlace);
  }
}

TEST(GlobalKeys, TheCurrentModesKeyDoesNotReprogramTheTimer) {
  ProgramRun run(2);
  run.feeder.At(3.0, {});
  run.feeder.At(4.0, {"F2"});
  run.feeder.At(5.0, {"Esc"});
  run.Run();
  ASSERT_EQ(run.feeder.seen.size(), 3u);
  const Observation& before = run.feeder.seen[1];
  const Observation& after = run.feeder.seen[2];
  EXPECT_EQ(after.mode, 2);
  EXPECT_EQ(after.ticks_per_line, 8);
  EXPECT_EQ(after.lines_per_minute, 360);
  EXPECT_EQ(after.pit_divisor, 24858);
  EXPECT_EQ(after.divisor, before.divisor);  // still the start-up rate
  EXPECT_EQ(after.phase_start, before.phase_start);
}

TEST(GlobalKeys, SstvTilesComeFromTheLastGraphicsScreen) {
  // The mode menu enters graphics on its way out, so MaxX and MaxY are known afterwards.
  ProgramRun run(4);
  run.feeder.At(3.0, {"M"});
  run.feeder.Type(4.0, "\r");
  run.feeder.At(5.0, {"F5"});
  run.feeder.At(6.0, {"F6"});
  run.feeder.At(7.0, {"Esc"});
  run.Run();
  ASSERT_EQ(run.feeder.seen.size(), 5u);
  const Observation& f5 = run.feeder.seen[3];
  EXPECT_EQ(f5.mode, 15);
  EXPECT_EQ(f5.tile_width, 159);
  EXPECT_EQ(f5.tile_height, 149);
  const Observation& f6 = run.feeder.seen[4];
  EXPECT_EQ(f6.mode, 16);
  EXPECT_EQ(f6.display_layout, 201);
  EXPECT_EQ(f6.tile_width, 319);
  EXPECT_EQ(f6.tile_height, 290);
}

TEST(GlobalKeys, TransmitAndPictureKeysLeaveTheModeAndItsRateAlone) {
  for (const char* key : {"F12", "Shift-F10", "Alt-F10", "Alt-F9", "0", "L", "Alt-T"}) {
    SCOPED_TRACE(key);
    ProgramRun run(4);
    run.feeder.At(3.0, {});
    run.feeder.At(4.0, {key});
    run.feeder.At(5.0, {"Esc"});
    run.Run();
    ASSERT_EQ(run.feeder.seen.size(), 3u);
    EXPECT_EQ(run.feeder.seen[2].mode, 4);
    EXPECT_EQ(run.feeder.seen[2].divisor, run.feeder.seen[1].divisor);
    EXPECT_EQ(run.feeder.seen[2].key_code, 0);
    EXPECT_EQ(run.feeder.seen[2].speaker_on_events, 0u);
  }
}

// ---- mode menu ----

TEST(ModeMenu, AnswersSelectModesAndProgramTheirRate) {
  struct Case {
    const char* typed;
    std::uint16_t mode;
    std::uint32_t divisor;
  } cases[] = {
      {"12\r", 28, Divisor(31935, -28)},        {"31\r", 15, Divisor(37289, 15)},     {"\r", 4, Divisor(37289, 4)},
      {"0\r35\r12\r", 28, Divisor(31935, -28)}, {"abc\r9\r", 25, Divisor(37289, 25)}, {"1\r", 1, Divisor(37289, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ProgramRun run(4);
    run.feeder.At(3.0, {"M"});
    run.feeder.Type(4.0, c.typed);
    run.feeder.At(6.0, {"Esc"});
    run.Run();
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.feeder.seen.size(), 3u);
    EXPECT_EQ(run.feeder.seen[2].mode, c.mode);
    // A changed mode programs its rate at once; an unchanged one keeps the rate in force.
    std::uint32_t first = 0;
    for (const pc::Channel0Programming& p : pc::Channel0Log()) {
      if (p.t >= pc::FromSeconds(4.0) && p.t < pc::FromSeconds(6.0)) {
        first = p.divisor;
        break;
      }
    }
    EXPECT_EQ(first != 0 ? first : run.feeder.seen[2].divisor, c.divisor);
  }
}

TEST(ModeMenu, ShowsBothColumnsAndTheCurrentMode) {
  ProgramRun run(4);
  run.feeder.At(3.0, {"M"});
  run.feeder.At(4.0, {});
  run.feeder.Type(5.0, "\r");
  run.feeder.At(6.0, {"Esc"});
  run.Run();
  ASSERT_EQ(run.feeder.seen.size(), 4u);
  const std::vector<std::string> rows = spine::Rows(run.feeder.seen[1].screen);
  EXPECT_EQ(rows[0].substr(35), "SELECT MODE");
  EXPECT_EQ(rows[1], std::string(11, ' ') + "BLACK/WHITE MODE" + std::string(23, ' ') + "COLOR MODE");
  EXPECT_EQ(rows[3].substr(9, 27), "  1: FAX 480 LPM (F1) (CF1)");
  EXPECT_EQ(rows[3].substr(49), " 17: FAX 480 LPM (F1) (CF1)");
  EXPECT_EQ(rows[11].substr(9, 27), " 15: SSTV       8 Sec (F5) ");
  EXPECT_EQ(rows[12].substr(9, 27), " 16: SSTV...   32 Sec (F6) ");
  EXPECT_EQ(rows[16].substr(49), " 30: SSTV DX  269 Sec (CF5)");
  EXPECT_EQ(rows[17].substr(49), " 33: SSTV AVT  94 Sec (AF5)");
  EXPECT_EQ(rows[20].substr(49), " 36:");  // a blank caption
  EXPECT_EQ(rows[21], "");
  EXPECT_EQ(rows[23].substr(29), "Select mode: 4");
  // the cursor waits on the current number
  EXPECT_EQ(run.feeder.seen[1].cursor_x, 43);
  EXPECT_EQ(run.feeder.seen[1].cursor_y, 24);
}

// ---- HandleModeKeys from a receive loop ----

// A receive screen calling HandleModeKeys(1): the mode change is complete there.
TEST(ModeKeys, FromAReceiveLoopReprogramAndClearTheRightHalf) {
  testsupport::TempStationFolder folder;
  spine::PrepareFolder(folder);
  static Observation seen;
  static std::uint16_t left_pixel, right_pixel;
  KeyFeeder feeder;
  spine::RunWithFeeder(folder, feeder, {}, [] {
    spine::StartGraphics();
    station::ModeNumber = 27;
    station::SetModeParameters(27);
    station::Settings.ModeTimingTable[12][7] = -28;
    pc::SetRGBPalette(pc::kFillColorSlot, 31, 31, 31);
    pc::SetFillStyle(pc::SolidFill, 0);
    pc::Bar(0, 0, 639, 479);
    station::PictureX = 100;
    station::PictureY = 50;
    station::LastKey = {0, 66, 1, 0};  // F8
    station::HandleModeKeys(1);
    seen = spine::Observe();
    pc::GetPixel(10, 10);
    left_pixel = pc::LastPixelWord();
    pc::GetPixel(630, 470);
    right_pixel = pc::LastPixelWord();
  });
  EXPECT_EQ(seen.mode, 28);
  EXPECT_EQ(seen.divisor, Divisor(31935, -28));
  EXPECT_EQ(seen.key_character, 219);
  EXPECT_EQ(seen.key_code, 0);
  EXPECT_EQ(seen.picture_x, 0);
  EXPECT_EQ(seen.picture_y, 0);
  EXPECT_EQ(seen.slot_divisor, 1036);
  EXPECT_EQ(left_pixel, 32767);
  EXPECT_EQ(right_pixel, 0);
}

TEST(ModeKeys, AltF9SweepsInAReceiveLoopButNotInTheGlobalHandler) {
  testsupport::TempStationFolder folder;
  spine::PrepareFolder(folder);
  static std::size_t sweep_in_loop, sweep_in_global;
  static std::uint8_t code_after;
  KeyFeeder feeder;
  spine::RunWithFeeder(folder, feeder, {}, [] {
    spine::StartGraphics();
    station::ModeNumber = 4;
    station::LastKey = {0, 112, 1, 1};  // Alt-F9, already read
    station::HandleGlobalKeys();
    sweep_in_global = spine::SpeakerOnEvents();
    station::LastKey = {0, 112, 1, 0};
    station::HandleModeKeys(1);
    code_after = station::LastKey.code;
    sweep_in_loop = spine::SpeakerOnEvents();
  });
  EXPECT_EQ(sweep_in_global, 0u);
  EXPECT_GT(sweep_in_loop, 0u);
  EXPECT_EQ(code_after, 0);
}

// ---- automatic mode detection ----

TEST(DetectMode, ClassifiesTheLinePeriodWithExclusiveBounds) {
  struct Case {
    std::uint16_t count;
    std::uint8_t key;
  } cases[] = {
      {0, 0},     {151, 0},   {152, 63},  {154, 63},  {155, 0},   {294, 0},  {295, 64},
      {299, 64},  {300, 0},   {1026, 0},  {1027, 66}, {1045, 66}, {1046, 0}, {1060, 0},
      {1070, 0},  {1071, 65}, {1075, 65}, {1079, 65}, {1080, 0},  {1706, 0}, {1707, 99},
      {1715, 99}, {1716, 0},  {2520, 0},  {2521, 98}, {2531, 98}, {2532, 0}, {65535, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(station::DetectedModeKey(c.count), c.key) << "count " << c.count;
  }
}

// Sync pulses of 1200 Hz at a mode's line period (between them a picture tone) through the
// interface: four matching rounds in a row leave the mode's key.
TEST(DetectMode, RecognisesTheLinePeriodOfSyncPulses) {
  struct Case {
    const char* name;
    double period_ms;
    std::uint16_t mode;  // the mode detection runs in (captions differ above 16)
    std::uint8_t key;
  } cases[] = {
      {"M1", 447.3, 4, 65},  {"S1", 431.1, 27, 66},      {"WR", 711.9, 27, 99},
      {"DX", 1051.1, 4, 98}, {"B/W 8 s", 63.66, 15, 63}, {"B/W 32 s", 123.58, 16, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempStationFolder folder;
    spine::PrepareFolder(folder);
    spine::WriteSyncPulses(folder / "pulses.wav", c.period_ms, 12.0);
    static std::uint16_t mode;
    static station::KeyRecord key;
    static std::uint8_t detected;
    static std::uint32_t divisor;
    static double seconds;
    mode = c.mode;
    KeyFeeder feeder;
    spine::RunWithFeeder(folder, feeder, {{"audio-in", "wav:" + (folder / "pulses.wav").string()}}, [] {
      spine::StartGraphics();
      station::ModeNumber = mode;
      station::LastKey = {};
      const pc::Time t0 = pc::Now();
      station::DetectMode();
      seconds = pc::ToSeconds(pc::Now() - t0);
      key = station::LastKey;
      detected = station::ModeDetected;
      divisor = pc::Channel0Divisor();
    });
    EXPECT_EQ(detected, 1);
    EXPECT_EQ(key.character, 0);
    EXPECT_EQ(key.code, c.key);
    EXPECT_EQ(divisor, 65535u);
    // four full periods after the first (partial) round, and not many more
    EXPECT_GE(seconds, 4 * c.period_ms / 1000);
    EXPECT_LE(seconds, 7 * c.period_ms / 1000);
  }
}

TEST(DetectMode, AKeyEndsItAndStaysInTheBuffer) {
  testsupport::TempStationFolder folder;
  spine::PrepareFolder(folder);
  static station::KeyRecord key;
  static std::uint8_t detected;
  static int waiting;
  static double seconds;
  KeyFeeder feeder;
  feeder.At(2.0, {"x"});
  spine::RunWithFeeder(folder, feeder, {}, [] {
    spine::StartGraphics();
    station::ModeNumber = 27;
    station::LastKey = {};
    station::DetectMode();
    seconds = pc::ToSeconds(pc::Now());
    key = station::LastKey;
    detected = station::ModeDetected;
    waiting = pc::KeysWaiting();
  });
  EXPECT_EQ(detected, 0);
  EXPECT_EQ(key.code, 0);
  EXPECT_EQ(waiting, 1);
  EXPECT_NEAR(seconds, 2.0, 0.01);
}

// ---- countdown ----

TEST(Countdown, NineteenTicksASecondUntilOverOrAKey) {
  struct Case {
    double key_at;  // 0: no key
    double seconds;
  } cases[] = {{0, 286 * 65535.0 / 1193181}, {3.0, 3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key_at);
    testsupport::TempStationFolder folder;
    spine::PrepareFolder(folder);
    static double started, elapsed;
    static unsigned color_after;
    static int waiting;
    KeyFeeder feeder;
    if (c.key_at > 0) feeder.At(c.key_at, {"x"});
    spine::RunWithFeeder(folder, feeder, {}, [] {
      spine::StartGraphics();
      station::SetTimerDivisor(65535);
      pc::SetColor(5);
      const pc::Time t0 = pc::Now();
      started = pc::ToSeconds(t0);
      station::Countdown(15, 100, 100, 0, 0);
      elapsed = pc::ToSeconds(pc::Now() - t0);
      color_after = pc::GetColor();
      waiting = pc::KeysWaiting();
    });
    const double expected = c.key_at > 0 ? c.key_at - started : c.seconds;
    EXPECT_NEAR(elapsed, expected, 0.06);
    EXPECT_EQ(color_after, 5u);
    EXPECT_EQ(waiting, c.key_at > 0 ? 1 : 0);
  }
}

// ---- the CMOS clock ----

TEST(Rtc, DateTextAndDosClockFromTheCmosRegisters) {
  struct Case {
    const char* start;
    const char* text;
    std::uint16_t year;
    std::uint16_t dos_year_after;  // DOS refuses years before 1980
  } cases[] = {
      {"1997-01-05 09:05:00", "970105  09:05", 1997, 1997},
      {"1999-12-31 23:59:30", "991231  23:59", 1999, 1999},
      {"2003-11-30 00:07:00", "031130  00:07", 1903, 2003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    testsupport::TempStationFolder folder;
    spine::PrepareFolder(folder);
    static std::string text;
    static std::uint16_t year, dos_year;
    static std::uint8_t scratch_raw, scratch_decoded;
    KeyFeeder feeder;
    spine::RunWithFeeder(folder, feeder, {{"start-time", c.start}}, [] {
      station::ReadRtc();
      text = station::RtcDateText;
      year = station::RtcYear;
      scratch_raw = station::LineBuffer[9][0];
      scratch_decoded = station::LineBuffer[9][1];
      station::RestoreDosClock();
      std::uint16_t m, d, dow;
      pc::GetDate(dos_year, m, d, dow);
    });
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(year, c.year);
    EXPECT_EQ(scratch_decoded, year - 1900);
    EXPECT_EQ(scratch_raw, ((year - 1900) / 10) * 16 + (year - 1900) % 10);
    EXPECT_EQ(dos_year, c.dos_year_after);
  }
}

}  // namespace
