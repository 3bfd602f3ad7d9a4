#include "pc/front.h"

#include <cstdio>
#include <cstdlib>

#include "pc/modules.h"

namespace pc {
namespace {
bool g_window = false;
}

void StartFrontEnd(const Options& options) {
  std::string front = options.Get("front", "headless");
  g_window = false;
  if (front == "window" || (front == "auto" && std::getenv("DISPLAY") != nullptr)) {
    g_window = StartWindowFrontEnd(options);
    if (!g_window && front == "window") std::fprintf(stderr, "no window could be opened: running headless\n");
  }
  if (!g_window) StartHeadlessFrontEnd(options);
  StartKeyScript(options);
}

void StopFrontEnd(int exit_code) {
  WriteExitOutputs(GetOptions());
  if (g_window) {
    StopWindowFrontEnd(exit_code);
  } else {
    StopHeadlessFrontEnd(exit_code);
  }
}

}  // namespace pc
