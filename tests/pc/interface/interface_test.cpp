#include "pc/interface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "pc/audio.h"
#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "station/core/timing.h"

namespace pc {
namespace {

constexpr int kRate = 44100;

// The characteristic the converter should follow: 0 at 1550 Hz to 31 at 2300 Hz, truncated.
int IdealLevel(double f) { return std::clamp(static_cast<int>(std::floor(31.0 * (f - 1550.0) / 750.0)), 0, 31); }

// Feeds a tone whose frequency follows freq(t) (seconds) sample by sample, calling look(t) after
// each sample.
template <typename Freq, typename Look>
void Drive(Demodulator& d, double seconds, Freq freq, Look look, double amplitude = 0.5, int rate = kRate) {
  double phase = 0.0;
  const long n = static_cast<long>(seconds * rate);
  for (long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    const float s = static_cast<float>(amplitude * std::sin(phase));
    phase += 2.0 * std::numbers::pi * freq(t) / rate;
    d.Push(&s, 1);
    look(t);
  }
}

TEST(Demodulator, SlowSweepFollowsTheCharacteristicWithinOneLevel) {
  Demodulator d;
  d.Configure(kRate, {});
  const double delay = d.DelaySeconds();
  auto sweep = [](double t) { return 1000.0 + 500.0 * t; };  // 1000 .. 2600 Hz in 3.2 s
  int worst = 0;
  long checked = 0;
  Drive(d, 3.2, sweep, [&](double t) {
    if (t < 0.01) return;
    worst = std::max(worst, std::abs(d.Level() - IdealLevel(sweep(t - delay))));
    ++checked;
  });
  EXPECT_LE(worst, 1);
  EXPECT_GT(checked, 100000);
}

TEST(Demodulator, SteadyTonesGiveExactLevels) {
  struct Case {
    double hz;
    int level;
  } cases[] = {{1100, 0}, {1500, 0}, {1562, 0}, {1600, 2}, {1900, 14}, {2190, 26}, {2250, 28}, {2320, 31}, {2600, 31}};
  for (const Case& c : cases) {
    Demodulator d;
    d.Configure(kRate, {});
    int lo = 99, hi = -1;
    Drive(
        d, 0.05, [&](double) { return c.hz; },
        [&](double t) {
          if (t > 0.01) {
            lo = std::min(lo, d.Level());
            hi = std::max(hi, d.Level());
          }
        });
    EXPECT_EQ(lo, c.level) << c.hz;
    EXPECT_EQ(hi, c.level) << c.hz;
  }
}

// A hum or a whistle outside the picture band, 21 dB below the picture tone, leaves the converter
// within a level of the tone's, and does not bring on the sync line.
TEST(Demodulator, ToneOutsideThePictureBandLeavesTheLevel) {
  for (double other : {250.0, 400.0, 3500.0, 4000.0}) {
    for (double hz : {1600.0, 1900.0, 2250.0}) {
      Demodulator d;
      d.Configure(kRate, {});
      int lo = 99, hi = -1;
      bool sync = false;
      double phase = 0.0, other_phase = 0.0;
      for (long i = 0; i < kRate / 10; ++i) {
        const float s = static_cast<float>(0.45 * std::sin(phase) + 0.04 * std::sin(other_phase));
        phase += 2.0 * std::numbers::pi * hz / kRate;
        other_phase += 2.0 * std::numbers::pi * other / kRate;
        d.Push(&s, 1);
        if (i < kRate / 100) continue;
        lo = std::min(lo, d.Level());
        hi = std::max(hi, d.Level());
        sync = sync || d.Sync();
      }
      EXPECT_GE(lo, IdealLevel(hz) - 1) << hz << " Hz with " << other << " Hz";
      EXPECT_LE(hi, IdealLevel(hz) + 1) << hz << " Hz with " << other << " Hz";
      EXPECT_FALSE(sync) << hz << " Hz with " << other << " Hz";
    }
  }
}

// The level's band is wide enough for the picture's detail: a white pulse one M1 pixel long
// (0.46 ms) on black rises most of the way to white, two pixels reach it.
TEST(Demodulator, APixelWidePulseReachesItsLevel) {
  struct Case {
    double ms;
    int least_peak;
  } cases[] = {{0.46, 23}, {0.92, 31}};
  for (const Case& c : cases) {
    Demodulator d;
    d.Configure(kRate, {});
    int peak = 0;
    Drive(
        d, 0.05, [&](double t) { return t >= 0.02 && t < 0.02 + c.ms / 1000 ? 2300.0 : 1500.0; },
        [&](double t) {
          if (t > 0.01) peak = std::max(peak, d.Level());
        });
    EXPECT_GE(peak, c.least_peak) << c.ms << " ms";
  }
}

// Between two input samples the value follows the instant of the reading: on a rising sweep it
// grows with the fraction of the input period, by the sweep's rise over one period in all, so
// conversions taken at instants off the input's grid do not jitter with it.
TEST(Demodulator, ValueBetweenSamplesFollowsTheInstant) {
  for (int rate : {11025, 44100}) {
    Demodulator d;
    d.Configure(rate, {});
    constexpr double kRise = 10000.0;  // Hz per second: 1500 .. 2300 Hz in 80 ms
    double worst = 0;
    int checked = 0;
    Drive(
        d, 0.08, [](double t) { return 1500.0 + kRise * t; },
        [&](double t) {
          if (t < 0.02) return;
          double last = d.ValueAt(0.0);
          for (double f : {0.25, 0.5, 0.75, 1.0}) {
            const double v = d.ValueAt(f);
            const double step = v - last;
            worst = std::max(worst, std::abs(step - 0.25 * kRise / rate));
            last = v;
          }
          ++checked;
        },
        0.5, rate);
    EXPECT_GT(checked, 100) << rate;
    EXPECT_LT(worst, 0.1 * kRise / rate) << rate;  // within a tenth of the rise over one period
  }
}

// The frequencies where the sync line goes active and quiet again on a slow rising sweep.
struct Band {
  double start = 0, stop = 0;
};
Band SweepSyncBand(const DemodSettings& s, int rate = kRate) {
  Demodulator d;
  d.Configure(rate, s);
  Band band;
  const double delay = d.DelaySeconds();
  auto sweep = [](double t) { return 900.0 + 400.0 * t; };  // 900 .. 1700 Hz
  Drive(
      d, 2.0, sweep,
      [&](double t) {
        if (d.Sync()) {
          if (band.start == 0) band.start = sweep(t - delay);
          band.stop = sweep(t - delay);
        }
      },
      0.5, rate);
  return band;
}

TEST(Demodulator, SyncBandEdgesFollowTheSettings) {
  struct Case {
    double centre, width;
  } cases[] = {{1200, 180}, {1200, 240}, {1150, 120}};
  for (const Case& c : cases) {
    DemodSettings s;
    s.sync_hz = c.centre;
    s.sync_width_hz = c.width;
    const Band b = SweepSyncBand(s);
    EXPECT_NEAR(b.start, c.centre - c.width / 2, 6) << c.centre << "/" << c.width;
    EXPECT_NEAR(b.stop, c.centre + c.width / 2, 6) << c.centre << "/" << c.width;
  }
}

// A sync pulse is reported after a steady reaction time, as by a tone decoder, and each pulse of a
// train once, also in noise of the whole band: lines of the shortest sync (4.862 ms) between
// picture tones that sweep the picture band, at 11025 Hz as recordings come.
TEST(Demodulator, SyncPulsesAreFoundOnceEachWithASteadyDelayInNoise) {
  constexpr int kLines = 40;
  constexpr double kLine = 0.446, kSync = 4.862e-3;
  for (double snr : {0.0, 10.0, 5.0}) {
    constexpr int rate = 11025;
    Demodulator d;
    d.Configure(rate, {});
    std::mt19937 gen(3);
    // The tone's power is 0.125; the noise's is snr dB below it.
    std::normal_distribution<double> noise(0.0, snr > 0 ? std::sqrt(0.125 / std::pow(10.0, snr / 10)) : 0.0);
    std::vector<double> onsets;
    double last_off = -1, longest_off = 0;
    bool was = false;
    double phase = 0;
    const long n = static_cast<long>(kLines * kLine * rate);
    for (long i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / rate;
      const double in_line = std::fmod(t, kLine) - 0.1;
      const double hz = in_line >= 0 && in_line < kSync ? 1200.0 : 1500.0 + 800.0 * (0.5 + 0.5 * std::sin(40 * t));
      const float s = static_cast<float>(0.5 * std::sin(phase) + (snr > 0 ? noise(gen) : 0.0));
      phase += 2.0 * std::numbers::pi * hz / rate;
      d.Push(&s, 1);
      if (d.Sync() && !was) onsets.push_back(in_line);
      if (!d.Sync() && was) last_off = in_line - kSync;
      longest_off = std::max(longest_off, last_off);
      was = d.Sync();
    }
    ASSERT_EQ(onsets.size(), static_cast<std::size_t>(kLines)) << "snr " << snr;
    double mean = 0, var = 0;
    for (double o : onsets) mean += o / kLines;
    for (double o : onsets) var += (o - mean) * (o - mean) / kLines;
    std::printf("snr %.0f dB: sync on after %.2f ms (sd %.3f ms), off at most %.2f ms after the pulse\n", snr,
                mean * 1e3, std::sqrt(var) * 1e3, longest_off * 1e3);
    EXPECT_GT(mean, 3.5e-3) << "snr " << snr;
    EXPECT_LT(mean, 5.0e-3) << "snr " << snr;
    EXPECT_LT(std::sqrt(var), 0.4e-3) << "snr " << snr;  // within a slot of the fastest mode
    EXPECT_LT(longest_off, 3.5e-3) << "snr " << snr;
  }
}

// Deep in noise (-5 dB over the whole band at 11025 Hz, where the tone decoder alone misses many
// of the pulses and hears a stray one now and then) the syncs of each standard line period are
// found once each once a train has run for a while, within the pulse, and nothing is reported
// between them.
TEST(Demodulator, SyncTrainsAreFoundDeepInNoise) {
  struct Case {
    const char* mode;
    double line, sync;
  } cases[] = {
      {"M1", 0.446446, 4.862e-3}, {"S1", 0.42822, 9e-3}, {"SC2-180", 0.7110225, 5.5225e-3}, {"DX", 1.0503, 9e-3}};
  constexpr int rate = 11025, kLines = 60, kSettle = 30;
  constexpr double kLead = 0.1;
  for (const Case& c : cases) {
    Demodulator d;
    d.Configure(rate, {});
    std::mt19937 gen(4);
    std::normal_distribution<double> noise(0.0, std::sqrt(0.125 / std::pow(10.0, -5.0 / 10)));
    int found = 0, between = 0;
    double phase = 0, sum = 0, sum2 = 0;
    int last = -1;
    bool was = false;
    const long n = static_cast<long>(kLines * c.line * rate);
    for (long i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / rate;
      const int line = static_cast<int>(t / c.line);
      const double in_line = std::fmod(t, c.line) - kLead;
      const double hz = in_line >= 0 && in_line < c.sync ? 1200.0 : 1500.0 + 800.0 * (0.5 + 0.5 * std::sin(40 * t));
      const float s = static_cast<float>(0.5 * std::sin(phase) + noise(gen));
      phase += 2.0 * std::numbers::pi * hz / rate;
      d.Push(&s, 1);
      if (d.Sync() && !was && line >= kSettle) {
        if (in_line >= 0 && in_line < c.sync + 4e-3 && line != last) {
          ++found;
          sum += in_line;
          sum2 += in_line * in_line;
          last = line;
        } else {
          ++between;
        }
      }
      was = d.Sync();
    }
    const double mean = found > 0 ? sum / found : 0, sd = found > 0 ? std::sqrt(sum2 / found - mean * mean) : 0;
    std::printf("%s at -5 dB: %d of %d syncs, on after %.2f ms (sd %.3f ms)\n", c.mode, found, kLines - kSettle,
                mean * 1e3, sd * 1e3);
    EXPECT_EQ(found, kLines - kSettle) << c.mode;
    EXPECT_EQ(between, 0) << c.mode;
    EXPECT_LT(sd, 1e-3) << c.mode;
  }
}

// Steady picture tones in white noise of the whole band at 11025 Hz, as recordings come: the
// converter's level read once every 0.45 ms (a slot of the fast modes) after the first 50 ms.
struct NoisyLevels {
  double rms = 0;   // error against the tone's own level
  double wild = 0;  // share of readings more than 8 levels off (clicks)
};
NoisyLevels LevelsInNoise(double hz, double snr_db, unsigned seed) {
  constexpr int rate = 11025;
  Demodulator d;
  DemodSettings s;
  s.low_hz = 1500;
  s.high_hz = 2300;
  d.Configure(rate, s);
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0.0, std::sqrt(0.125 / std::pow(10.0, snr_db / 10)));
  const int ideal = std::clamp(static_cast<int>(31.0 * (hz - 1500.0) / 800.0), 0, 31);
  double phase = 0, se = 0, next = 0.05;
  long n = 0, wild = 0;
  for (long i = 0; i < rate; ++i) {
    const double t = static_cast<double>(i) / rate;
    const float x = static_cast<float>(0.5 * std::sin(phase) + noise(gen));
    phase += 2.0 * std::numbers::pi * hz / rate;
    d.Push(&x, 1);
    if (t < next) continue;
    next += 0.45e-3;
    const int e = d.Level() - ideal;
    se += e * e;
    wild += std::abs(e) > 8;
    ++n;
  }
  return {std::sqrt(se / n), static_cast<double>(wild) / n};
}

// In strong noise the level stays near the tone's and few readings jump far off: the converter
// takes its measure from a narrower band once the signal lies deep in noise (the whole band
// alone gives about 7.7, 4.5 and 2.6 levels and 25%, 6% and 0.2% far off).
TEST(Demodulator, LevelHoldsInStrongNoise) {
  struct Case {
    double snr_db, rms, wild;
  } cases[] = {{0.0, 6.0, 0.12}, {5.0, 3.6, 0.02}, {10.0, 2.2, 0.005}};
  for (const Case& c : cases) {
    for (double hz : {1650.0, 1900.0, 2150.0}) {
      const NoisyLevels got = LevelsInNoise(hz, c.snr_db, 5);
      EXPECT_LT(got.rms, c.rms) << c.snr_db << " dB, " << hz << " Hz";
      EXPECT_LT(got.wild, c.wild) << c.snr_db << " dB, " << hz << " Hz";
    }
  }
}

// The signal-to-noise estimate of the level's band: a tone in white noise of the whole band at
// 11025 Hz reads about 6 dB above the whole band's ratio, as the band leaves out most of the
// noise; a clean tone reads far above.
TEST(Demodulator, SignalToNoiseEstimate) {
  constexpr int rate = 11025;
  for (double snr : {0.0, 10.0, 20.0, 100.0}) {
    Demodulator d;
    d.Configure(rate, {});
    std::mt19937 gen(9);
    std::normal_distribution<double> noise(0.0, std::sqrt(0.125 / std::pow(10.0, snr / 10)));
    double phase = 0;
    for (long i = 0; i < rate / 5; ++i) {
      const float x = static_cast<float>(0.5 * std::sin(phase) + (snr < 100 ? noise(gen) : 0.0));
      phase += 2.0 * std::numbers::pi * 1900.0 / rate;
      d.Push(&x, 1);
    }
    if (snr < 100) {
      EXPECT_NEAR(d.NoiseDb(), snr + 6.0, 1.0) << snr;
    } else {
      EXPECT_GT(d.NoiseDb(), 40.0);
    }
  }
}

TEST(Demodulator, NoiseAndSilenceAreNotSync) {
  for (double rms : {0.0, 0.01, 0.1, 0.3}) {
    Demodulator d;
    d.Configure(kRate, {});
    std::mt19937 gen(7);
    std::normal_distribution<float> noise(0.0f, static_cast<float>(rms));
    long syncs = 0;
    for (long i = 0; i < 10L * kRate; ++i) {
      const float s = rms > 0 ? noise(gen) : 0.0f;
      d.Push(&s, 1);
      syncs += d.Sync();
    }
    EXPECT_EQ(syncs, 0) << "white noise of rms " << rms;
    if (rms == 0.0) {
      EXPECT_EQ(d.Level(), 0);
    }
  }
}

TEST(Demodulator, AmFollowsTheEnvelopeOfTheSubcarrier) {
  DemodSettings s;
  s.am = true;
  for (double amplitude : {0.0, 0.1, 0.25, 0.4, 0.6}) {
    Demodulator d;
    d.Configure(kRate, s);
    Drive(
        d, 0.05, [](double) { return 2400.0; }, [](double) {}, amplitude);
    const int expected = std::min(31, static_cast<int>(31 * amplitude / 0.5));
    EXPECT_NEAR(d.Level(), expected, 1) << amplitude;
    EXPECT_FALSE(d.Sync());
  }
}

TEST(Demodulator, WorksAtCommonRates) {
  for (int rate : {8000, 11025, 22050, 48000}) {
    Demodulator d;
    d.Configure(rate, {});
    double phase = 0;
    for (int i = 0; i < rate / 10; ++i) {
      const float s = static_cast<float>(0.5 * std::sin(phase));
      phase += 2 * std::numbers::pi * 1900.0 / rate;
      d.Push(&s, 1);
    }
    EXPECT_EQ(d.Level(), IdealLevel(1900)) << rate;
    EXPECT_NEAR(SweepSyncBand({}, rate).start, 1110, 8) << rate;
  }
}

// ---- the device on the printer port ----

class InterfaceDevice : public ::testing::Test {
 protected:
  void Start(Options o) {
    ResetMachineForTest(ClockKind::kSimulated);
    InitAudio(o);
    InitInterface(o);
  }
  void TearDown() override { ShutdownAudio(); }
  std::uint8_t Convert(std::uint16_t base = 0x378) {
    OutPort(base, 1);
    OutPort(base, 0);
    OutPort(base, 2);
    return InPort(base + 1);
  }
};

TEST_F(InterfaceDevice, StatusAndControlBytes) {
  Options o;
  o.Set("audio-in", "loopback");
  Start(o);
  station::ToneOn(2600);
  WaitUntil(Now() + FromMillis(20));
  EXPECT_EQ(Convert(), 0x80);  // level 31
  EXPECT_EQ(InPort(0x37A), 0xCE);
  station::ToneOn(1200);
  WaitUntil(Now() + FromMillis(20));
  EXPECT_EQ(Convert(), 0xFC);  // level 0
  EXPECT_EQ(InPort(0x37A), 0xCC);
  OutPort(0x37A, 0x08);  // written control lines read back; bit 1 stays the sync line
  EXPECT_EQ(InPort(0x37A), 0xC8);
  EXPECT_EQ(InPort(0x378), 2);  // the data port reads back
  EXPECT_EQ(StatusForLevel(1), 0xF8);
  EXPECT_EQ(StatusForLevel(30), 0x84);
}

TEST_F(InterfaceDevice, ConvertsOnlyOnTheStrobeSequence) {
  Options o;
  o.Set("audio-in", "loopback");
  Start(o);
  station::ToneOn(2600);
  WaitUntil(Now() + FromMillis(20));
  EXPECT_EQ(InPort(0x379), 0xFC);  // nothing converted yet: level 0
  OutPort(0x378, 0);
  OutPort(0x378, 2);  // 0, 2 without the 1: no conversion
  EXPECT_EQ(InPort(0x379), 0xFC);
  EXPECT_EQ(Convert(), 0x80);
  station::ToneOn(1200);
  WaitUntil(Now() + FromMillis(20));
  EXPECT_EQ(InPort(0x379), 0x80);  // holds until the next conversion
}

TEST_F(InterfaceDevice, NothingConnectedReadsAllOnes) {
  Options o;
  o.Set("interface", "none");
  o.Set("lpt", "0x278");
  Start(o);
  EXPECT_EQ(Convert(0x278), 0xFF);
  EXPECT_EQ(InPort(0x27A) & 2, 2);
  EXPECT_EQ(InPort(0x379), 0xFF);  // 378h is not decoded at all
}

TEST_F(InterfaceDevice, BadOptionsStopBeforeTheProgram) {
  for (auto [name, value] : {std::pair{"lpt", "0x300"}, {"if-demod", "pm"}, {"if-low-hz", "x"}}) {
    Options o;
    o.Set(name, value);
    ResetMachineForTest(ClockKind::kSimulated);
    try {
      InitInterface(o);
      ADD_FAILURE() << name;
    } catch (const MachineStop& e) {
      EXPECT_EQ(e.code, kExitLaunchError);
      EXPECT_NE(e.reason.find(name), std::string::npos) << e.reason;
    }
  }
}

// The adjustment program's timer step: 1024 counts of channel 0 at its standard rate.
std::uint16_t LastStep = 0;
void WaitPitStep() {
  while ((station::ReadTimerCount() >> 10) == LastStep) {
  }
  LastStep = static_cast<std::uint16_t>(station::ReadTimerCount() >> 10);
}

struct Verdicts {
  int sync_start = 0, sync_stop = 0;
  bool in_window = false, quiet_at_top = false;
  int p4 = 255, p1 = 255;
};

// One sweep of the FM adjustment screen with the speaker looped back to the interface input.
Verdicts AdjustmentSweep() {
  Verdicts r;
  for (int f = 900; f <= 2600; ++f) {
    station::ToneOn(static_cast<std::uint16_t>(f));
    r.quiet_at_top = false;
    OutPort(0x378, 1);
    WaitPitStep();
    OutPort(0x378, 0);
    WaitPitStep();
    SpinRounds(19);
    OutPort(0x378, 2);
    WaitPitStep();
    SpinRounds(59);
    InPort(0x378);
    const std::uint8_t s = InPort(0x379);
    const std::uint8_t k = InPort(0x37A);
    const int v = ((s & 0x7C) >> 2) ^ 0x1F;
    const bool sync = ((k >> 1) & 1) == 0;
    if (!sync) r.quiet_at_top = true;
    if (sync) {
      if (r.sync_start == 0) r.sync_start = f;
      r.sync_stop = f;
      if (f < 1075) r.in_window = false;
      if (f > 1075 && f < 1325 && !r.in_window) r.in_window = true;
      if (f > 1325) r.in_window = false;
    }
    if (v > 4 && f < 1500) r.p4 = 1;
    if (v < 2 && f > 1600) r.p4 = -1;
    if (v == 2 && f >= 1500 && f <= 1700) r.p4 = 0;
    if (v > 28 && f < 2250) r.p1 = -1;
    if (v < 26 && f > 2250) r.p1 = 1;
    if (v == 26 && f >= 2150 && f <= 2350) r.p1 = 0;
    OutPort(0x378, 0);
  }
  return r;
}

TEST_F(InterfaceDevice, DefaultsPassTheAdjustmentSweep) {
  for (const char* speaker : {"tone"}) {
    Options o;
    o.Set("audio-in", "loopback");
    o.Set("speaker", speaker);
    Start(o);
    for (int sweep = 0; sweep < 2; ++sweep) {  // the second starts right after 2600 Hz
      const Verdicts r = AdjustmentSweep();
      const int width = r.sync_stop - r.sync_start;
      SCOPED_TRACE(std::string(speaker) + " sweep " + std::to_string(sweep) + ": sync " + std::to_string(r.sync_start) +
                   ".." + std::to_string(r.sync_stop));
      EXPECT_GE(width, 150);
      EXPECT_LE(width, 250);
      EXPECT_TRUE(r.quiet_at_top);
      EXPECT_TRUE(r.in_window);
      EXPECT_EQ(r.p4, 0);
      // A third of a hertz to spare here: the speaker plays 2251.3 Hz for 2248..2251 Hz, and
      // level 29 begins at 2251.6 Hz.
      EXPECT_EQ(r.p1, 0);
    }
    ShutdownAudio();
  }
}

}  // namespace
}  // namespace pc
