// Autostart in noise: the free-running colour SSTV screen with autostart on, the whole station
// program run headless in simulated time.
//
// BM_AutostartLock/snr: an M1 picture (the generator's test card, no VIS, at a quarter of full
// scale so that the noise seldom clips) after 4 s of the same noise, white over the whole band at
// the signal-to-noise ratio (clean, 0, -3, -5 and -7 dB), received from the S1 screen, once for
// each of kSeeds noise seeds. A run locks when the station has changed to M1 and its picture lies
// where the clean signal puts it (within kLockColumns columns, at any row) and is about as good
// as the picture received by hand from the first line of the same noisy signal (not more than
// kLockDb below it: a picture begun on a stray pulse lies a part of a line off, which the shifts
// that bench::Place tries do not reach). Counters: locks (out of seeds), psnr_db (the locked
// pictures' mean, see bench::Place), by_hand_db (the picture received by hand), first_row (the
// card row that the locked pictures' first row shows, their mean).
// BM_AutostartNoise/kind: ten minutes of white (0) or pink (1) noise, once for each of kNoiseRuns
// seeds, on the M1 screen. Counters: false_starts (pictures begun), hours, per_hour.
// BENCH_SNAP_DIR=folder keeps each lock run's screen as a PNG there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/receive_harness.h"
#include "pc/clock.h"
#include "station/core/buffers.h"
#include "station/core/modes.h"
#include "station/core/timing.h"
#include "station/main/startup.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/png_image.h"
#include "tests/support/receive_run.h"
#include "tests/support/station_folder.h"

namespace {

constexpr int kRate = 11025;
constexpr double kLead = 4.0;
constexpr double kAmplitude = 0.25;
constexpr int kSeeds = 10;
constexpr int kNoiseRuns = 6;
constexpr double kNoiseSeconds = 600;
constexpr int kLockColumns = 4;
constexpr double kLockDb = 1.0;
constexpr int kClean = 99;  // the signal-to-noise argument that stands for none
// M1 as bench::kColourModes holds it, received at the whole-count offset nearest its line.
const bench::ColourMode& kM1 = bench::kColourModes[0];
constexpr int kOffset = -1;

// Counts the pictures begun: the picture row reaching kRow after it stood below it (a detection
// waits at row 0; a picture's grey-scale skip starts it again at 0 twice in its first lines).
// Looks every 0.1 s of virtual time; keeps when the first picture began.
class PictureWatch : public pc::EventSource {
 public:
  static constexpr int kRow = 5;
  int starts = 0;
  double first = -1;
  double m1 = -1;  // when the station first was in M1
  pc::Time NextEvent() const override { return next_; }
  void Fire(pc::Time now) override {
    if (m1 < 0 && station::ModeNumber == kM1.station_mode) m1 = pc::ToSeconds(now);
    const bool running = station::PictureY >= kRow;
    if (running && !running_) {
      ++starts;
      if (first < 0) first = pc::ToSeconds(now);
    }
    running_ = running;
    next_ = now + pc::FromSeconds(0.1);
  }
  bool WakesProgram() const override { return false; }

 private:
  pc::Time next_ = 0;
  bool running_ = false;
};

PictureWatch* g_watch = nullptr;

void Station() {
  station::LastSlot = 0;
  pc::AddEventSource(bench::g_grab);
  pc::AddEventSource(g_watch);
  station::MainProgram();
}

// The station folder with autostart on or off in the start mode, the M1 receive offset kOffset
// and the recording as "in.wav".
void Prepare(const testsupport::TempStationFolder& folder, const std::vector<double>& recording, int start_mode,
             bool autostart) {
  folder.Install("HICOL32.BGI");
  folder.WriteFile("VELDO30.EXE", "program");
  testsupport::SetupFile setup = testsupport::ReceiverSetup(static_cast<std::uint8_t>(start_mode));
  setup.data.RxAutostart = autostart ? 1 : 0;
  setup.data.ModeTimingTable[kM1.station_mode - 16][7] = kOffset;
  setup.WriteTo(folder);
  signalgen::WriteWav(folder / "in.wav", recording, kRate);
}

struct Run {
  bool m1 = false;  // the station ended in M1
  int starts = 0;
  double first = -1;  // virtual seconds when the first picture began
  double m1_at = -1;  // virtual seconds when the station changed to M1
  pc::Frame screen;
};

Run Receive(const std::vector<double>& recording, int start_mode, double seconds, bool autostart = true) {
  testsupport::TempStationFolder folder;
  Prepare(folder, recording, start_mode, autostart);
  bench::Grab grab;
  grab.at = seconds;
  PictureWatch watch;
  bench::g_grab = &grab;
  g_watch = &watch;
  station::ModeNumber = 0;
  station::PictureY = 0;
  bench::TimedRun(folder, grab, seconds + 5, Station, {{"if-low-hz", "1500"}, {"if-high-hz", "2300"}});
  return {station::ModeNumber == kM1.station_mode, watch.starts, watch.first, watch.m1, std::move(grab.frame)};
}

// The card with its first rows left out.
signalgen::Picture FromRow(const signalgen::Picture& card, int row) {
  signalgen::Picture part(card.width, card.height - row);
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < card.width; ++x) std::copy_n(card.at(x, y + row), 3, part.at(x, y));
  }
  return part;
}

// The best placement of the picture against the card from any of its first 64 rows on (each
// bench::Place covers 17 rows).
bench::Placement PlaceAnyRow(const pc::Frame& screen, const signalgen::Picture& card, double scale) {
  bench::Placement best;
  for (int row = 0; row < 64; row += 16) {
    bench::Placement p = bench::Place(screen, FromRow(card, row), scale);
    p.dy += row;
    if (p.psnr > best.psnr) best = p;
  }
  return best;
}

void Snap(const pc::Frame& f, const std::string& name) {
  const char* dir = std::getenv("BENCH_SNAP_DIR");
  if (dir == nullptr) return;
  testsupport::RgbImage img(f.width, f.height);
  for (std::size_t i = 0; i < f.rgb.size(); ++i) {
    for (int k = 0; k < 3; ++k) img.rgb[3 * i + k] = static_cast<std::uint8_t>(f.rgb[i] >> (16 - 8 * k));
  }
  testsupport::WritePng(std::string(dir) + "/" + name + ".png", img);
}

void BM_AutostartLock(benchmark::State& state) {
  const double snr = static_cast<double>(state.range(0));
  const auto& t = signalgen::Timing(kM1.signal);
  const signalgen::Picture card = signalgen::TestPicture(320, 256);
  // The sender's clock fitted to the receive offset, as in bench/receive_colour.
  const double ppm = (kM1.ticks * double(kM1.divisor + kOffset) / 1193181.0 / (t.line_ms / 1000.0) - 1.0) * 1e6;
  signalgen::Signal sig(kRate, kAmplitude, ppm);
  signalgen::SstvOptions o;
  o.vis = false;
  signalgen::AppendSstv(sig, kM1.signal, card, o);
  const double scale = bench::ColumnScale(kM1, kOffset, ppm);
  // The picture a few seconds after the signal, during the countdown that follows it.
  const double seconds = kLead + sig.time() + 3.0;
  const auto recording = [&](int seed, double ratio) {
    signalgen::RecordOptions ro;
    ro.lead_silence = kLead;
    ro.trail_silence = 10.0;
    if (ratio != kClean) ro.snr_db = ratio;
    ro.seed = static_cast<std::uint64_t>(seed);
    return signalgen::Record(sig, ro);
  };
  int locks = 0, seeds = 0;
  double psnr = 0, first_row = 0, by_hand_db = 0;
  for (auto _ : state) {
    // Where the clean signal puts the picture (its lead is silent, so the first sync comes clean).
    const Run clean = Receive(recording(1, kClean), 28, seconds);
    const bench::Placement reference = PlaceAnyRow(clean.screen, card, scale);
    // The noisy signal received by hand on the M1 screen from its first line: the lead made
    // silent, so that the screen's first synchronisation waits for the signal.
    std::vector<double> quiet_lead = recording(1, snr);
    std::fill_n(quiet_lead.begin(), static_cast<long>(kLead * kRate), 0.0);
    const Run by_hand = Receive(quiet_lead, kM1.station_mode, kLead + 241 * t.line_ms / 1000, false);
    by_hand_db = PlaceAnyRow(by_hand.screen, card, scale).psnr;
    for (int seed = 1; seed <= (snr == kClean ? 1 : kSeeds); ++seed) {
      const Run run = Receive(recording(seed, snr), 28, seconds);
      const bench::Placement p = PlaceAnyRow(run.screen, card, scale);
      const bool lock = run.m1 && std::abs(p.dx - reference.dx) <= kLockColumns && p.psnr >= by_hand_db - kLockDb;
      std::printf(
          "  snr %g seed %d: M1 from %.1f s, picture from %.1f s, dx %.1f (clean %.1f), dy %d, %.2f dB (by hand "
          "%.2f)%s\n",
          snr, seed, run.m1_at, run.first, p.dx, reference.dx, p.dy, p.psnr, by_hand_db, lock ? "" : "  no lock");
      Snap(run.screen, "autostart_" + std::to_string(static_cast<int>(snr)) + "dB_" + std::to_string(seed));
      ++seeds;
      if (!lock) continue;
      ++locks;
      psnr += p.psnr;
      first_row += p.dy;
    }
  }
  state.counters["locks"] = locks;
  state.counters["seeds"] = seeds;
  state.counters["psnr_db"] = locks > 0 ? psnr / locks : 0;
  state.counters["by_hand_db"] = by_hand_db;
  state.counters["first_row"] = locks > 0 ? first_row / locks : 0;
  state.SetLabel(snr == kClean ? "M1 clean" : "M1 snr " + std::to_string(static_cast<int>(snr)) + " dB");
}
BENCHMARK(BM_AutostartLock)
    ->Arg(kClean)
    ->Arg(0)
    ->Arg(-3)
    ->Arg(-5)
    ->Arg(-7)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_AutostartNoise(benchmark::State& state) {
  const bool pink = state.range(0) == 1;
  const auto count = static_cast<std::size_t>(kNoiseSeconds * kRate);
  int starts = 0;
  double hours = 0;
  for (auto _ : state) {
    for (int seed = 1; seed <= kNoiseRuns; ++seed) {
      const std::vector<double> noise = pink ? signalgen::PinkNoise(count, 0.05, static_cast<std::uint64_t>(seed))
                                             : signalgen::Noise(count, 0.05, static_cast<std::uint64_t>(seed));
      const Run run = Receive(noise, kM1.station_mode, kNoiseSeconds);
      if (run.starts > 0)
        std::printf("  %s noise seed %d: %d starts, the first at %.1f s\n", pink ? "pink" : "white", seed, run.starts,
                    run.first);
      starts += run.starts;
      hours += kNoiseSeconds / 3600;
    }
  }
  state.counters["false_starts"] = starts;
  state.counters["hours"] = hours;
  state.counters["per_hour"] = starts / hours;
  state.SetLabel(pink ? "pink noise" : "white noise");
}
BENCHMARK(BM_AutostartNoise)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
