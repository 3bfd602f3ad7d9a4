// The colour SSTV receivers with the interface's line sync (M1A, S1A) and the AVT receivers
// (94 and 188 s), each receiving a test card through the interface in simulated time, clean and
// in noise. Counters: speed (simulated seconds per host second, the median of bench::kRuns runs
// with its range, and whether every run took the same screen) and fidelity (mean absolute
// error of the received picture against the card, 0..255 per component, at the best alignment,
// and the share of pixels within 32 of the card).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "bench/receive_harness.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/main/state.h"
#include "station/receive/avt.h"
#include "station/receive/sstvsynced.h"
#include "station/screen/sstvline.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/station_folder.h"

namespace {

using signalgen::SstvMode;

struct Setup {
  std::uint16_t mode;
  SstvMode signal;
  int lines;
  int width;  // picture columns on the screen
};
const Setup kSetups[] = {
    {25, SstvMode::kMartinM1, 60, 320},
    {26, SstvMode::kScottieS1, 60, 320},
    {33, SstvMode::kAvt94, 60, 270},
    {34, SstvMode::kAvt188, 60, 530},
};

std::uint16_t g_mode = 0;

void Receive() {
  // Each run begins as a fresh load of the program does, whatever the run before left.
  station::ResetStationState();
  pc::AddEventSource(bench::g_grab);
  testsupport::SetUpReceiverScreen();
  station::ModeNumber = g_mode;
  station::SetModeParameters(g_mode);
  station::SetTimerDivisor(station::PitDivisor);
  station::LastKey = {};
  if (g_mode == 25 || g_mode == 26) {
    station::ReceiveSstvSynced();
  } else {
    station::ReceiveAvt();
  }
  pc::RemoveEventSource(bench::g_grab);
}

// The received rows against the card, card column (x + dx) * scale for screen column x and card
// row y - dy for screen row y, at the best dx and dy.
bench::Fidelity Compare(const pc::Frame& f, const signalgen::Picture& card, int width, int rows, double scale) {
  bench::Fidelity best{std::numeric_limits<double>::max(), 0};
  for (int dy = -1; dy <= 3; ++dy) {
    for (int dx = -20; dx <= 20; ++dx) {
      bench::ShiftedErrors(f, card, scale, dx, dy, 20, width - 20, 4, rows - 4).KeepBetter(best);
    }
  }
  return best;
}

void BM_Receive(benchmark::State& state) {
  const Setup& s = kSetups[state.range(0)];
  const double snr = static_cast<double>(state.range(1));
  const auto& t = signalgen::Timing(s.signal);
  // The card's levels are kept inside the converter's range (no component at full scale).
  signalgen::Picture card = signalgen::TestPicture(t.width, t.lines);
  for (auto& v : card.rgb) v = static_cast<std::uint8_t>(v * 220 / 255);
  signalgen::Signal sig(11025);
  sig.Tone(s.mode >= 33 ? 1500 : 1900, 0.5);
  signalgen::SstvOptions o;
  o.vis = false;
  o.lines = s.lines;
  o.avt_pulses = 3;
  signalgen::AppendSstv(sig, s.signal, card, o);
  testsupport::TempStationFolder folder;
  signalgen::RecordOptions ro;
  if (snr > 0) ro.snr_db = snr;
  bench::PrepareFolder(folder, sig, ro);

  bench::Fidelity fid;
  for (auto _ : state) {
    const pc::Frame frame = bench::RepeatedRuns(state, [&] {
      bench::Grab grab;
      grab.at = sig.time() - 0.02;
      g_mode = s.mode;
      const double host = bench::TimedRun(folder, grab, sig.time() + 5, Receive);
      return std::pair{sig.time() / host, std::move(grab.frame)};
    });
    // screen column x shows card column x * (card width / segment width)
    const int segment = station::Segment2Start - station::Segment1Start;
    const double scale = segment > 0 ? static_cast<double>(t.width) / segment : 1.0;
    fid = Compare(frame, card, s.width, s.lines, scale);
  }
  state.counters["mae"] = fid.mae;
  state.counters["within32"] = fid.within;
  state.counters["rows"] = s.mode >= 33 ? station::AvtRow : station::PictureY;
  state.SetLabel(std::string(t.name) + bench::SnrLabel(snr));
}
// mode index (M1A, S1A, AVT 94, AVT 188) x signal-to-noise ratio in dB (0: clean)
BENCHMARK(BM_Receive)->ArgsProduct({{0, 1, 2, 3}, {0, 20, 10}})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
