#include "pc/machine.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/modules.h"
#include "pc/pit.h"

namespace pc {
namespace {

Options g_options;
ProgramInfo g_program{"PROGRAM.EXE"};
long g_heap_budget = 400000;
long g_heap_used = 0;

// Ends the run when virtual time passes --max-seconds.
class TimeLimit : public EventSource {
 public:
  Time limit = kNever;
  Time NextEvent() const override { return limit; }
  void Fire(Time) override {
    limit = kNever;
    StopMachine("the run-time limit was reached", kExitTimeLimit);
  }
};
TimeLimit g_time_limit;

void SetUpMachine(const Options& options) {
  const std::string kind = options.Get("clock", "simulated");
  ResetClock(kind == "real" ? ClockKind::kReal : ClockKind::kSimulated, 0);
  ResetBus();
  ResetPit();
  g_heap_budget = static_cast<long>(options.GetInt("heap", 400000));
  g_heap_used = 0;
  InitBios(options);
  InitRuntime(options);
  InitDos(options);
  InitCmos(options);
  InitGraphics(options);
  InitAudio(options);
  InitInterface(options);
  InitSerial(options);
  double max_seconds = options.GetDouble("max-seconds", 0.0);
  g_time_limit.limit = max_seconds > 0 ? FromSeconds(max_seconds) : kNever;
  AddEventSource(&g_time_limit);
  StartFrontEnd(options);
  AlignHostClock();
}

}  // namespace

[[noreturn]] void Halt(int code) { throw ProgramExit{code}; }

[[noreturn]] void StopMachine(std::string reason, int code) { throw MachineStop{std::move(reason), code}; }

std::string_view RunErrorText(int code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 6: return "Invalid file handle";
    case 12: return "Invalid file access code";
    case 15: return "Invalid drive number";
    case 100: return "Disk read error";
    case 101: return "Disk write error";
    case 102: return "File not assigned";
    case 103: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    case 106: return "Invalid numeric format";
    case 200: return "Division by zero";
    case 201: return "Range check error";
    case 203: return "Heap overflow error";
    case 204: return "Invalid pointer operation";
    default: return "Run-time error";
  }
}

[[noreturn]] void RunError(int code, std::string_view detail) {
  std::string text = "Runtime error " + std::to_string(code) + ": " + std::string(RunErrorText(code));
  if (!detail.empty()) text += " (" + std::string(detail) + ")";
  std::fprintf(stderr, "%s\n", text.c_str());
  throw ProgramExit{code};
}

Options Options::Parse(int argc, char** argv) {
  Options o;
  bool program_args = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (program_args) {
      o.program_args_.push_back(a);
      continue;
    }
    if (a == "--") {
      program_args = true;
      continue;
    }
    if (a.rfind("--", 0) != 0) {
      o.program_args_.push_back(a);  // a bare word is the program's own argument
      continue;
    }
    std::string name = a.substr(2);
    std::string value = "1";
    auto eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    } else if (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) {
      value = argv[++i];
    }
    o.values_[name] = value;
  }
  return o;
}

std::string Options::Get(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

long long Options::GetInt(const std::string& name, long long fallback) const {
  auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  char* end = nullptr;
  long long v = std::strtoll(it->second.c_str(), &end, 0);
  return end != nullptr && *end == '\0' && end != it->second.c_str() ? v : fallback;
}

double Options::GetDouble(const std::string& name, double fallback) const {
  auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  char* end = nullptr;
  double v = std::strtod(it->second.c_str(), &end);
  return end != nullptr && *end == '\0' && end != it->second.c_str() ? v : fallback;
}

const Options& GetOptions() { return g_options; }
const ProgramInfo& CurrentProgram() { return g_program; }

int ParamCount() { return static_cast<int>(g_options.ProgramArgs().size()); }

std::string ParamStr(int index) {
  if (index == 0) return std::string("C:\\") + g_program.dos_name;
  if (index < 1 || index > ParamCount()) return {};
  return g_options.ProgramArgs()[static_cast<std::size_t>(index - 1)];
}

int RunProgramWith(const Options& options, const ProgramInfo& info, void (*program)()) {
  g_options = options;
  g_program = info;
  int code = 0;
  bool started = false;
  try {
    SetUpMachine(options);
    started = true;
    program();
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (const MachineStop& e) {
    std::fprintf(stderr, "machine stopped: %s\n", e.reason.c_str());
    code = e.code;
  }
  if (started) {
    try {
      StopFrontEnd(code);
    } catch (const MachineStop& e) {
      std::fprintf(stderr, "machine stopped: %s\n", e.reason.c_str());
    } catch (const ProgramExit&) {
    }
  }
  ShutdownAudio();
  ShutdownGraphics();
  ShutdownDos();
  return code;
}

int RunProgram(int argc, char** argv, const ProgramInfo& info, void (*program)()) {
  return RunProgramWith(Options::Parse(argc, argv), info, program);
}

void* GetMem(std::size_t size) {
  Spend(cost::kCall);
  if (g_heap_used + static_cast<long>(size) > g_heap_budget) RunError(203);
  void* p = ::operator new(size, std::nothrow);
  if (p == nullptr) RunError(203);
  g_heap_used += static_cast<long>(size);
  return p;
}

void FreeMem(void* block, std::size_t size) {
  Spend(cost::kCall);
  if (block == nullptr) return;
  ::operator delete(block);
  g_heap_used -= static_cast<long>(size);
}

long MaxAvail() { return g_heap_budget - g_heap_used; }
long MemAvail() { return g_heap_budget - g_heap_used; }

void DisableInterrupts() { Spend(1); }
void EnableInterrupts() { Spend(1); }

void ResetMachineForTest(ClockKind kind) {
  g_options = Options{};
  ResetClock(kind, 0);
  ResetBus();
  ResetPit();
  g_heap_used = 0;
}

}  // namespace pc
