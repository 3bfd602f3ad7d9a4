// The free-running colour SSTV receiver taking a 114-second M1 recording of a test card through
// the interface, the whole station program run headless in simulated time, clean and in noise.
// Counters: speed_ratio (simulated seconds per host second, the median of bench::kRuns runs,
// with speed_min and speed_max), identical (every run the same screen), peak_rss_mb (the
// process's peak resident memory so far), psnr_db and nearest_db (the received picture area
// against the card at the best row and column alignment, resampled and by nearest column, see
// bench::Place).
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

// MainProgram begins each run from the station's start state, whatever the run before left.
void Station() {
  pc::AddEventSource(bench::g_grab);
  station::MainProgram();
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

  bench::Placement place;
  for (auto _ : state) {
    const pc::Frame frame = bench::RepeatedRuns(state, [&] {
      bench::Grab grab;
      grab.at = seconds;
      const double host =
          bench::TimedRun(folder, grab, seconds + 5, Station, {{"if-low-hz", "1500"}, {"if-high-hz", "2300"}});
      return std::pair{seconds / host, std::move(grab.frame)};
    });
    place = bench::Place(frame, card, scale);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["psnr_db"] = place.psnr;
  state.counters["nearest_db"] = place.psnr_nearest;
  state.SetLabel("M1" + bench::SnrLabel(snr));
}
// signal-to-noise ratio in dB (0: clean)
BENCHMARK(BM_ReceiveM1)->Arg(0)->Arg(20)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
