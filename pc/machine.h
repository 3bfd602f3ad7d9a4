// One virtual PC: wires the devices together from the launcher's options and runs one program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pc/clock.h"

namespace pc {

// Thrown by Halt: the program ends with this exit code. Caught by RunProgram.
struct ProgramExit {
  int code;
};

// Thrown when the machine itself stops (time limit, key script exhausted, window closed).
struct MachineStop {
  std::string reason;
  int code;
};

// Exit codes of machine stops; a program's own codes are 0 and 1, run-time errors their number.
// kExitPlayedOut: a headless run in which nothing more can happen. The audio input has run out
// (a recording has played to its end, or the input is silence), no key can come (no key script,
// or its last command has been carried out), and then for kQuietSeconds of virtual time the
// monitor has shown the same picture and no file was changed. The span is longer than the
// longest picture a receiver draws (Scottie DX, about 269 s), so that a picture in progress when
// the input ran out is finished, even where its last lines look like the screen under them.
constexpr int kExitPlayedOut = 249;
constexpr int kQuietSeconds = 300;
constexpr int kExitTimeLimit = 250;
constexpr int kExitScriptEnded = 251;
constexpr int kExitPowerOff = 252;
constexpr int kExitLaunchError = 253;
constexpr int kExitSpinning = 254;  // the program ran on without a keyboard look or a wait

[[noreturn]] void Halt(int code = 0);
[[noreturn]] void StopMachine(std::string reason, int code);

// Ends the program with the run time's error report: "Runtime error <code>: <text> (<detail>)".
// Codes follow the classic run time: 2 file not found, 3 path not found, 5 access denied,
// 100 disk read error, 101 disk write error, 102 file not assigned, 103 file not open,
// 104 not open for input, 105 not open for output, 106 invalid numeric format, 203 heap overflow.
[[noreturn]] void RunError(int code, std::string_view detail = {});
std::string_view RunErrorText(int code);

// The launcher's options: "--name=value" or "--name value"; "--flag" alone means "1". The
// machine knows every option and its forms: an unknown one or a bad value stops the launch
// (exit code 253), and --help lists them.
// Arguments after "--" are the program's own command line (only IFADJUST has one).
class Options {
 public:
  static Options Parse(int argc, char** argv);
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  std::string Get(const std::string& name, const std::string& fallback = {}) const;
  long long GetInt(const std::string& name, long long fallback) const;
  double GetDouble(const std::string& name, double fallback) const;
  void Set(const std::string& name, const std::string& value) {
    values_[name] = value;
    bare_.erase(name);
  }
  // Given on the command line without a value ("--flag").
  bool GivenBare(const std::string& name) const { return bare_.count(name) != 0; }
  const std::vector<std::string>& ProgramArgs() const { return program_args_; }
  std::vector<std::string>& ProgramArgs() { return program_args_; }
  const std::map<std::string, std::string>& All() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
  std::set<std::string> bare_;
  std::vector<std::string> program_args_;
};

const Options& GetOptions();

// The clock a run takes: --clock when given, else real time in a window (a person watches it)
// and simulated time headless.
ClockKind ClockKindFor(const Options& options, bool window);

struct ProgramInfo {
  const char* dos_name;  // "VELDO30.EXE": the program file's name in the station folder
};

// Builds the machine from the options, runs program() and returns the exit code. The common
// options: --dir (station folder), --front=headless|window|auto, --script FILE, --keys TEXT,
// --clock=simulated|real, --max-seconds N (virtual), --snap-at-exit FILE.png,
// --text-at-exit FILE.txt; each device documents its own.
int RunProgram(int argc, char** argv, const ProgramInfo& info, void (*program)());

// The same for tests: a machine from ready options, without parsing a command line.
int RunProgramWith(const Options& options, const ProgramInfo& info, void (*program)());

const ProgramInfo& CurrentProgram();

// One machine kept for many short runs (fuzz targets, replay tests): StartMachine sets it up
// from the options; each RunOnMachine runs body until it returns, the program ends or the
// machine stops, at most max_seconds of virtual time from now, and returns the exit code (0
// when body returned). A run that ends the program gives its heap back, as DOS does at a
// program's end; EndMachine shuts the machine down.
void StartMachine(const Options& options, const ProgramInfo& info);
int RunOnMachine(void (*body)(), double max_seconds);
void EndMachine();

// The program's command line (ParamCount/ParamStr of the run time).
int ParamCount();
std::string ParamStr(int index);

// The heap of the program: a DOS-sized budget (option --heap, bytes; default 400,000).
// GetMem ends the program with run-time error 203 when the budget is spent.
void* GetMem(std::size_t size);
void FreeMem(void* block, std::size_t size);
long MaxAvail();
long MemAvail();
// Gives back every block still taken (the program has ended).
void FreeAllMem();

// Interrupts off and on around timer accesses; they only cost time here.
inline void DisableInterrupts() { Spend(1); }
inline void EnableInterrupts() { Spend(1); }

// Machine set-up for unit tests of devices: a fresh clock, bus and timer, no program.
void ResetMachineForTest(ClockKind kind = ClockKind::kSimulated);

}  // namespace pc
