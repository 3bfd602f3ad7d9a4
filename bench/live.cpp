// Live operation (--clock=real) on SDL's disk audio driver: the host CPU a program takes per
// wall second, and its wall time against its virtual time. Cases: reception of an M1 picture
// from the capture stream (headless and in the window), transmission of an M1 picture to the
// playback stream, and each program idle on its first screen (headless and in the window). The
// window cases need a display: run under "xvfb-run -a"; without one they are left out.
// Each case runs twice, for 2 s and for the full time: the difference of the two is the cost of
// operation without the program's start-up (loading, SDL's set-up), and the longer run's wall
// time beyond the shorter one's is compared with the virtual time between them.
// Usage: bench_live [seconds per case, default 30] [only the cases whose name holds this]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/signalgen/signalgen.h"
#include "tests/support/colour_send.h"
#include "tests/support/receive_run.h"
#include "tests/support/station_folder.h"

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
  std::printf("%-24s %7.4f CPU s per wall s   wall %6.2f s for %5.1f s virtual (%+.2f%%; whole run %6.2f s, "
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
        return Exec(folder / "VELDO30.EXE", folder,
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

  struct Program {
    const char* name;
    const char* file;
  };
  const Program programs[] = {{"VELDO30", "VELDO30.EXE"}, {"KIRPO30", "KIRPO30.EXE"}, {"IFADJUST", "IFADJUST.EXE"},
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
