// The free-running colour SSTV receiver taking a 114-second M1 recording of a test card through
// the interface, the whole station program run headless in simulated time, clean and in noise.
// Counters: speed_ratio (simulated seconds per host second, the median of bench::kRuns runs,
// with speed_min and speed_max), identical (every run the same screen), peak_rss_mb (the
// process's peak resident memory so far), psnr_db (the received picture area against the card
// at the best row and column alignment).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "bench/receive_harness.h"
#include "pc/video.h"
#include "station/core/timing.h"
#include "station/main/startup.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/setup_file.h"
#include "tests/support/station_folder.h"

namespace {

constexpr double kLead = 4.0;


void Station() {
  // A fresh load of the program starts with its variables zeroed; a run in the same process
  // must not see the slot quotient that the run before left.
  station::LastSlot = 0;
  pc::AddEventSource(bench::g_grab);
  station::MainProgram();
}

// PSNR of the picture area (rows 1..238, columns 24..295) against the card: received column x
// shows card column x * scale - dx, row y card row y + dy, at the best dx and dy.
double Psnr(const pc::Frame& f, const signalgen::Picture& card, double scale) {
  double best = std::numeric_limits<double>::max();
  for (int dy = 0; dy <= 16; ++dy) {
    for (int dx = -16; dx <= 16; ++dx) {
      double se = 0;
      long n = 0;
      for (int y = 1; y <= 238 && y + dy < card.height; ++y) {
        for (int x = 24; x < 296; ++x) {
          const int cx = std::clamp(static_cast<int>(std::lround(x * scale)) - dx, 0, card.width - 1);
          const std::uint32_t px = f.rgb[static_cast<std::size_t>(y) * f.width + x];
          const std::uint8_t* c = card.at(cx, y + dy);
          for (int k = 0; k < 3; ++k) {
            const double e = static_cast<double>((px >> (16 - 8 * k)) & 0xFF) - c[k];
            se += e * e;
            ++n;
          }
        }
      }
      best = std::min(best, se / n);
    }
  }
  return best > 0 ? 10 * std::log10(255.0 * 255.0 / best) : 99;
}

void BM_ReceiveM1(benchmark::State& state) {
  const double snr = static_cast<double>(state.range(0));
  const signalgen::Picture card = signalgen::TestPicture(320, 256);
  signalgen::Signal sig(11025);
  signalgen::SstvOptions o;
  o.vis = false;
  signalgen::AppendSstv(sig, signalgen::SstvMode::kMartinM1, card, o);
  signalgen::RecordOptions ro;
  ro.lead_silence = kLead;
  if (snr > 0) ro.snr_db = snr;

  testsupport::TempStationFolder folder;
  bench::PrepareFolder(folder, sig, ro);
  testsupport::SetupFile setup;
  setup.data.StartMode = 27;
  setup.data.DriverName = "hicol32";
  setup.data.AdResolution = 3;
  setup.data.ModeTimingTable[11][7] = -1;  // M1 lines fit divisor 33293
  setup.WriteTo(folder);
  const double seconds = kLead + sig.time();

  // 31 slots per half period of divisor 33293 at slot divisor 1090: 992 samples per line.
  const double sample_ms = 1000.0 * 16 * 33293 / 1193181.0 / (32 * 31);
  const double scale = sample_ms / (146.432 / 320);

  double psnr = 0;
  for (auto _ : state) {
    const pc::Frame frame = bench::RepeatedRuns(state, [&] {
      bench::Grab grab;
      grab.at = seconds;
      const double host =
          bench::TimedRun(folder, grab, seconds + 5, Station, {{"if-low-hz", "1500"}, {"if-high-hz", "2300"}});
      return std::pair{seconds / host, std::move(grab.frame)};
    });
    psnr = Psnr(frame, card, scale);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["psnr_db"] = psnr;
  state.SetLabel("M1" + bench::SnrLabel(snr));
}
// signal-to-noise ratio in dB (0: clean)
BENCHMARK(BM_ReceiveM1)->Arg(0)->Arg(20)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
