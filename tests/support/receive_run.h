// Test helpers for runs of the station program on a recording, in either edition: the setup
// file of a station (VELDO30: the HICOL32 driver and a 5-bit converter; VELDO14: the PAL256
// driver and a 4-bit converter), a run with a key script, and a station folder that holds both
// with the recording as "in.wav".
#pragma once

#include <array>
#include <ostream>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/signalgen/signalgen.h"
#include "tests/support/png_image.h"
#include "tests/support/setup_file.h"
#include "tests/support/station_folder.h"

namespace testsupport {

// What a receive test needs to know of an edition.
struct StationEdition {
  const char* name;         // for test names
  const char* program;      // the deliverable
  const char* driver;       // DriverName in the setup file
  const char* driver_file;  // installed into the folder
  const char* setup_file;
  std::uint16_t ad_resolution;    // 3: 5-bit converter, 1: 4-bit
  std::uint16_t start_interlace;  // the FAX interlace at start-up
  double colour_step;             // the coarsest step of a received colour, in 8-bit values
  std::uint16_t saved_bits;       // bits a pixel of the pictures it saves (8: palette after the header)
};
// VELDO30: one step of the 5-bit converter; VELDO14: one red or blue step of the colour cube
// (11 of 63).
inline constexpr StationEdition kVeldo30{
    "Veldo30", "VELDO30.EXE", "hicol32", "HICOL32.BGI", station::kSetupFileName30, 3, 1, 255.0 / 31.0, 16};
inline constexpr StationEdition kVeldo14{
    "Veldo14", "VELDO14.EXE", "PAL256", "PAL256.BGI", station::kSetupFileName14, 1, 5, 255.0 * 11.0 / 63.0, 8};
inline constexpr StationEdition kBothEditions[] = {kVeldo30, kVeldo14};
// A source picture as the edition can show it: unchanged for VELDO30; for VELDO14 each component
// taken to its 4-bit level, then to the colour-cube step of that level (red and blue 0..5,
// green 0..6) and shown through the cube's colour registers (11, 10 and 11 of 63 per step).
RgbImage ShownColours(const RgbImage& source, const StationEdition& edition);

// The 8-bit value that a receiver of the edition (interface trimmed to 1500-2300 Hz) shows for
// component c (0 red, 1 green, 2 blue) of a palette entry sent by the 256-colour transmitter,
// which sends a 6-bit component `dac` 13 Hz a step above black. VELDO14 takes the tone to its
// 4-bit level and the level to its cube step, both truncating: red and blue come back one cube
// step lower than they were sent, green steps 1 and 3 likewise.
std::uint8_t ReceivedPaletteComponent(int dac, int c, const StationEdition& receiver);
// A palette index of the colour cube's palette (the 252 cube colours, then four greys) as its
// three 6-bit components.
std::array<int, 3> CubeComponents(int index);

// Test logs name the edition instead of dumping the parameter's bytes.
inline void PrintTo(const StationEdition& e, std::ostream* os) { *os << e.name; }

// For INSTANTIATE_TEST_SUITE_P over kBothEditions.
inline std::string EditionName(const ::testing::TestParamInfo<StationEdition>& info) { return info.param.name; }

// Script lines that press B at the given time until the FAX interlace is `interlace` (1..6).
std::string InterlaceKeys(const StationEdition& edition, int interlace, double at);

// A setup file that starts the station in start_mode on the edition's driver, mode 0, with its
// converter. Inline, as the setup file's encoder, so that the setup comes from the edition the
// test links.
inline SetupFile ReceiverSetup(std::uint8_t start_mode, const StationEdition& edition = kVeldo30) {
  SetupFile setup;
  setup.data.StartMode = start_mode;
  setup.data.DriverName = edition.driver;
  setup.data.GraphicsMode = 0;
  setup.data.AdResolution = edition.ad_resolution;
  return setup;
}

// Writes the script as "keys.txt" and runs the edition's program in the folder with the options,
// the script and the run time limit.
RunResult RunReceiver(const TempStationFolder& folder, const std::string& script, double max_seconds,
                      std::vector<std::string> options, const StationEdition& edition = kVeldo30);

// A station folder with the driver, the setup file (written by Run, so a test may change it
// first) and the recording "in.wav".
struct ReceiveStation {
  TempStationFolder folder;
  StationEdition edition;
  SetupFile setup;
  RunResult result;

  explicit ReceiveStation(std::uint8_t start_mode, const StationEdition& e = kVeldo30)
      : edition(e), setup(ReceiverSetup(start_mode, e)) {
    folder.Install(edition.driver_file);
  }

  void Record(const signalgen::Signal& signal) {
    signalgen::WriteWav(folder / "in.wav", signalgen::Record(signal), signal.rate());
  }
  // Runs the station on "in.wav" with the script; returns the exit code.
  int Run(const std::string& script, double max_seconds) {
    setup.WriteTo(folder, edition.setup_file);
    result = RunReceiver(folder, script, max_seconds, {"--audio-in=wav:" + (folder / "in.wav").string()}, edition);
    return result.exit_code;
  }

  std::string Snap(const std::string& name) const { return (folder / name).string(); }
  RgbImage Read(const std::string& name) const { return ReadPng(folder / name); }
};

}  // namespace testsupport
