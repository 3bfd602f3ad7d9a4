// The colour SSTV screen of modes 25 (M1A) and 26 (S1A): lines start on the interface's sync,
// pictures of the generator come out as sent, the screen without a sync, long pulses, the wrap
// to the top, the line-offset keys and the mode detection.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/graph.h"
#include "pc/video.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/main/startup.h"
#include "station/pictures/chooserstate.h"
#include "station/receive/avt.h"
#include "station/receive/sstvsynced.h"
#include "station/screen/sstvline.h"
#include "tests/station/rxother2/rx2_support.h"
#include "tests/station/spine/spine_support.h"
#include "tests/support/receive_run.h"

namespace {

using rx2::Hue;
using signalgen::SstvMode;

constexpr std::uint8_t kEscKey = 27;

// Lead-in of a level between the picture's tones, then the picture without a VIS header.
signalgen::Signal SstvRecording(SstvMode mode, int lines, double time_scale_ppm = 0) {
  signalgen::Signal s(11025, 0.5, time_scale_ppm);
  s.Tone(1900, 0.5);
  signalgen::SstvOptions o;
  o.vis = false;
  o.lines = lines;
  const auto& t = signalgen::Timing(mode);
  signalgen::AppendSstv(s, mode, rx2::BarPicture(t.width, t.lines), o);
  s.Tone(1900, 0.5);
  return s;
}

// 1200 Hz pulses of pulse_ms every period_ms over seconds, 1900 Hz between them.
signalgen::Signal PulseTrain(double pulse_ms, double period_ms, double seconds) {
  signalgen::Signal s(11025);
  while (s.time() < seconds) {
    s.Tone(1200, pulse_ms / 1000);
    s.Tone(1900, (period_ms - pulse_ms) / 1000);
  }
  return s;
}

struct SyncedCase {
  const char* name;
  std::uint16_t mode;
  SstvMode signal;
  int sync_pulses_per_picture_extra;  // Scottie sends one sync before its first line
};
const SyncedCase kSyncedCases[] = {
    {"M1A", 25, SstvMode::kMartinM1, 0},
    {"S1A", 26, SstvMode::kScottieS1, 1},
};

// Each sync pulse of the signal starts one row, and the rows show the bars in the order sent,
// the components taken in the mode's order from the three segments of the line before.
TEST(SyncedColourSstv, EverySyncStartsARowAndTheBarsComeOutInOrder) {
  constexpr int kLines = 24;
  for (const SyncedCase& c : kSyncedCases) {
    SCOPED_TRACE(c.name);
    testsupport::TempStationFolder folder;
    const signalgen::Signal s = SstvRecording(c.signal, kLines);
    const auto wav = rx2::WriteRecording(folder, s);
    rx2::Probe probe;
    probe.At(s.time() - 0.2);
    probe.At(s.time(), {"Esc"});
    const rx2::ScreenRun run = rx2::RunScreen(folder, c.mode, station::ReceiveSstvSynced, wav, probe);
    ASSERT_EQ(probe.seen.size(), 2u);
    const rx2::State& end = probe.seen[0];
    EXPECT_EQ(end.picture_y, kLines + c.sync_pulses_per_picture_extra);
    for (int row : {4, 12, kLines - 2}) {
      SCOPED_TRACE(row);
      std::vector<Hue> runs = rx2::HueRuns(end.frame, row, 0, 320);
      EXPECT_EQ(runs, rx2::kBarOrder);
    }
    // Nothing right of the picture's 320 columns, nothing below its rows.
    EXPECT_EQ(rx2::FirstColumnOf(end.frame, 6, 320, 399, Hue::kRed), -1);
    for (int x = 0; x < 320; x += 7) EXPECT_EQ(end.frame.rgb[static_cast<std::size_t>(kLines + 8) * 640 + x], 0u);
    EXPECT_EQ(run.key_character, kEscKey);
    EXPECT_EQ(run.key_already_read, 1);
    EXPECT_FALSE(run.final_state.graphics);
  }
}

// The station program run in one process again and again, as tests and benchmarks run it: a run
// of S1 after a run of M1 draws what the first run of S1 drew (each run begins from the start
// state, whatever the run before left behind).
rx2::Probe* g_program_probe = nullptr;
void ProbedProgram() {
  pc::AddEventSource(g_program_probe);
  station::MainProgram();
}

TEST(StationProgram, ARunAfterAnotherModesRunDrawsAsTheFirst) {
  const auto receive = [](const SyncedCase& c) {
    testsupport::TempStationFolder folder;
    spine::PrepareFolder(folder);
    testsupport::ReceiverSetup(static_cast<std::uint8_t>(c.mode)).WriteTo(folder);
    signalgen::Signal s(11025);
    s.Tone(1900, 3.0);  // the start-up's title screen
    s.Append(SstvRecording(c.signal, 24));
    const auto wav = rx2::WriteRecording(folder, s);
    rx2::Probe probe;
    probe.At(s.time() - 0.2);
    probe.At(s.time(), {"Esc"});
    probe.At(s.time() + 0.5, {"Esc"});
    g_program_probe = &probe;
    spine::KeyFeeder feeder;
    spine::RunWithFeeder(folder, feeder, {{"audio-in", "wav:" + wav.string()}, {"max-seconds", "60"}}, ProbedProgram);
    return probe.seen.empty() ? rx2::State{} : probe.seen[0];
  };
  // The free-running M1 and S1 screens: the M1 run leaves its own values behind.
  const SyncedCase m1{"M1", 27, SstvMode::kMartinM1, 0}, s1{"S1", 28, SstvMode::kScottieS1, 0};
  const rx2::State alone = receive(s1);
  receive(m1);
  const rx2::State after = receive(s1);
  ASSERT_FALSE(alone.frame.rgb.empty());
  EXPECT_GT(alone.picture_y, 10);
  EXPECT_EQ(after.picture_y, alone.picture_y);
  EXPECT_TRUE(after.frame.rgb == alone.frame.rgb);
}

// A sender whose clock runs 0.5 % slow: the rows still start on its sync pulses, so the bar
// edges stay in the same column from the top of the picture to the bottom.
TEST(SyncedColourSstv, ASlowSendersPictureStaysStraight) {
  for (const SyncedCase& c : kSyncedCases) {
    SCOPED_TRACE(c.name);
    testsupport::TempStationFolder folder;
    const signalgen::Signal s = SstvRecording(c.signal, 40, 5000);
    const auto wav = rx2::WriteRecording(folder, s);
    rx2::Probe probe;
    probe.At(s.time() - 0.2, {"Esc"});
    rx2::RunScreen(folder, c.mode, station::ReceiveSstvSynced, wav, probe);
    ASSERT_EQ(probe.seen.size(), 1u);
    const pc::Frame& f = probe.seen[0].frame;
    for (Hue h : {Hue::kGreen, Hue::kWhite, Hue::kCyan}) {
      const int top = rx2::FirstColumnOf(f, 4, 0, 320, h);
      const int bottom = rx2::FirstColumnOf(f, 38, 0, 320, h);
      ASSERT_GT(top, 0);
      EXPECT_NEAR(bottom, top, 1);
    }
  }
}

// Without a sync signal no row starts: the picture area stays black, the column stops at the
// last LineBuffer cell, and keys are still answered ("C" clears, Esc leaves).
TEST(SyncedColourSstv, WithoutSyncNothingIsDrawnAndKeysStillWork) {
  for (const SyncedCase& c : kSyncedCases) {
    SCOPED_TRACE(c.name);
    testsupport::TempStationFolder folder;
    signalgen::Signal s(11025);
    s.Tone(1900, 2.0);
    s.Tone(2200, 2.0);
    const auto wav = rx2::WriteRecording(folder, s);
    rx2::Probe probe;
    probe.At(0.5, {"c"});
    probe.At(3.8);
    probe.At(3.9, {"Esc"});
    const rx2::ScreenRun run = rx2::RunScreen(folder, c.mode, station::ReceiveSstvSynced, wav, probe);
    ASSERT_EQ(probe.seen.size(), 3u);
    const rx2::State& late = probe.seen[1];
    EXPECT_EQ(late.picture_x, 4096);
    EXPECT_EQ(late.picture_y, 0);
    int lit = 0;
    for (int y = 0; y <= 464; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (late.frame.rgb[static_cast<std::size_t>(y) * 640 + x] != 0) {
          if (lit == 0) ADD_FAILURE() << "lit at " << x << "," << y;
          ++lit;
        }
      }
    }
    EXPECT_EQ(lit, 0);
    // the panel is up
    EXPECT_NE(rx2::FirstColumnOf(late.frame, 60, 400, 639, Hue::kGreen, 1), -1);
    EXPECT_EQ(run.key_character, kEscKey);
    EXPECT_EQ(run.key_already_read, 1);
  }
}

// Row count from pulse trains in M1A: a short pulse starts one row; a pulse longer than 99
// slots (0.457 ms each) starts another row every 100 slots while it lasts; past row 464 the
// picture starts again at row 0.
TEST(SyncedColourSstv, LongPulsesAndTheWrapToTheTop) {
  struct Case {
    const char* name;
    double pulse_ms, period_ms, seconds;
    int pulses;
    std::uint16_t rows;
  } cases[] = {
      // 10 pulses of 150 ms: line starts at 0, 45.7, 91.4 and 137.1 ms of each
      {"long pulses", 150, 400, 4.0, 10, 40},
      // 600 short pulses: 465 rows, then 135 from the top again
      {"past the last row", 5, 20, 12.0, 600, 135},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempStationFolder folder;
    const signalgen::Signal s = PulseTrain(c.pulse_ms, c.period_ms, c.seconds);
    const auto wav = rx2::WriteRecording(folder, s);
    rx2::Probe probe;
    probe.At(c.pulses * c.period_ms / 1000 - (c.period_ms - c.pulse_ms) / 2000);
    probe.At(c.seconds - 0.01, {"Esc"});
    rx2::RunScreen(folder, 25, station::ReceiveSstvSynced, wav, probe);
    ASSERT_EQ(probe.seen.size(), 2u);
    EXPECT_EQ(probe.seen[0].picture_y, c.rows);
  }
}

// "A" runs the mode detection: sync pulses at the M1 line period leave F7 (mode 27) as the key
// and the screen is left for the global key handler to switch the mode.
TEST(SyncedColourSstv, AutomodeDetectLeavesTheDetectedModesKey) {
  testsupport::TempStationFolder folder;
  spine::WriteSyncPulses(folder / "pulses.wav", 447.3, 12.0);
  rx2::Probe probe;
  probe.At(0.5, {"a"});
  const rx2::ScreenRun run = rx2::RunScreen(folder, 25, station::ReceiveSstvSynced, folder / "pulses.wav", probe);
  EXPECT_EQ(run.key_character, 0);
  EXPECT_EQ(run.key_code, 65);
  EXPECT_EQ(run.key_already_read, 1);
  EXPECT_FALSE(run.final_state.graphics);
  EXPECT_LT(run.returned_at, 0.5 + 8 * 0.4473);
}

// With ForcedLineEnd (set by the black-and-white SSTV screen) every slot starts a row: in M1A
// the row advances by one per slot, round the 465 rows of the picture. The timer runs at divisor
// 65535, whose half period of 32767.5 clocks holds 61 slots of 1090 counts (60 whole, 1 partial).
TEST(SyncedColourSstv, ForcedLineEndStartsARowInEverySlot) {
  testsupport::TempStationFolder folder;
  const auto wav = rx2::WriteTone(folder, 1900, 1.0);
  rx2::Probe probe;
  probe.At(0.5);
  probe.At(0.6);
  probe.At(0.7, {"Esc"});
  rx2::RunScreen(
      folder, 25,
      [] {
        station::ForcedLineEnd = 1;
        station::ReceiveSstvSynced();
      },
      wav, probe);
  ASSERT_EQ(probe.seen.size(), 3u);
  const double slots = 0.1 * 1193181 / 32767.5 * 61;
  for (int i : {0, 1}) {
    EXPECT_EQ(probe.seen[i].picture_x, 1);
    const int advanced = (probe.seen[i + 1].picture_y - probe.seen[i].picture_y + 465) % 465;
    EXPECT_NEAR(advanced, std::fmod(slots, 465.0), 3);
  }
}

// A key waiting on entry: the synced screen (M1A) and the AVT screen (AVT 188) return at once,
// without graphics and with the key left.
TEST(SyncedAndAvtScreens, AKeyWaitingOnEntryReturnsAtOnce) {
  struct Case {
    std::uint16_t mode;
    void (*receive)();
  };
  for (const Case c : {Case{25, station::ReceiveSstvSynced}, Case{34, station::ReceiveAvt}}) {
    SCOPED_TRACE(c.mode);
    testsupport::TempStationFolder folder;
    rx2::Probe probe;
    const rx2::ScreenRun run = rx2::RunScreen(folder, c.mode, c.receive, {}, probe, [] {
      pc::CloseGraph();
      pc::PushKey('x', 0x2D);
    });
    EXPECT_FALSE(run.final_state.graphics);
    EXPECT_EQ(run.key_already_read, 0);
    EXPECT_LT(run.returned_at, 0.1);
  }
}

// Entering either screen clears the FAX transmitters' done flag, as the free-running screen does,
// so that a composition rendered afterwards can be sent again.
TEST(SyncedAndAvtScreens, EntryClearsTransmitDone) {
  struct Case {
    std::uint16_t mode;
    void (*receive)();
  };
  for (const Case c : {Case{25, station::ReceiveSstvSynced}, Case{33, station::ReceiveAvt}}) {
    SCOPED_TRACE(c.mode);
    testsupport::TempStationFolder folder;
    rx2::Probe probe;
    probe.At(0.5, {"Esc"});
    rx2::RunScreen(folder, c.mode, c.receive, {}, probe, [] { station::TransmitDone = 1; });
    EXPECT_EQ(station::TransmitDone, 0);
  }
}

// Alt-1 .. Alt-5 on LineStartOffset and LineCorrection, and the line that shows both.
TEST(AdjustLineOffsets, StepsTheOffsetsAndShowsThem) {
  struct Case {
    std::uint8_t character, code;
    std::int16_t start, correction;
    std::uint8_t character_after;
  } cases[] = {
      {0, 120, 2, 5, 'S'}, {0, 121, 4, 5, 'S'}, {0, 122, 3, 4, 'S'},
      {0, 123, 3, 6, 'S'}, {0, 124, 3, 5, 'S'}, {'x', 120, 3, 5, 'x'},  // only extended keys act
  };
  static std::vector<Case> table(std::begin(cases), std::end(cases));
  static std::vector<std::string> problems;
  problems.clear();
  testsupport::TempStationFolder folder;
  rx2::Probe probe;
  rx2::RunScreen(
      folder, 25,
      [] {
        for (const Case& c : table) {
          station::LineStartOffset = 3;
          station::LineCorrection = 5;
          station::LastKey = {};
          station::LastKey.character = c.character;
          station::LastKey.code = c.code;
          station::AdjustLineOffsets();
          const std::string id = std::to_string(c.code) + "/" + std::to_string(c.character);
          if (station::LineStartOffset != c.start || station::LineCorrection != c.correction) {
            problems.push_back(id + ": values " + std::to_string(station::LineStartOffset) + " " +
                               std::to_string(station::LineCorrection));
          }
          if (station::LastKey.character != c.character_after) problems.push_back(id + ": character");
        }
      },
      {}, probe);
  for (const std::string& p : problems) ADD_FAILURE() << p;
}

// Alt-1 four times in M1A: LineStartOffset goes from -7 to -11 and the line at (404, 471)
// reads "1:-11  2:  0"; the next entry of the screen sets -7 again.
TEST(AdjustLineOffsets, FourTimesAlt1InM1A) {
  testsupport::TempStationFolder folder;
  const auto wav = rx2::WriteTone(folder, 1900, 3.0);
  rx2::Probe probe;
  probe.At(0.5, {"Alt-1"});
  probe.At(0.7, {"Alt-1"});
  probe.At(0.9, {"Alt-1"});
  probe.At(1.1, {"Alt-1"});
  probe.At(1.5, {"Esc"});
  probe.At(2.0, {"Esc"});
  static pc::Frame expected;
  rx2::RunScreen(
      folder, 25,
      [] {
        station::ReceiveSstvSynced();
        station::LastKey = {};
        station::ReceiveSstvSynced();
        // the reference text, drawn where and as the screen should have drawn it
        station::GraphicsOn(station::GraphDriver, station::GraphMode);
        pc::SetRGBPalette(pc::kDrawColorSlot, 31, 31, 31);
        pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
        pc::OutTextXY(404, 471, "1:-11  2:  0");
        expected = pc::CaptureFrame();
      },
      wav, probe);
  ASSERT_EQ(probe.seen.size(), 6u);
  const rx2::State& before_esc = probe.seen[4];
  EXPECT_EQ(before_esc.line_start_offset, -11);
  EXPECT_EQ(before_esc.line_correction, 0);
  int differing = 0;
  for (int y = 470; y <= 479; ++y) {
    for (int x = 400; x < 640; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * 640 + x;
      differing += before_esc.frame.rgb[i] != expected.rgb[i] ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(probe.seen[5].line_start_offset, -7);
}

}  // namespace
