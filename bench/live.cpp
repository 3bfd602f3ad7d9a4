// Live operation (--clock=real) on SDL's disk audio driver: the host CPU a program takes per
// wall second, and its wall time against its virtual time. Cases: reception of an M1 picture
// from the capture stream (headless and in the window), transmission of an M1 picture to the
// playback stream, and each program idle on its first screen (headless and in the window). The
// window cases need a display: run under "xvfb-run -a"; without one they are left out.
// Each case runs twice, for 2 s and for the full time: the difference of the two is the cost of
// operation without the program's start-up (loading, SDL's set-up), and the longer run's wall
// time beyond the shorter one's is compared with the virtual time between them.
// Key latency (window cases only, xdotool needed): a program runs in the window on the capture
// stream (an M1 picture) or on silence; once a second a key is sent to it, and the time from the
// key sent to the program's answer on the screen is taken (the window polled every millisecond):
// least, median and most of each 10 s, and of the whole run.
// Usage: bench_live [seconds per case, default 30] [only the cases whose name holds this]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/signalgen/signalgen.h"
#include "tests/support/colour_send.h"
#include "tests/support/receive_run.h"
#include "tests/support/station_folder.h"

// Last: Xlib's macros (None, Success, ...) would clash with the names of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::TempStationFolder;

constexpr int kRate = 44100;

struct Usage {
  double cpu = 0;   // user and system seconds of the child
  double wall = 0;  // seconds
  int status = -1;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Runs body in a child process and measures it.
template <typename Body>
Usage Measure(Body body) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  Usage u;
  rusage ru{};
  int status = 0;
  if (pid < 0 || wait4(pid, &status, 0, &ru) < 0) return u;
  u.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  u.cpu = Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
  u.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return u;
}

int Exec(const fs::path& program, const TempStationFolder& folder, const std::vector<std::string>& options) {
  std::vector<std::string> args = {program.string(), "--dir", folder.path().string()};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Quiet: the programs' own messages would only interleave with the table.
  std::freopen("/dev/null", "w", stdout);
  execve(argv[0], argv.data(), environ);
  return 127;
}

constexpr double kShort = 2.0;

void Report(const char* name, double virtual_seconds, const Usage& brief, const Usage& full) {
  const double wall = full.wall - brief.wall, span = virtual_seconds - kShort;
  std::printf(
      "%-24s %7.4f CPU s per wall s   wall %6.2f s for %5.1f s virtual (%+.2f%%; whole run %6.2f s, "
      "%.2f CPU s)   exit %d\n",
      name, wall > 0 ? (full.cpu - brief.cpu) / wall : 0.0, wall, span, 100.0 * (wall - span) / span, full.wall,
      full.cpu, full.status);
  std::fflush(stdout);
}

// Runs the case for kShort and for seconds virtual seconds.
const char* g_only = "";

template <typename Case>
void Bench(const char* name, double seconds, Case run) {
  if (std::string(name).find(g_only) == std::string::npos) return;
  const Usage brief = run(kShort);
  const Usage full = run(seconds);
  Report(name, seconds, brief, full);
}

void UseDiskAudio(const fs::path& in, const fs::path& out) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
}

// An M1 picture after a second of silence, as raw 32-bit floats at kRate.
void WriteM1Capture(const fs::path& path, double seconds) {
  signalgen::Signal signal(kRate, 0.5, 0);
  signalgen::SstvOptions options;
  options.vis = false;
  signalgen::AppendSstv(signal, signalgen::SstvMode::kMartinM1, signalgen::TestPicture(320, 256), options);
  signalgen::RecordOptions record;
  record.lead_silence = 1.0;
  std::vector<double> sound = signalgen::Record(signal, record);
  sound.resize(static_cast<std::size_t>((seconds + 2) * kRate), 0.0);
  std::vector<float> f(sound.begin(), sound.end());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size() * sizeof(float)));
}

// ---- key latency ----

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The top-level window of process pid, 0 while there is none.
Window WindowOf(Display* display, pid_t pid) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr) {
      if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) found = children[i];
      XFree(data);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The pixels of a rectangle of the window.
std::vector<unsigned long> Grab(Display* display, Window window, int x, int y, int w, int h) {
  std::vector<unsigned long> pixels;
  XImage* image =
      XGetImage(display, window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<std::size_t>(w * h));
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) pixels.push_back(XGetPixel(image, i, j));
  }
  XDestroyImage(image);
  return pixels;
}

// Sends one key to the window with xdotool.
void SendKey(Window window, const char* key) {
  const std::string id = std::to_string(window);
  const char* args[] = {"xdotool", "key", "--window", id.c_str(), key, nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char* const*>(args), environ) != 0) return;
  int status = 0;
  waitpid(pid, &status, 0);
}

// Seconds from sending key until the rectangle changes; -1 after 5 s without a change.
double KeyToScreen(Display* display, Window window, const char* key, int x, int y, int w, int h) {
  const std::vector<unsigned long> before = Grab(display, window, x, y, w, h);
  const auto sent = std::chrono::steady_clock::now();
  std::thread sender([&] { SendKey(window, key); });
  double latency = -1;
  while (Since(sent) < 5) {
    if (Grab(display, window, x, y, w, h) != before) {
      latency = Since(sent);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  sender.join();
  return latency;
}

// A key latency case: a program in the window, the keys that bring it to the screen measured,
// and the keys sent there in turn, each changing the rectangle x, y, w, h of the window; those
// marked are measured.
struct LatencyCase {
  const char* name;
  const char* program;
  std::string input;
  std::vector<const char*> entry;
  std::vector<std::pair<const char*, bool>> keys;
  int x, y, w, h;
};

void KeyLatency(const LatencyCase& c, double seconds, const TempStationFolder& folder) {
  if (std::string(c.name).find(g_only) == std::string::npos) return;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stderr);  // SDL's notes and the machine's last word
    _exit(Exec(folder / c.program, folder,
               {"--front=window", "--clock=real", "--audio-in=" + c.input, "--audio-rate=" + std::to_string(kRate),
                "--max-seconds=" + std::to_string(seconds + 60)}));
  }
  Window window = 0;
  while (window == 0 && Since(start) < 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window = WindowOf(display, pid);
  }
  std::printf("%-24s", c.name);
  std::vector<double> all;
  if (window != 0) {
    std::this_thread::sleep_for(std::chrono::seconds(4));  // past the title screen
    for (const char* key : c.entry) {
      SendKey(window, key);
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::size_t turn = 0;
    for (double from = Since(start); Since(start) < seconds; from += 10) {
      std::vector<double> part;
      while (Since(start) < from + 10 && Since(start) < seconds) {
        const auto& [key, measured] = c.keys[turn++ % c.keys.size()];
        const double latency = KeyToScreen(display, window, key, c.x, c.y, c.w, c.h);
        if (measured) part.push_back(latency);
        // 1 to 1.5 s on: the keys fall at all points of the program's own cycles.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 + static_cast<int>(turn * 137 % 500)));
      }
      if (part.empty()) continue;
      std::sort(part.begin(), part.end());
      std::printf("  %3.0f s: %.2f/%.2f/%.2f", from, part.front(), part[part.size() / 2], part.back());
      std::fflush(stdout);
      all.insert(all.end(), part.begin(), part.end());
    }
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  XCloseDisplay(display);
  std::sort(all.begin(), all.end());
  if (all.empty()) {
    std::printf("  no window\n");
  } else {
    std::printf("\n%-24s least %.3f s, median %.3f s, most %.3f s of %zu keys (-1: no change within 5 s)\n", "",
                all.front(), all[all.size() / 2], all.back(), all.size());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  if (argc > 2) g_only = argv[2];
  const bool display = std::getenv("DISPLAY") != nullptr;
  const std::string rate = "--audio-rate=" + std::to_string(kRate);
  std::vector<std::string> fronts = {"headless"};
  if (display) fronts.push_back("window");
  std::printf("live operation, %.0f s per case%s\n", seconds, display ? "" : " (no display: headless only)");
  std::fflush(stdout);

  for (const std::string& front : fronts) {
    TempStationFolder folder;
    folder.Install("VELDO30.EXE");
    folder.Install("HICOL32.BGI");
    testsupport::ReceiverSetup(27).WriteTo(folder);
    WriteM1Capture(folder / "in.raw", seconds);
    UseDiskAudio(folder / "in.raw", folder / "out.raw");
    Bench(("receive M1, " + front).c_str(), seconds, [&](double s) {
      return Measure([&] {
        return Exec(
            folder / "VELDO30.EXE", folder,
            {"--front=" + front, "--clock=real", "--audio-in=capture", rate, "--max-seconds=" + std::to_string(s)});
      });
    });
  }

  {
    TempStationFolder folder;
    UseDiskAudio(folder / "in.raw", folder / "out.raw");
    const signalgen::Picture card = signalgen::TestPicture(320, 240);
    testsupport::SendOptions options;
    options.rate = kRate;
    options.machine = {{"clock", "real"}, {"audio-out", "playback"}};
    Bench("transmit M1, headless", seconds, [&](double s) {
      return Measure([&] {
        std::freopen("/dev/null", "w", stdout);
        return testsupport::TransmitCard(folder, 27, card, s, options).exit_code;
      });
    });
  }

  if (display) {
    // IFADJUST's AM scope reads the interface without a pause and ends on any key, which the
    // menu takes as its next choice: "7" from the scope opens a DC table (a text screen that
    // waits for a key; measured), "8" the scope again (not measured). The station's receive
    // screen reads a key at the start of a line (0.45 s in M1): a mode key changes its caption.
    TempStationFolder folder;
    for (const auto& entry : fs::directory_iterator(testsupport::BuiltStationFolder())) {
      folder.Install(entry.path().filename().string());
    }
    testsupport::ReceiverSetup(27).WriteTo(folder);
    WriteM1Capture(folder / "in.raw", seconds + 60);
    UseDiskAudio(folder / "in.raw", folder / "out.raw");
    for (const char* input : {"capture", "silence"}) {
      const std::string in = input;
      KeyLatency({("key latency IFADJUST, " + in).c_str(),
                  "IFADJUST.EXE",
                  in,
                  {"8"},
                  {{"7", true}, {"8", false}},
                  150,
                  0,
                  340,
                  20},
                 seconds, folder);
      KeyLatency({("key latency VELDO30, " + in).c_str(),
                  "VELDO30.EXE",
                  in,
                  {},
                  {{"F8", true}, {"F7", true}},
                  390,
                  50,
                  250,
                  16},
                 seconds, folder);
    }
  }

  struct Program {
    const char* name;
    const char* file;
  };
  const Program programs[] = {{"VELDO30", "VELDO30.EXE"},
                              {"KIRPO30", "KIRPO30.EXE"},
                              {"IFADJUST", "IFADJUST.EXE"},
                              {"FREQSCAN", "FREQSCAN.EXE"}};
  const double idle = seconds / 2;
  for (const std::string& front : fronts) {
    for (const Program& p : programs) {
      TempStationFolder folder;
      for (const auto& entry : fs::directory_iterator(testsupport::BuiltStationFolder())) {
        folder.Install(entry.path().filename().string());
      }
      testsupport::ReceiverSetup(27).WriteTo(folder);
      Bench((std::string(p.name) + " idle, " + front).c_str(), idle, [&](double s) {
        return Measure([&] {
          return Exec(folder / p.file, folder,
                      {"--front=" + front, "--clock=real", "--audio-in=silence", "--max-seconds=" + std::to_string(s)});
        });
      });
    }
  }
  return 0;
}
