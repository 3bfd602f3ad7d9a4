// The colour SSTV receivers with the interface's line sync (M1A, S1A) and the AVT receivers
// (94 and 188 s), each receiving a test card through the interface in simulated time, clean and
// in noise. Counters: speed (simulated seconds per host second) and fidelity (mean absolute
// error of the received picture against the card, 0..255 per component, at the best alignment,
// and the share of pixels within 32 of the card).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/core/startup.h"
#include "station/core/timing.h"
#include "station/receive/avt.h"
#include "station/receive/sstvline.h"
#include "station/receive/sstvsynced.h"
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

// Takes the screen at a virtual time, then presses Esc.
class Grab : public pc::EventSource {
 public:
  double at = 0;
  bool done = false;
  pc::Frame frame;
  pc::Time NextEvent() const override { return done ? pc::kNever : pc::FromSeconds(at); }
  void Fire(pc::Time) override {
    frame = pc::CaptureFrame();
    pc::PushKey(27, 1);
    done = true;
  }
};

Grab* g_grab = nullptr;
std::uint16_t g_mode = 0;

void Receive() {
  pc::AddEventSource(g_grab);
  station::ScreenWidth = 640;
  station::ScreenHeight = 480;
  station::PortAddress = 0x378;
  station::AdResolution = 3;
  station::SetupAdConverter();
  station::GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver("HICOL32", nullptr));
  station::GraphMode = 0;
  station::ModeNumber = g_mode;
  station::SetModeParameters(g_mode);
  station::SetTimerDivisor(station::PitDivisor);
  station::LastKey = {};
  if (g_mode == 25 || g_mode == 26) {
    station::ReceiveSstvSynced();
  } else {
    station::ReceiveAvt();
  }
  pc::RemoveEventSource(g_grab);
}

struct Fidelity {
  double mae = 0;
  double within = 0;
};

// The received rows against the card, card column (x + dx) * scale for screen column x and card
// row y - dy for screen row y, at the best dx and dy.
Fidelity Compare(const pc::Frame& f, const signalgen::Picture& card, int width, int rows, double scale) {
  Fidelity best{std::numeric_limits<double>::max(), 0};
  for (int dy = -1; dy <= 3; ++dy) {
    for (int dx = -20; dx <= 20; ++dx) {
      double sum = 0;
      long n = 0, close = 0;
      for (int y = 4; y < rows - 4; ++y) {
        for (int x = 20; x < width - 20; ++x) {
          const int cx = static_cast<int>((x + dx) * scale);
          const int cy = y - dy;
          if (cx < 0 || cx >= card.width || cy < 0 || cy >= card.height) continue;
          const std::uint32_t px = f.rgb[static_cast<std::size_t>(y) * f.width + x];
          const std::uint8_t* c = card.at(cx, cy);
          for (int k = 0; k < 3; ++k) {
            const int got = static_cast<int>((px >> (16 - 8 * k)) & 0xFF);
            const int e = std::abs(got - c[k]);
            sum += e;
            close += e <= 32 ? 1 : 0;
            ++n;
          }
        }
      }
      if (n > 0 && sum / n < best.mae) best = {sum / n, static_cast<double>(close) / n};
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
  folder.Install("HICOL32.BGI");
  folder.WriteFile("VELDO30.EXE", "program");
  signalgen::RecordOptions ro;
  if (snr > 0) ro.snr_db = snr;
  signalgen::WriteWav(folder / "in.wav", signalgen::Record(sig, ro), sig.rate());

  Fidelity fid;
  double speed = 0;
  for (auto _ : state) {
    Grab grab;
    grab.at = sig.time() - 0.02;
    g_grab = &grab;
    g_mode = s.mode;
    pc::Options opts;
    opts.Set("dir", folder.path().string());
    opts.Set("front", "headless");
    opts.Set("max-seconds", std::to_string(sig.time() + 5));
    opts.Set("audio-in", "wav:" + (folder / "in.wav").string());
    const auto start = std::chrono::steady_clock::now();
    pc::RunProgramWith(opts, {"VELDO30.EXE"}, Receive);
    const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    speed = sig.time() / host;
    // screen column x shows card column x * (card width / segment width)
    const int segment = station::Segment2Start - station::Segment1Start;
    const double scale = segment > 0 ? static_cast<double>(t.width) / segment : 1.0;
    fid = Compare(grab.frame, card, s.width, s.lines, scale);
  }
  state.counters["speed_ratio"] = speed;
  state.counters["mae"] = fid.mae;
  state.counters["within32"] = fid.within;
  state.counters["rows"] = s.mode >= 33 ? station::AvtRow : station::PictureY;
  state.SetLabel(std::string(t.name) + (snr > 0 ? " snr " + std::to_string(static_cast<int>(snr)) + " dB" : " clean"));
}
// mode index (M1A, S1A, AVT 94, AVT 188) x signal-to-noise ratio in dB (0: clean)
BENCHMARK(BM_Receive)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 20, 10}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
