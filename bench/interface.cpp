// The interface's demodulator: its cost per second of audio, and how well it receives a
// synthetic SSTV-like signal (converter levels read at the pixel centres), clean and in noise.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <sndfile.h>

#include "pc/audio.h"
#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/interface.h"
#include "pc/machine.h"
#include "pc/modules.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPixelS = 0.4576e-3;  // M1 pixel
constexpr double kAmplitude = 0.5;

struct Signal {
  std::vector<float> samples;
  std::vector<int> levels;  // the level sent in each pixel
};

// Random pixel levels 0..31, each sent as the tone at the middle of its converter step,
// phase-continuous; white noise at the given signal-to-noise ratio in a 3 kHz bandwidth.
Signal MakeSignal(double seconds, double snr_db, unsigned seed) {
  Signal s;
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> level(0, 31);
  const double noise_power = (kAmplitude * kAmplitude / 2) / std::pow(10.0, snr_db / 10) * (kRate / 2.0) / 3000.0;
  std::normal_distribution<double> noise(0.0, std::sqrt(noise_power));
  const long n = static_cast<long>(seconds * kRate);
  const long pixels = static_cast<long>(seconds / kPixelS) + 1;
  for (long p = 0; p < pixels; ++p) s.levels.push_back(level(gen));
  double phase = 0;
  for (long i = 0; i < n; ++i) {
    const long p = static_cast<long>(i / (kPixelS * kRate));
    const double f = 1550.0 + (s.levels[static_cast<std::size_t>(p)] + 0.5) * 750.0 / 31.0;
    phase += 2 * std::numbers::pi * f / kRate;
    double v = kAmplitude * std::sin(phase);
    if (std::isfinite(snr_db)) v += noise(gen);
    s.samples.push_back(static_cast<float>(v));
  }
  return s;
}

void DemodulatorCost(benchmark::State& state) {
  const Signal sig = MakeSignal(1.0, 20.0, 1);
  pc::Demodulator d;
  d.Configure(kRate, {});
  int sink = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < sig.samples.size(); i += 441) {  // read ten times a millisecond
      d.Push(&sig.samples[i], std::min<std::size_t>(441, sig.samples.size() - i));
      sink += d.Level() + d.Sync();
    }
  }
  benchmark::DoNotOptimize(sink);
  state.counters["audio_s_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DemodulatorCost)->Unit(benchmark::kMillisecond);

void LevelError(benchmark::State& state) {
  const double snr = state.range(0) < 0 ? INFINITY : static_cast<double>(state.range(0));
  const Signal sig = MakeSignal(4.0, snr, 2);
  double rms = 0, exact = 0;
  for (auto _ : state) {
    pc::Demodulator d;
    d.Configure(kRate, {});
    const double delay = d.DelaySeconds();
    double sum = 0;
    long count = 0, hits = 0;
    std::size_t pushed = 0;
    for (std::size_t p = 2; p + 2 < sig.levels.size(); ++p) {
      const double t = (static_cast<double>(p) + 0.5) * kPixelS + delay;
      const std::size_t upto = static_cast<std::size_t>(t * kRate) + 1;
      if (upto > sig.samples.size()) break;
      d.Push(&sig.samples[pushed], upto - pushed);
      pushed = upto;
      const int e = d.Level() - sig.levels[p];
      sum += e * e;
      hits += e == 0;
      ++count;
    }
    rms = std::sqrt(sum / static_cast<double>(count));
    exact = static_cast<double>(hits) / static_cast<double>(count);
  }
  state.counters["rms_levels"] = rms;
  state.counters["exact"] = exact;
}
BENCHMARK(LevelError)->Arg(-1)->Arg(20)->Arg(10)->ArgName("snr_db")->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole device as the station uses it: a recording, a conversion and a sync read every
// 0.3 ms through the ports, in simulated time.
void DeviceReads(benchmark::State& state) {
  const Signal sig = MakeSignal(10.0, 20.0, 3);
  const std::string path = "/tmp/bench_interface_input.wav";
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  sf_write_float(f, sig.samples.data(), static_cast<sf_count_t>(sig.samples.size()));
  sf_close(f);
  int sink = 0;
  for (auto _ : state) {
    pc::Options o;
    o.Set("audio-in", "wav:" + path);
    pc::ResetMachineForTest(pc::ClockKind::kSimulated);
    pc::InitAudio(o);
    pc::InitInterface(o);
    for (int i = 0; i < 10 * 3333; ++i) {
      pc::WaitUntil(pc::FromMicros(300 * i));
      pc::OutPort(0x378, 1);
      pc::OutPort(0x378, 0);
      pc::OutPort(0x378, 2);
      sink += pc::InPort(0x379) + pc::InPort(0x37A);
    }
    pc::ShutdownAudio();
  }
  benchmark::DoNotOptimize(sink);
  state.counters["audio_s_per_s"] =
      benchmark::Counter(10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DeviceReads)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
