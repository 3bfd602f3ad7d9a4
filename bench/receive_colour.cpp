// Picture quality of the free-running colour SSTV receiver (modes M1S, S1S, WR, DX), the whole
// station program run headless in simulated time: the generator's test card clean and in noise
// (the sender's clock set so that the receive timer offset used fits its lines), the recordings
// of another SSTV program at the operator's settings for each (timer offset and line correction),
// and the own round trip (the card
// sent by the station's transmitter, received from the recording). Counters: psnr_db (the picture
// area, rows 1..238 and columns 24..295, against the card resampled to the received columns at the
// best shift, one shift for the whole picture: see bench::Place), nearest_db (the same against
// the nearest card column at the best whole shift), scatter_px (the line-to-line scatter of the
// colour bar edges, see bench::EdgeScatter), straight_db and slant_px (psnr_db with the picture
// also straightened, and the slant taken out, in card columns over the area's height: see
// bench::PlaceStraight), offset, alt4 (line correction steps), peak_rss_mb (the process's peak
// so far).
// BENCH_SNAP_DIR=folder keeps each received screen as a PNG there.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/receive_harness.h"
#include "station/main/startup.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/colour_send.h"
#include "tests/support/png_image.h"
#include "tests/support/receive_run.h"
#include "tests/support/station_folder.h"

namespace {

constexpr double kLead = 4.0;
// The receive screen runs from about 1.5 s on (the start-up waits that long for a key).
constexpr double kScreenRuns = 2.0;
constexpr std::uint8_t kAlt4 = 123;
// The noise argument that stands for none.
constexpr int kClean = 99;

void Station() {
  pc::AddEventSource(bench::g_grab);
  if (bench::g_presses != nullptr) pc::AddEventSource(bench::g_presses);
  station::MainProgram();
}

// With BENCH_SNAP_DIR set: the placement and the screen as a PNG in that folder.
void Dump(const pc::Frame& f, const bench::Placement& place, const std::string& name) {
  const char* dir = std::getenv("BENCH_SNAP_DIR");
  if (dir == nullptr) return;
  std::printf("%s: dx %.1f, dy %d\n", name.c_str(), place.dx, place.dy);
  testsupport::RgbImage img(f.width, f.height);
  for (std::size_t i = 0; i < f.rgb.size(); ++i) {
    for (int k = 0; k < 3; ++k) img.rgb[3 * i + k] = static_cast<std::uint8_t>(f.rgb[i] >> (16 - 8 * k));
  }
  testsupport::WritePng(std::string(dir) + "/" + name + ".png", img);
}

// Runs the station on the folder's recording, takes the screen at seconds and sets the picture
// counters against the card.
void Measure(benchmark::State& state, const testsupport::TempStationFolder& folder, double seconds,
             const signalgen::Picture& card, double scale, const std::string& name) {
  bench::Placement place;
  bench::StraightPlacement straight;
  double scatter = 0;
  for (auto _ : state) {
    bench::Grab grab;
    grab.at = seconds;
    bench::TimedRun(folder, grab, seconds + 5, Station, {{"if-low-hz", "1500"}, {"if-high-hz", "2300"}});
    place = bench::Place(grab.frame, card, scale);
    straight = bench::PlaceStraight(grab.frame, card, scale, place);
    scatter = bench::EdgeScatter(grab.frame, card, scale, place);
    Dump(grab.frame, place, name);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["psnr_db"] = place.psnr;
  state.counters["nearest_db"] = place.psnr_nearest;
  state.counters["scatter_px"] = scatter;
  state.counters["straight_db"] = straight.psnr;
  state.counters["slant_px"] = straight.slant;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReceiveColour(benchmark::State& state) {
  const bench::ColourMode& m = bench::kColourModes[state.range(0)];
  const double snr = static_cast<double>(state.range(1));
  const auto& t = signalgen::Timing(m.signal);
  const signalgen::Picture card = signalgen::TestPicture(320, 256);
  // The whole-count offset nearest the mode's line, and the sender's clock fitted to it.
  const double exact = t.line_ms / 1000.0 * 1193181.0 / m.ticks;
  const int offset = static_cast<int>(std::lround(exact - m.divisor));
  const double ppm = (m.ticks * double(m.divisor + offset) / 1193181.0 / (t.line_ms / 1000.0) - 1.0) * 1e6;
  signalgen::Signal sig(11025, 0.5, ppm);
  signalgen::SstvOptions o;
  o.vis = false;
  signalgen::AppendSstv(sig, m.signal, card, o);
  signalgen::RecordOptions ro;
  ro.lead_silence = kLead;
  if (snr != kClean) ro.snr_db = snr;

  testsupport::TempStationFolder folder;
  bench::PrepareFolder(folder, sig, ro);
  testsupport::SetupFile setup = testsupport::ReceiverSetup(static_cast<std::uint8_t>(m.station_mode));
  setup.data.ModeTimingTable[m.station_mode - 16][7] = static_cast<std::int16_t>(offset);
  setup.WriteTo(folder);
  const double seconds = kLead + sig.time();
  const double scale = bench::ColumnScale(m, offset, ppm);

  const std::string noise = snr == kClean ? "clean" : std::to_string(int(snr)) + "dB";
  Measure(state, folder, seconds, card, scale, std::string(m.name) + "_" + noise);
  state.counters["offset"] = offset;
  state.SetLabel(std::string(m.name) + " " + noise);
}
// mode index (M1S, S1S, WR, DX) x signal-to-noise ratio in dB (kClean: no noise)
BENCHMARK(BM_ReceiveColour)
    ->ArgsProduct({{0, 1, 2, 3}, {kClean, 20, 10, 5, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Recordings of the same kind of test card made by another SSTV program, received as an operator
// would set the station for them: at the receive timer offset that straightens each (found by
// the slant of two receptions), and with the line correction ("2:" on the receive screen, Alt-3
// and Alt-4) that lays out the colour segments nearest the signal's. The receiver's segments are
// (line - start offset + correction) / 3 slots truncated: M1 327 for 326.7, WR 317 for 317.3 and
// DX 338 for 338.4 are the nearest whole slots already; S1 gives 323 for 323.7, and one Alt-4
// (-5 to -4) gives 324. The keys are pressed once the receive screen runs, before the picture.
void BM_ReceivePeer(benchmark::State& state) {
  struct Peer {
    const char* file;
    int mode;  // index into kColourModes
    int offset;
    int alt4;  // Alt-4 presses (each raises the line correction by one)
  };
  static constexpr Peer kPeers[] = {{"pysstv_MartinM1_11025.wav", 0, -1, 0},
                                    {"pysstv_ScottieS1_11025.wav", 1, -1, 1},
                                    {"pysstv_WraaseSC2180_11025.wav", 2, -3, 0},
                                    {"pysstv_ScottieDX_11025.wav", 3, -2, 0}};
  const Peer& p = kPeers[state.range(0)];
  const bench::ColourMode& m = bench::kColourModes[p.mode];
  const auto dir = testsupport::SharedFixtures() / "peer-sstv";
  if (!std::filesystem::exists(dir / p.file)) {
    state.SkipWithError("no peer recordings");
    return;
  }
  const signalgen::Picture card = testsupport::ReadPng(dir / "testcard_320x256.png");
  testsupport::TempStationFolder folder;
  folder.Install("HICOL32.BGI");
  folder.WriteFile("VELDO30.EXE", "program");
  std::filesystem::copy_file(dir / p.file, folder / "in.wav");
  testsupport::SetupFile setup = testsupport::ReceiverSetup(static_cast<std::uint8_t>(m.station_mode));
  setup.data.ModeTimingTable[m.station_mode - 16][7] = static_cast<std::int16_t>(p.offset);
  setup.WriteTo(folder);
  int rate = 0;
  const double seconds = static_cast<double>(signalgen::ReadWav(folder / "in.wav", &rate).size()) / rate;
  const double scale = bench::ColumnScale(m, p.offset, 0);
  bench::Presses presses;
  presses.at = kScreenRuns;
  presses.code = kAlt4;
  presses.count = p.alt4;
  bench::g_presses = &presses;
  Measure(state, folder, seconds, card, scale, std::string("peer_") + m.name);
  bench::g_presses = nullptr;
  state.counters["offset"] = p.offset;
  state.counters["alt4"] = p.alt4;
  state.SetLabel(std::string("peer ") + m.name);
}
BENCHMARK(BM_ReceivePeer)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

// The own round trip: the card (320 x 240) sent by the station's transmitter in the mode into a
// recording, received from the first picture line on. One sender slot is one card column.
void BM_RoundTrip(benchmark::State& state) {
  const bench::ColourMode& m = bench::kColourModes[state.range(0)];
  const signalgen::Picture card = signalgen::TestPicture(320, 240);
  const double line = m.ticks * double(m.divisor) / 1193181.0;
  testsupport::TempStationFolder sender;
  const testsupport::Sent sent = testsupport::TransmitCard(sender, static_cast<std::uint16_t>(m.station_mode), card,
                                                           2.0 + (14 + 240) * line + 2.0);
  int rate = 0;
  const std::vector<double> picture = testsupport::PictureLines(sent, line, kLead, &rate);
  if (picture.empty()) {
    state.SkipWithError("nothing sent");
    return;
  }
  testsupport::TempStationFolder folder;
  folder.Install("HICOL32.BGI");
  folder.WriteFile("VELDO30.EXE", "program");
  signalgen::WriteWav(folder / "in.wav", picture, rate);
  testsupport::ReceiverSetup(static_cast<std::uint8_t>(m.station_mode)).WriteTo(folder);
  const double seconds = kLead + 242 * line;
  Measure(state, folder, seconds, card, 1.0, std::string("trip_") + m.name);
  state.SetLabel(std::string("round trip ") + m.name);
}
BENCHMARK(BM_RoundTrip)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
