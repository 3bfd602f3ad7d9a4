// Speed of the station by what it receives, the whole program run headless in simulated time on
// the free-running colour SSTV screen with autostart: an hour of silence and ten minutes of white
// noise (the mode detection waiting for a picture), three M1 pictures back to back, each followed
// by the countdown and the next detection, and the countdown alone. Counters: speed_ratio
// (simulated seconds per host second, the median of the runs, with speed_min and speed_max),
// identical (every run the same screen; for the countdown the same end time), virtual_s (the
// countdowns' virtual time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/receive_harness.h"
#include "pc/clock.h"
#include "pc/graph.h"
#include "pc/video.h"
#include "station/core/modeselect.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/main/startup.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/machine_run.h"
#include "tests/support/receive_run.h"
#include "tests/support/station_folder.h"

namespace {

// MainProgram begins each run from the station's start state, whatever the run before left.
void Station() {
  pc::AddEventSource(bench::g_grab);
  station::MainProgram();
}

// A recording of digital silence, 16-bit mono at 11025 Hz, written a block at a time (an hour
// holds 40 million samples). A recording rather than the silent input: a headless run may end
// once its input has run out and nothing changes.
void WriteSilence(const std::filesystem::path& path, double seconds) {
  constexpr std::uint32_t kRate = 11025;
  const std::uint32_t bytes = 2 * static_cast<std::uint32_t>(seconds * kRate);
  std::ofstream out(path, std::ios::binary);
  const auto word = [&](std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  out.write("RIFF", 4);
  word(36 + bytes, 4);
  out.write("WAVEfmt ", 8);
  word(16, 4);
  word(1, 2);  // PCM, one channel
  word(1, 2);
  word(kRate, 4);
  word(2 * kRate, 4);
  word(2, 2);
  word(16, 2);
  out.write("data", 4);
  word(bytes, 4);
  const std::vector<char> block(1 << 20, 0);
  for (std::uint32_t left = bytes; left > 0;) {
    const std::uint32_t n = std::min<std::uint32_t>(left, static_cast<std::uint32_t>(block.size()));
    out.write(block.data(), n);
    left -= n;
  }
}

// The station folder for M1 reception with autostart; the recording, if any, is "in.wav".
void AutostartSetup(const testsupport::TempStationFolder& folder) {
  testsupport::SetupFile setup = testsupport::ReceiverSetup(27);
  setup.data.RxAutostart = 1;
  setup.WriteTo(folder);
}

// Runs the station on the audio input until `seconds` of virtual time, runs times.
void MeasureStation(benchmark::State& state, const testsupport::TempStationFolder& folder, double seconds,
                    const std::string& audio_in, int runs, const char* label) {
  for (auto _ : state) {
    bench::RepeatedRuns(
        state,
        [&] {
          bench::Grab grab;
          grab.at = seconds;
          const double host = bench::TimedRun(folder, grab, seconds + 5, Station, {{"audio-in", audio_in}});
          return std::pair{seconds / host, std::move(grab.frame)};
        },
        runs);
  }
  state.SetLabel(label);
}

void BM_Silence(benchmark::State& state) {
  testsupport::TempStationFolder folder;
  folder.Install("HICOL32.BGI");
  folder.WriteFile("VELDO30.EXE", "program");
  AutostartSetup(folder);
  WriteSilence(folder / "in.wav", 3600 + 10);
  MeasureStation(state, folder, 3600, "wav:" + (folder / "in.wav").string(), 3, "an hour of silence");
}
BENCHMARK(BM_Silence)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Noise(benchmark::State& state) {
  constexpr int kRate = 11025;
  constexpr double kSeconds = 600;
  testsupport::TempStationFolder folder;
  folder.Install("HICOL32.BGI");
  folder.WriteFile("VELDO30.EXE", "program");
  AutostartSetup(folder);
  signalgen::WriteWav(folder / "in.wav", signalgen::Noise(static_cast<std::size_t>(kSeconds * kRate), 0.05, 7), kRate);
  MeasureStation(state, folder, kSeconds, "wav:" + (folder / "in.wav").string(), 3, "ten minutes of white noise");
}
BENCHMARK(BM_Noise)->Iterations(1)->Unit(benchmark::kMillisecond);

// Three M1 pictures, each followed by 25 s of silence: the countdown after the picture and the
// detection of the next one.
void BM_Pictures(benchmark::State& state) {
  constexpr double kLead = 4.0, kGap = 25.0;
  const signalgen::Picture card = signalgen::TestPicture(320, 256);
  signalgen::Signal sig(11025);
  signalgen::SstvOptions o;
  o.vis = false;
  for (int i = 0; i < 3; ++i) {
    signalgen::AppendSstv(sig, signalgen::SstvMode::kMartinM1, card, o);
    sig.Silence(kGap);
  }
  signalgen::RecordOptions ro;
  ro.lead_silence = kLead;
  testsupport::TempStationFolder folder;
  bench::PrepareFolder(folder, sig, ro);
  AutostartSetup(folder);
  const double seconds = kLead + sig.time();
  MeasureStation(state, folder, seconds, "wav:" + (folder / "in.wav").string(), bench::kRuns,
                 "three M1 pictures with their countdowns");
}
BENCHMARK(BM_Pictures)->Iterations(1)->Unit(benchmark::kMillisecond);

// The countdown after a picture, alone: four of "15" (285 ticks, 8 s at the M1 divisor).
pc::Time g_countdown_end = 0;
void Countdowns() {
  station::GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver("HICOL32", nullptr));
  station::GraphMode = 0;
  station::GraphicsOn(station::GraphDriver, station::GraphMode);
  station::SetTimerDivisor(33294);
  for (int i = 0; i < 4; ++i) station::Countdown(15, 620, 470, 0, 0);
  g_countdown_end = pc::Now();
}

void BM_Countdown(benchmark::State& state) {
  testsupport::TempStationFolder folder;
  folder.Install("HICOL32.BGI");
  folder.WriteFile("VELDO30.EXE", "program");
  WriteSilence(folder / "in.wav", 60);
  for (auto _ : state) {
    pc::Time first_end = -1;
    bool same_end = true;
    bench::RepeatedRuns(state, [&] {
      const auto start = std::chrono::steady_clock::now();
      testsupport::RunHeadless(folder, Countdowns,
                               {{"max-seconds", "200"}, {"audio-in", "wav:" + (folder / "in.wav").string()}});
      const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (first_end < 0) first_end = g_countdown_end;
      same_end = same_end && g_countdown_end == first_end;
      return std::pair{pc::ToSeconds(g_countdown_end) / host, pc::Frame{}};
    });
    state.counters["identical"] = same_end ? 1 : 0;
    state.counters["virtual_s"] = pc::ToSeconds(first_end);
  }
  state.SetLabel("four countdowns at the M1 divisor");
}
BENCHMARK(BM_Countdown)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
