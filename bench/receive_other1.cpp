// The colour FAX receiver (120 and 480 lines per minute) and the black-and-white SSTV receiver
// (8 and 32 seconds), each receiving a test card through the interface in simulated time, clean
// and in noise. Counters: speed (simulated seconds per host second, the median of bench::kRuns
// runs with its range, and whether every run took the same screen) and fidelity (mean absolute
// error of the received picture against the card, 0..255 per component, at the best alignment,
// and the share of components within 32 of the card).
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
#include "station/main/startup.h"
#include "station/main/state.h"
#include "station/receive/faxcolor.h"
#include "station/receive/sstvbw.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/station_folder.h"

namespace {

struct Setup {
  std::uint16_t mode;
  bool fax;
  double lpm;                  // FAX
  signalgen::SstvMode signal;  // SSTV
  int rows;                    // picture rows sent
};
const Setup kSetups[] = {
    {20, true, 120, signalgen::SstvMode::kBw8, 40},
    {17, true, 480, signalgen::SstvMode::kBw8, 80},
    {15, false, 0, signalgen::SstvMode::kBw8, 120},
    {16, false, 0, signalgen::SstvMode::kBw32, 256},
};

const Setup* g_setup = nullptr;

void Receive() {
  // Each run begins as a fresh load of the program does, whatever the run before left.
  station::ResetStationState();
  pc::AddEventSource(bench::g_grab);
  station::InitDefaults();
  testsupport::SetUpReceiverScreen();
  station::ModeNumber = g_setup->mode;
  station::SetModeParameters(g_setup->mode);
  station::LastKey = {};
  if (g_setup->fax) {
    // 2 counts below the FAX divisor the lines last 0.5 s (120 lines per minute) exactly.
    station::RxTimerOffset = -2;
    station::SetTimerDivisor(static_cast<std::uint16_t>(station::PitDivisor + station::RxTimerOffset));
    station::LastLineQuotient = 0;
    station::ReceiveFaxColor();
  } else {
    station::ReceiveSstvBw();
  }
  pc::RemoveEventSource(bench::g_grab);
}

// Screen column x shows card column (x + dx) * scale, screen row y card row y - dy; the best
// dx and dy count.
bench::Fidelity Compare(const pc::Frame& f, const signalgen::Picture& card, int width, int rows, double scale,
                        int dy_lo, int dy_hi) {
  bench::Fidelity best{std::numeric_limits<double>::max(), 0};
  for (int dy = dy_lo; dy <= dy_hi; ++dy) {
    for (int dx = -20; dx <= 20; ++dx) {
      bench::ShiftedErrors(f, card, scale, dx, dy, 10, width - 10, dy + 2, dy + rows - 2).KeepBetter(best);
    }
  }
  return best;
}

void BM_Receive(benchmark::State& state) {
  const Setup& s = kSetups[state.range(0)];
  const double snr = static_cast<double>(state.range(1));
  signalgen::Signal sig(11025);
  signalgen::Picture card;
  int width = 640;
  double scale = 1.0;
  int dy_lo = 0, dy_hi = 3;
  std::string name;
  if (s.fax) {
    card = signalgen::TestPicture(640, s.rows);
    for (auto& v : card.rgb) v = static_cast<std::uint8_t>(v * 220 / 255);
    signalgen::FaxOptions o;
    o.lines_per_minute = s.lpm;
    o.pixels_per_line = 640;
    o.colour = true;
    o.start_seconds = 0;
    // Two lines before the picture, taken as green and blue: the picture's first line is red.
    o.phasing_lines = 2;
    o.stop_seconds = 1;
    signalgen::AppendFax(sig, card, o);
    name = "colour FAX " + std::to_string(static_cast<int>(s.lpm));
  } else {
    const auto& t = signalgen::Timing(s.signal);
    card = signalgen::TestPicture(t.width, t.lines);
    // Grey from the card's luminance, inside the converter's range.
    for (int y = 0; y < card.height; ++y) {
      for (int x = 0; x < card.width; ++x) {
        std::uint8_t* p = card.at(x, y);
        const auto g = static_cast<std::uint8_t>((0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) * 220 / 255);
        p[0] = p[1] = p[2] = g;
      }
    }
    sig.Tone(1500, 0.2);
    signalgen::SstvOptions o;
    o.vis = false;
    signalgen::AppendSstv(sig, s.signal, card, o);
    sig.Tone(1500, 0.5);
    // One sample per slot of SlotDivisor counts (two counts a clock in mode 3).
    const double slot = (s.mode == 15 ? 850 : 900) / 2.0 / 1193182.0;
    const double scan_samples = t.scan_ms / 1000.0 / slot;
    scale = t.width / scan_samples;
    width = s.mode == 15 ? 160 : 320;
    dy_lo = -1;
    name = t.name;
  }
  testsupport::TempStationFolder folder;
  signalgen::RecordOptions ro;
  if (snr > 0) ro.snr_db = snr;
  bench::PrepareFolder(folder, sig, ro);

  bench::Fidelity fid;
  for (auto _ : state) {
    const pc::Frame frame = bench::RepeatedRuns(state, [&] {
      bench::Grab grab;
      grab.at = sig.time() - 0.02;
      g_setup = &s;
      const double host = bench::TimedRun(folder, grab, sig.time() + 5, Receive);
      return std::pair{sig.time() / host, std::move(grab.frame)};
    });
    fid = Compare(frame, card, width, s.rows, scale, dy_lo, dy_hi);
  }
  state.counters["mae"] = fid.mae;
  state.counters["within32"] = fid.within;
  state.SetLabel(name + bench::SnrLabel(snr));
}
// setup index (colour FAX 120, colour FAX 480, B/W 8 s, B/W 32 s) x signal-to-noise ratio in dB
// (0: clean)
BENCHMARK(BM_Receive)->ArgsProduct({{0, 1, 2, 3}, {0, 20, 10}})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
