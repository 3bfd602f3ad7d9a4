#include "pc/machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <unordered_map>

#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/modules.h"
#include "pc/pit.h"
#include "pc/spinwatch.h"

namespace pc {
namespace {

Options g_options;
ProgramInfo g_program{"PROGRAM.EXE"};
long g_heap_budget = 400000;
long g_heap_used = 0;
std::unordered_map<void*, std::size_t> g_blocks;  // the blocks taken and not given back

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

// ---- the launcher's options: every name, its valid forms and their check ----

bool IsNumber(const std::string& v, double lo, double hi, bool integer) {
  if (v.empty()) return false;
  char* end = nullptr;
  const double x = std::strtod(v.c_str(), &end);
  if (end == nullptr || *end != '\0' || !(x >= lo && x <= hi)) return false;
  return !integer || x == static_cast<double>(static_cast<long long>(x));
}

bool IsOneOf(const std::string& v, std::string_view forms) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = forms.find('|', start);
    if (forms.substr(start, bar - start) == v) return true;
    if (bar == std::string_view::npos) return false;
    start = bar + 1;
  }
}

// A port address in hexadecimal, with or without "0x", "$" or a trailing "h"; -1 otherwise.
long HexPort(std::string v) {
  if (v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0)
    v = v.substr(2);
  else if (!v.empty() && v[0] == '$')
    v = v.substr(1);
  else if (!v.empty() && (v.back() == 'h' || v.back() == 'H'))
    v.pop_back();
  if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return -1;
  return std::strtol(v.c_str(), nullptr, 16);
}

bool IsPortOf(const std::string& v, std::initializer_list<long> ports) {
  const long p = HexPort(v);
  for (long q : ports) {
    if (p == q) return true;
  }
  return false;
}

bool WithPrefix(const std::string& v, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  return v.size() > n && v.compare(0, n, prefix) == 0;
}

struct OptionSpec {
  const char* name;
  const char* forms;                        // how the value is written, as the help and the refusals show it
  const char* meaning;                      // for the help
  bool (*valid)(const std::string& value);  // nullptr: the forms list the only values
};

// The options every program takes; the devices read them when the machine is wired up.
const OptionSpec kOptionTable[] = {
    {"dir", "FOLDER", "the station folder (the DOS current directory, drive C:); it holds the programs",
     [](const std::string& v) { return !v.empty(); }},
    {"front", "headless|window|auto", "headless (default) or an SDL2 window; auto: a window when there is a display",
     nullptr},
    {"clock", "simulated|real",
     "simulated time (repeatable, fast; the default headless) or real time (the default in a window)", nullptr},
    {"script", "FILE", "a key script", [](const std::string& v) { return !v.empty(); }},
    {"keys", "\"KEYS\"", "a key script given in place", [](const std::string&) { return true; }},
    {"max-seconds", "N", "stop the machine after N virtual seconds (N > 0)",
     [](const std::string& v) { return IsNumber(v, 1e-9, 1e9, false); }},
    {"snap-at-exit", "FILE.png", "the monitor as a PNG picture when the program ends",
     [](const std::string& v) { return !v.empty(); }},
    {"text-at-exit", "FILE.txt", "the text screen when the program ends",
     [](const std::string& v) { return !v.empty(); }},
    {"audio-in", "wav:FILE|capture|loopback|silence",
     "the radio: a recording (any format libsndfile reads), the sound card, the speaker looped back, nothing",
     [](const std::string& v) { return WithPrefix(v, "wav:") || IsOneOf(v, "capture|loopback|silence"); }},
    {"audio-out", "wav:FILE|playback|none", "where the speaker's tones go",
     [](const std::string& v) { return WithPrefix(v, "wav:") || IsOneOf(v, "playback|none"); }},
    {"speaker", "tone|square", "the speaker's sound: a sine of its frequency (default) or the square wave itself",
     nullptr},
    {"audio-rate", "8000..192000", "the sample rate of the sound card and of the WAV output (default 44100)",
     [](const std::string& v) { return IsNumber(v, 8000, 192000, true); }},
    {"lpt", "378|278|3BC|368|268", "the printer port of the interface, hexadecimal (default 378)",
     [](const std::string& v) {
       return IsPortOf(v, {0x378, 0x278, 0x3BC, 0x368, 0x268});
     }},
    {"interface", "connected|none", "the interface on the printer port (default connected)", nullptr},
    {"if-demod", "fm|am", "the interface's demodulator (default fm)", nullptr},
    {"if-low-hz", "HZ", "the frequency of converter level 0 (default 1550)",
     [](const std::string& v) { return IsNumber(v, 1e-9, 1e6, false); }},
    {"if-high-hz", "HZ", "the frequency of the converter's top level (default 2300)",
     [](const std::string& v) { return IsNumber(v, 1e-9, 1e6, false); }},
    {"if-sync-hz", "HZ", "the centre of the sync band (default 1200)",
     [](const std::string& v) { return IsNumber(v, 1e-9, 1e6, false); }},
    {"if-sync-width", "HZ", "the width of the sync band (default 180)",
     [](const std::string& v) { return IsNumber(v, 1e-9, 1e6, false); }},
    {"if-am-full", "LEVEL", "the AM envelope level of the converter's top value (default 0.5)",
     [](const std::string& v) { return IsNumber(v, 1e-9, 1e6, false); }},
    {"serial-in", "none|square:HZ|wav:FILE", "the signal on the serial port's modem-status input (FREQSCAN)",
     [](const std::string& v) {
       return v == "none" || WithPrefix(v, "wav:") ||
              (WithPrefix(v, "square:") && IsNumber(v.substr(7), 1e-9, 1e6, false));
     }},
    {"serial-line", "cts|dsr|dcd|ri", "the modem-status line the signal is on (default cts)", nullptr},
    {"serial-port", "3F8|2F8|3E8|2E8", "the serial port the signal is on, hexadecimal (default 3F8)",
     [](const std::string& v) {
       return IsPortOf(v, {0x3F8, 0x2F8, 0x3E8, 0x2E8});
     }},
    {"free-space", "BYTES", "the station drive's free space at the start: writes fill it, fail when it is full",
     [](const std::string& v) { return IsNumber(v, 0, 2147483647.0, true); }},
    {"drives", "LETTERS", "the valid drive letters, C (the station's drive) among them (default C)",
     [](const std::string& v) {
       return v.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") == std::string::npos &&
              v.find_first_of("Cc") != std::string::npos;
     }},
    {"start-time", "\"YYYY-MM-DD HH:MM:SS\"",
     "the clocks' start in simulated time: a date and time that exist, 1900..2999",
     [](const std::string& v) {
       std::int64_t seconds = 0;
       return ParseStartTime(v, seconds);
     }},
    {"heap", "16384..655360", "the program's heap in bytes (default 400000)",
     [](const std::string& v) { return IsNumber(v, 16384, 655360, true); }},
    {"text-mode", "color|mono", "the text mode the machine starts in (default color)", nullptr},
    {"window-scale", "1..8", "the window's size in multiples of 640 x 480 (default 1)",
     [](const std::string& v) { return IsNumber(v, 1, 8, true); }},
    {"help", "", "these options", nullptr},
};

const OptionSpec* FindOption(const std::string& name) {
  for (const OptionSpec& o : kOptionTable) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

std::string FormOf(const OptionSpec& o) {
  std::string form = std::string("--") + o.name;
  if (*o.forms != '\0') form += std::string("=") + o.forms;
  return form;
}

// Empty when every option is known and its value valid; otherwise what is wrong and the forms.
std::string CheckOptions(const Options& options) {
  for (const auto& [name, value] : options.All()) {
    const OptionSpec* o = FindOption(name);
    if (o == nullptr) return "unknown option --" + name + " (--help lists the options)";
    if (*o->forms == '\0') {
      if (!options.GivenBare(name)) return "--" + name + " takes no value";
      continue;
    }
    const bool ok = !options.GivenBare(name) && (o->valid != nullptr ? o->valid(value) : IsOneOf(value, o->forms));
    if (!ok) {
      const std::string given = options.GivenBare(name) ? "--" + name + " without a value" : "--" + name + "=" + value;
      return "bad option " + given + ": the form is " + FormOf(*o) + ", " + o->meaning;
    }
  }
  return {};
}

void SetUpMachine(const Options& options) {
  ResetClock(ClockKind::kSimulated, 0);
  const ClockKind kind = ClockKindFor(options, OpenFrontEnd(options));
  SetClockKind(kind);
  ResetBus();
  ResetPit();
  g_heap_budget = static_cast<long>(options.GetInt("heap", 400000));
  FreeAllMem();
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
  StartSpinWatch(kind);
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
    } else if (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0 && name != "help") {
      value = argv[++i];
    } else {
      o.bare_.insert(name);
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

ClockKind ClockKindFor(const Options& options, bool window) {
  if (options.Has("clock")) return options.Get("clock") == "real" ? ClockKind::kReal : ClockKind::kSimulated;
  return window ? ClockKind::kReal : ClockKind::kSimulated;
}
const ProgramInfo& CurrentProgram() { return g_program; }

int ParamCount() { return static_cast<int>(g_options.ProgramArgs().size()); }

std::string ParamStr(int index) {
  if (index == 0) return std::string("C:\\") + g_program.dos_name;
  if (index < 1 || index > ParamCount()) return {};
  return g_options.ProgramArgs()[static_cast<std::size_t>(index - 1)];
}

void PrintOptionHelp(const char* program) {
  std::printf("%s: a program of the picture station on the virtual PC.\n", program);
  std::printf("usage: %s --dir FOLDER [options] [-- the program's own arguments]\n\noptions:\n", program);
  for (const OptionSpec& o : kOptionTable) {
    std::printf("  %s\n      %s\n", FormOf(o).c_str(), o.meaning);
  }
  std::printf(
      "\nA value follows \"=\" or comes as the next argument. Exit codes: the program's own (0, 1),\n"
      "a run-time error's number, 249 played out (headless: the audio input has run out, no key\n"
      "can come, and for %d virtual seconds the screen has not changed and no file was written),\n"
      "250 run-time limit, 251 waiting for a key no script gives, 252 switched off, 253 bad\n"
      "options, 254 the program spins (20 virtual seconds without a keyboard look or a wait).\n",
      kQuietSeconds);
}

int RunProgramWith(const Options& options, const ProgramInfo& info, void (*program)()) {
  if (const std::string wrong = CheckOptions(options); !wrong.empty()) {
    std::fprintf(stderr, "%s: %s\n", info.dos_name, wrong.c_str());
    return kExitLaunchError;
  }
  g_options = options;
  g_program = info;
  int code = 0;
  bool started = false;
  try {
    SetUpMachine(options);
    started = true;
    StartPlayedOutWatch();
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
  FreeAllMem();
  return code;
}

void StartMachine(const Options& options, const ProgramInfo& info) {
  g_options = options;
  g_program = info;
  SetUpMachine(options);
}

int RunOnMachine(void (*body)(), double max_seconds) {
  g_time_limit.limit = max_seconds > 0 ? Now() + FromSeconds(max_seconds) : kNever;
  EventsChanged();
  int code = 0;
  try {
    body();
  } catch (const ProgramExit& e) {
    code = e.code;
    FreeAllMem();
  } catch (const MachineStop& e) {
    code = e.code;
    FreeAllMem();
  }
  g_time_limit.limit = kNever;
  EventsChanged();
  return code;
}

void EndMachine() {
  try {
    StopFrontEnd(0);
  } catch (const MachineStop&) {
  } catch (const ProgramExit&) {
  }
  ShutdownAudio();
  ShutdownGraphics();
  ShutdownDos();
  FreeAllMem();
}

int RunProgram(int argc, char** argv, const ProgramInfo& info, void (*program)()) {
  const Options options = Options::Parse(argc, argv);
  if (options.GivenBare("help")) {
    PrintOptionHelp(info.dos_name);
    return 0;
  }
  return RunProgramWith(options, info, program);
}

void* GetMem(std::size_t size) {
  Spend(cost::kCall);
  if (g_heap_used + static_cast<long>(size) > g_heap_budget) RunError(203);
  void* p = ::operator new(size, std::nothrow);
  if (p == nullptr) RunError(203);
  g_heap_used += static_cast<long>(size);
  g_blocks[p] = size;
  return p;
}

void FreeMem(void* block, std::size_t size) {
  Spend(cost::kCall);
  if (block == nullptr) return;
  g_blocks.erase(block);
  ::operator delete(block);
  g_heap_used -= static_cast<long>(size);
}

void FreeAllMem() {
  for (const auto& [block, size] : g_blocks) ::operator delete(block);
  g_blocks.clear();
  g_heap_used = 0;
}

long MaxAvail() { return g_heap_budget - g_heap_used; }
long MemAvail() { return g_heap_budget - g_heap_used; }

void ResetMachineForTest(ClockKind kind) {
  g_options = Options{};
  ResetClock(kind, 0);
  ResetBus();
  ResetPit();
  FreeAllMem();
}

}  // namespace pc
