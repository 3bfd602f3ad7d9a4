// Test helpers for runs of VELDO30.EXE on a recording: the setup file of a station with the
// HICOL32 driver and a 5-bit converter, a run with a key script, and a station folder that holds
// both with the recording as "in.wav".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/signalgen/signalgen.h"
#include "tests/support/png_image.h"
#include "tests/support/setup_file.h"
#include "tests/support/station_folder.h"

namespace testsupport {

// A setup file that starts the station in start_mode on HICOL32 mode 0 with a 5-bit converter.
// Inline, as the setup file's encoder, so that the setup comes from the edition the test links.
inline SetupFile ReceiverSetup(std::uint8_t start_mode) {
  SetupFile setup;
  setup.data.StartMode = start_mode;
  setup.data.DriverName = "hicol32";
  setup.data.GraphicsMode = 0;
  setup.data.AdResolution = 3;
  return setup;
}

// Writes the script as "keys.txt" and runs VELDO30.EXE in the folder with the options, the
// script and the run time limit.
RunResult RunReceiver(const TempStationFolder& folder, const std::string& script, double max_seconds,
                      std::vector<std::string> options);

// A station folder with the driver, the setup file (written by Run, so a test may change it
// first) and the recording "in.wav".
struct ReceiveStation {
  TempStationFolder folder;
  SetupFile setup;
  RunResult result;

  explicit ReceiveStation(std::uint8_t start_mode) : setup(ReceiverSetup(start_mode)) { folder.Install("HICOL32.BGI"); }

  void Record(const signalgen::Signal& signal) {
    signalgen::WriteWav(folder / "in.wav", signalgen::Record(signal), signal.rate());
  }
  // Runs the station on "in.wav" with the script; returns the exit code.
  int Run(const std::string& script, double max_seconds) {
    setup.WriteTo(folder);
    result = RunReceiver(folder, script, max_seconds, {"--audio-in=wav:" + (folder / "in.wav").string()});
    return result.exit_code;
  }

  std::string Snap(const std::string& name) const { return (folder / name).string(); }
  RgbImage Read(const std::string& name) const { return ReadPng(folder / name); }
};

}  // namespace testsupport
