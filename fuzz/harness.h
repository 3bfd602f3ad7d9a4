// Fuzz targets of the station's readers of outside files, shared by the libFuzzer executables
// (fuzz/entry.cpp, clang with -fsanitize=fuzzer) and the replay test of the sanitizer build.
//
// One machine serves every input: it is started once in a station folder of its own with the
// driver and font files; each input is written to the file its reader reads, the station state
// that reader touches is reset, and the reader runs with a limit of virtual time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

struct Target {
  const char* name;
  const char* file;         // the DOS name (in the fuzz station folder) the input is written to
  void (*body)();           // the reader, run on the machine
  double max_seconds;       // the virtual time one input may take; reaching it is a finding
  bool own_screen = false;  // the reader opens a screen itself: the station's is not opened for it
  // The exit codes that the reader's rules allow an input to end the program with; any other
  // ending (a run-time error, a spin, a stop of the machine) is a finding.
  std::vector<int> allowed_exits = {};
  // Inputs shorter than this are written padded with zero bytes (a target about the values of a
  // file, not its length).
  std::size_t min_size = 0;
};

// The targets of this build's edition: the 32768-colour build has every reader, the 256-colour
// build (STATION_256) the readers that differ by edition, named with the suffix "_256".
const std::vector<Target>& Targets();
// The suffix of this build's target names: "" or "_256".
const char* TargetSuffix();
const Target* FindTarget(std::string_view name);

enum class Outcome {
  kRead,     // the reader returned
  kRefused,  // the program ended with an exit that the target allows
  kHang,     // the run reached its limit of virtual time
  kLeak,     // the reader returned with heap blocks still taken
  kEnded,    // the program ended with an exit that the target does not allow
};

// A finding: an outcome that no input may have.
inline bool IsFinding(Outcome o) { return o == Outcome::kHang || o == Outcome::kLeak || o == Outcome::kEnded; }

struct Result {
  Outcome outcome;
  int code;  // the exit code of a refusal or an ending
};

// Runs one input through the target's reader (the machine is started on first use).
Result RunInput(const Target& target, const std::uint8_t* data, std::size_t size);

// The station folder of the fuzz machine (a fresh temporary folder).
const std::string& FuzzFolder();

}  // namespace fuzz
