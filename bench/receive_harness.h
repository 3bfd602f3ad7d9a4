// What the receive benchmarks share: a station folder with the driver and the recording
// "in.wav", a timed headless run of a receiver as VELDO30.EXE that takes the screen at a virtual
// time and then presses Esc, repeated runs with their median speed, the receivers' screen and
// converter, and the picture error sums.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/machine_run.h"
#include "tests/support/receiver_screen.h"
#include "tests/support/station_folder.h"

namespace bench {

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

// The grab of the run under way, for the program body to add as an event source.
inline Grab* g_grab = nullptr;

// Installs the driver and a stand-in program file and records the signal as "in.wav".
inline void PrepareFolder(const testsupport::TempStationFolder& folder, const signalgen::Signal& signal,
                          const signalgen::RecordOptions& record) {
  folder.Install("HICOL32.BGI");
  folder.WriteFile("VELDO30.EXE", "program");
  signalgen::WriteWav(folder / "in.wav", signalgen::Record(signal, record), signal.rate());
}

// Runs body as VELDO30.EXE headless in the folder on "in.wav", the screen grabbed at grab.at,
// with the further options; returns the host seconds taken.
inline double TimedRun(const testsupport::TempStationFolder& folder, Grab& grab, double max_seconds,
                       void (*body)(), const testsupport::MachineOptions& options = {}) {
  g_grab = &grab;
  testsupport::MachineOptions opts = {{"max-seconds", std::to_string(max_seconds)},
                                      {"audio-in", "wav:" + (folder / "in.wav").string()}};
  opts.insert(opts.end(), options.begin(), options.end());
  const auto start = std::chrono::steady_clock::now();
  testsupport::RunHeadless(folder, body, opts);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Timed runs repeated on a shared machine: each run gives its speed (simulated seconds per host
// second) and the screen it took. The counters speed_ratio (the median), speed_min and
// speed_max describe the speeds; identical is 1 when every run took the same screen bit for bit,
// as simulated time promises. Returns the first run's screen.
constexpr int kRuns = 7;

template <typename Run>  // Run() -> std::pair<double speed, pc::Frame screen>
pc::Frame RepeatedRuns(benchmark::State& state, Run run) {
  std::vector<double> speeds;
  pc::Frame first;
  bool identical = true;
  for (int i = 0; i < kRuns; ++i) {
    auto [speed, frame] = run();
    speeds.push_back(speed);
    if (i == 0) {
      first = std::move(frame);
    } else {
      identical = identical && frame.rgb == first.rgb;
    }
  }
  std::sort(speeds.begin(), speeds.end());
  state.counters["speed_ratio"] = speeds[speeds.size() / 2];
  state.counters["speed_min"] = speeds.front();
  state.counters["speed_max"] = speeds.back();
  state.counters["identical"] = identical ? 1 : 0;
  return first;
}

struct Fidelity {
  double mae = 0;
  double within = 0;
};

// Absolute errors of screen pixels against card pixels, per component.
struct ErrorSum {
  double sum = 0;
  long n = 0, close = 0;
  void Add(const pc::Frame& f, int x, int y, const std::uint8_t* c) {
    const std::uint32_t px = f.rgb[static_cast<std::size_t>(y) * f.width + x];
    for (int k = 0; k < 3; ++k) {
      const int got = static_cast<int>((px >> (16 - 8 * k)) & 0xFF);
      const int e = std::abs(got - c[k]);
      sum += e;
      close += e <= 32 ? 1 : 0;
      ++n;
    }
  }
  // Keeps this sum in best if its mean error is lower.
  void KeepBetter(Fidelity& best) const {
    if (n > 0 && sum / n < best.mae) best = {sum / n, static_cast<double>(close) / n};
  }
};

// The errors of screen columns x0..x1-1 of rows y0..y1-1 against the card, screen column x
// showing card column (x + dx) * scale and screen row y card row y - dy; pixels off the card are
// left out.
inline ErrorSum ShiftedErrors(const pc::Frame& f, const signalgen::Picture& card, double scale, int dx, int dy, int x0,
                              int x1, int y0, int y1) {
  ErrorSum errors;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const int cx = static_cast<int>((x + dx) * scale);
      const int cy = y - dy;
      if (cx < 0 || cx >= card.width || cy < 0 || cy >= card.height) continue;
      errors.Add(f, x, y, card.at(cx, cy));
    }
  }
  return errors;
}

// " snr N dB" for a noisy run, " clean" for snr 0.
inline std::string SnrLabel(double snr) {
  return snr > 0 ? " snr " + std::to_string(static_cast<int>(snr)) + " dB" : " clean";
}

}  // namespace bench
