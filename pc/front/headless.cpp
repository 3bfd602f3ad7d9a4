#include <cstdio>
#include <fstream>

#include "pc/bios.h"
#include "pc/front.h"
#include "pc/front/script.h"
#include "pc/video.h"

namespace pc {
namespace {
// Taken before main, before anything could change the working directory.
const std::filesystem::path g_launch_dir = std::filesystem::current_path();
}  // namespace

std::filesystem::path LauncherPath(const std::string& name) {
  const std::filesystem::path p(name);
  return p.is_absolute() ? p : g_launch_dir / p;
}

std::string TextScreenDump() {
  std::string out;
  const std::uint16_t* cells = TextMemory();
  for (int row = 0; row < kScreenRows; ++row) {
    std::string line;
    for (int col = 0; col < kScreenColumns; ++col) {
      const char ch = static_cast<char>(cells[row * kScreenColumns + col] & 0xFF);
      line.push_back(ch == '\0' ? ' ' : ch);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

bool WriteSnapshot(const std::string& file) {
  const std::filesystem::path p = LauncherPath(file);
  if (WritePng(CaptureFrame(), p.string())) return true;
  std::fprintf(stderr, "cannot write the snapshot %s\n", p.c_str());
  return false;
}

bool WriteTextDump(const std::string& file) {
  const std::string text = TextScreenDump();
  if (file == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return true;
  }
  const std::filesystem::path p = LauncherPath(file);
  std::ofstream out(p, std::ios::binary);
  out << text;
  if (out.flush()) return true;
  std::fprintf(stderr, "cannot write the text screen to %s\n", p.c_str());
  return false;
}

// Headless, the monitor is only seen through snapshots and text dumps; the machine needs
// nothing set up for it.
void StartHeadlessFrontEnd(const Options&) {}
void StopHeadlessFrontEnd(int) {}

void WriteExitOutputs(const Options& options) {
  if (options.Has("snap-at-exit")) WriteSnapshot(options.Get("snap-at-exit"));
  if (options.Has("text-at-exit")) WriteTextDump(options.Get("text-at-exit"));
}

}  // namespace pc
