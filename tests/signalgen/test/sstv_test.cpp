// SSTV encoders measured from their audio: VIS codes, line periods, sync pulses, scan order and
// pixel frequencies.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/signalgen/signalgen.h"
#include "tests/signalgen/test/analysis.h"

namespace signalgen {
namespace {

Picture Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      p.at(x, y)[0] = r;
      p.at(x, y)[1] = g;
      p.at(x, y)[2] = b;
    }
  return p;
}

std::vector<analysis::Run> SyncRuns(const Signal& s) {
  return analysis::Runs(analysis::Discriminate(s.samples(), s.rate()), s.rate(), 1000, 1350, 0.003);
}
// Sync pulses between black, timed exactly from the zero crossings.
std::vector<analysis::Run> ExactSyncs(const Signal& s) {
  return analysis::ToneRuns(s.samples(), s.rate(), 1200, 1500, 0.003);
}

struct VisCase {
  SstvMode mode;
  int code;
};

TEST(SstvVis, DecodesToTheModesCode) {
  const VisCase cases[] = {{SstvMode::kMartinM1, 44},      {SstvMode::kScottieS1, 60}, {SstvMode::kScottieDX, 76},
                           {SstvMode::kWraaseSC2_180, 55}, {SstvMode::kAvt94, 72},     {SstvMode::kAvt188, 76}};
  for (const VisCase& c : cases) {
    SCOPED_TRACE(Timing(c.mode).name);
    Signal s(11025);
    AppendSstv(s, c.mode, TestPicture(320, 256), {.lines = 1});
    EXPECT_EQ(analysis::DecodeVis(s.samples(), s.rate()), c.code);
    // Still readable in noise (the noise option on a real header).
    EXPECT_EQ(analysis::DecodeVis(Record(s, {.snr_db = 10, .seed = 5}), s.rate()), c.code);
  }
}

TEST(SstvVis, HeaderTimingAndOverrides) {
  Signal s(44100);
  s.Tone(1500, 0.05);
  AppendVis(s, 0x5A);
  // 1200 Hz between 1900 Hz: the break, then the start bit (its end runs into the data bits).
  const auto pulses = analysis::ToneRuns(s.samples(), s.rate(), 1200, 1900, 0.005);
  ASSERT_GE(pulses.size(), 2u);
  EXPECT_NEAR(pulses[0].length(), 0.010, 1e-5);
  EXPECT_NEAR(pulses[1].start - pulses[0].end, 0.300, 1e-5);
  EXPECT_NEAR(s.time(), 0.05 + 0.300 + 0.010 + 0.300 + 10 * 0.030, 1e-12);
  EXPECT_EQ(analysis::DecodeVis(s.samples(), s.rate()), 0x5A);

  Signal none(11025);
  AppendSstv(none, SstvMode::kMartinM1, TestPicture(320, 256), {.vis = false, .lines = 1});
  EXPECT_EQ(analysis::DecodeVis(none.samples(), none.rate()), -1);
  Signal other(11025);
  AppendSstv(other, SstvMode::kScottieS1, TestPicture(320, 256), {.vis_code = 3, .lines = 1});
  EXPECT_EQ(analysis::DecodeVis(other.samples(), other.rate()), 3);
}

struct PeriodCase {
  SstvMode mode;
  double ppm;
  int rate;
  int lines;
};

// The line period from the trailing edges of the line syncs, over several lines, against the
// published period scaled by the clock error: within one sample.
TEST(SstvLines, PeriodMatchesTheModeAndTheClockScale) {
  const PeriodCase cases[] = {{SstvMode::kMartinM1, 0, 11025, 12},   {SstvMode::kMartinM1, 60, 11025, 12},
                              {SstvMode::kMartinM1, -100, 44100, 6}, {SstvMode::kScottieS1, 0, 11025, 12},
                              {SstvMode::kScottieDX, 60, 11025, 5},  {SstvMode::kWraaseSC2_180, 0, 11025, 8},
                              {SstvMode::kBw8, 0, 11025, 40},        {SstvMode::kBw32, -60, 44100, 20}};
  const double published[] = {446.446, 446.446, 446.446, 428.22, 1050.3, 711.0225, 1000.0 / 15, 125.0};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const PeriodCase& c = cases[i];
    SCOPED_TRACE(std::string(Timing(c.mode).name) + " ppm " + std::to_string(c.ppm));
    Signal s(c.rate, 0.5, c.ppm);
    AppendSstv(s, c.mode, TestPicture(320, 256), {.vis = false, .scottie_start_sync = false, .lines = c.lines});
    const auto runs = SyncRuns(s);
    ASSERT_EQ(static_cast<int>(runs.size()), c.lines);
    const double period = (runs.back().end - runs[1].end) / (runs.size() - 2);
    EXPECT_NEAR(period, published[i] / 1000 * (1 + c.ppm * 1e-6), 1.0 / c.rate);
  }
}

struct SyncCase {
  SstvMode mode;
  double first_ms;  // the first sync pulse seen (frame sync, or the Scottie extra sync)
  double line_ms;   // the syncs of the lines
};

TEST(SstvLines, SyncPulseDurations) {
  const SyncCase cases[] = {{SstvMode::kMartinM1, 4.862, 4.862}, {SstvMode::kScottieS1, 9.0, 9.0},
                            {SstvMode::kScottieDX, 9.0, 9.0},    {SstvMode::kWraaseSC2_180, 5.5225, 5.5225},
                            {SstvMode::kBw8, 30.0, 5.0},         {SstvMode::kBw32, 30.0, 5.0}};
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(Timing(c.mode).name);
    Signal s(44100);
    s.Tone(1500, 0.01);
    AppendSstv(s, c.mode, Solid(320, 256, 0, 0, 0), {.vis = false, .lines = 4});
    const auto runs = ExactSyncs(s);
    ASSERT_GE(runs.size(), 4u);
    EXPECT_NEAR(runs[0].length() * 1000, c.first_ms, 0.01);
    for (size_t k = 1; k < runs.size(); ++k) EXPECT_NEAR(runs[k].length() * 1000, c.line_ms, 0.01);
  }
}

TEST(SstvLines, ScottieExtraFirstSyncIsASwitch) {
  for (bool extra : {true, false}) {
    SCOPED_TRACE(extra);
    Signal s(44100);
    s.Tone(1500, 0.01);
    AppendSstv(s, SstvMode::kScottieS1, Solid(320, 256, 0, 0, 0),
               {.vis = false, .scottie_start_sync = extra, .lines = 3});
    const auto runs = ExactSyncs(s);
    ASSERT_EQ(runs.size(), extra ? 4u : 3u);
    // The line syncs sit between the blue and the red scan: 1.5 + 138.24 + 1.5 + 138.24 ms
    // after the line start; the extra sync comes before the first line.
    const double first_line_start = extra ? runs[0].end : 0.01;
    EXPECT_NEAR(runs[extra ? 1 : 0].start - first_line_start, 0.27948, 1e-5);
  }
}

struct ScanCase {
  SstvMode mode;
  double scan_start_ms[3];  // line 0 without VIS or extra sync: scans in the order sent
  const char* order;        // colour of each scan
};

// A solid picture of red 255, green 0, blue 128: each scan's frequency tells which colour it
// carries and how levels map to frequency (0 -> 1500 Hz, 128 -> 1901.6 Hz, 255 -> 2300 Hz).
TEST(SstvLines, ScanOrderAndPixelFrequencies) {
  const ScanCase cases[] = {
      {SstvMode::kMartinM1, {5.434, 5.434 + 147.004, 5.434 + 2 * 147.004}, "gbr"},
      {SstvMode::kScottieS1, {1.5, 1.5 + 139.74, 1.5 + 2 * 139.74 + 10.5}, "gbr"},
      {SstvMode::kScottieDX, {1.5, 1.5 + 347.1, 1.5 + 2 * 347.1 + 10.5}, "gbr"},
      {SstvMode::kWraaseSC2_180, {6.0225, 6.0225 + 235, 6.0225 + 470}, "rgb"},
      {SstvMode::kAvt94, {0, 156.25, 312.5}, "rgb"},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(Timing(c.mode).name);
    Signal s(11025);
    AppendSstv(s, c.mode, Solid(320, 256, 255, 0, 128),
               {.vis = false, .scottie_start_sync = false, .lines = 1, .avt_pulses = 0, .avt_start_lines = 0});
    const double scan = Timing(c.mode).scan_ms / 1000;
    for (int k = 0; k < 3; ++k) {
      const double t0 = c.scan_start_ms[k] / 1000 + 0.05 * scan, t1 = c.scan_start_ms[k] / 1000 + 0.95 * scan;
      const double expect = c.order[k] == 'r' ? 2300 : c.order[k] == 'g' ? 1500 : 1500 + 800 * 128 / 255.0;
      EXPECT_NEAR(analysis::MeanHz(s.samples(), s.rate(), t0, t1), expect, 1.0) << "scan " << k;
    }
  }
}

TEST(SstvLines, BlackAndWhiteSendsLuminance) {
  Signal s(11025);
  AppendSstv(s, SstvMode::kBw8, Solid(160, 120, 128, 128, 128), {.lines = 2});
  // Second line: 5 ms sync, then the grey scan.
  const double line = 1.0 / 15, t = 0.030 + (line - 0.005) + 0.005;
  EXPECT_NEAR(analysis::MeanHz(s.samples(), s.rate(), t + 0.005, t + line - 0.010), 1500 + 800 * 128 / 255.0, 1.5);
}

// AVT: the pulses before the picture, then lines without any sync; the line period shows in a
// white band at the start of each scan.
TEST(SstvAvt, LeadPulsesAndLinesWithoutSync) {
  Picture p = Solid(320, 200, 0, 0, 0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 16; ++x) std::fill_n(p.at(x, y), 3, 255);
  for (int pulses : {1, 3}) {
    SCOPED_TRACE(pulses);
    Signal s(44100, 0.5, 60);
    AppendSstv(s, SstvMode::kAvt94, p, {.lines = 6, .avt_pulses = pulses});
    const auto syncs = analysis::ToneRuns(s.samples(), s.rate(), 1200, 1500, 0.02);
    // The VIS start and stop bits, then the lead pulses; nothing during the picture.
    ASSERT_EQ(syncs.size(), static_cast<size_t>(2 + pulses));
    const auto white = analysis::ToneRuns(s.samples(), s.rate(), 2300, 1500, 0.004);
    ASSERT_EQ(white.size(), 18u);
    const double scale = 1 + 60e-6;
    EXPECT_NEAR(white[0].start - syncs.back().end, 3 * 0.46875 * scale, 2e-5);  // three lines of wait
    EXPECT_NEAR(syncs.back().length(), 0.030 * scale, 2e-5);
    EXPECT_NEAR((white[15].start - white[0].start) / 5, 0.46875 * scale, 1e-5);
    EXPECT_NEAR(white[1].start - white[0].start, 0.15625 * scale, 2e-5);
  }
}

TEST(SstvRecording, TwoPicturesInOneRecording) {
  Signal s(11025);
  AppendSstv(s, SstvMode::kMartinM1, TestPicture(320, 256), {.lines = 2});
  s.Silence(0.5);
  Signal second(11025);
  AppendSstv(second, SstvMode::kScottieS1, TestPicture(320, 256), {.lines = 2});
  s.Append(second);
  double first_at = 0, second_at = 0;
  EXPECT_EQ(analysis::DecodeVis(s.samples(), s.rate(), 0, &first_at), 44);
  EXPECT_EQ(analysis::DecodeVis(s.samples(), s.rate(), first_at + 0.1, &second_at), 60);
  EXPECT_GT(second_at, 0.3 + 0.61 + 2 * 0.446 + 0.5);
}

}  // namespace
}  // namespace signalgen
