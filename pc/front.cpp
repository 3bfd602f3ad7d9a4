#include "pc/front.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/audio.h"
#include "pc/clock.h"
#include "pc/files.h"
#include "pc/modules.h"
#include "pc/video.h"

namespace pc {
namespace {
bool g_window = false;

// Ends a headless run once nothing more can happen (kExitPlayedOut). Looks once a virtual
// second; the monitor is only captured once the input has run out and no key can come.
class PlayedOutWatch : public EventSource {
 public:
  Time next = kNever;
  bool quiet = false;  // the inputs have run out; since quiet_since nothing has changed
  Time quiet_since = 0;
  std::uint64_t file_changes = 0;
  Frame shown;
  Frame scratch;

  Time NextEvent() const override { return next; }
  bool WakesProgram() const override { return false; }
  void Fire(Time now) override {
    next = now + kUnitsPerSecond;
    if (!AudioInputRunOut() || !KeyScriptDone()) {
      quiet = false;
      return;
    }
    CaptureFrame(scratch);
    const bool same = quiet && FileChanges() == file_changes && scratch.width == shown.width &&
                      scratch.height == shown.height && scratch.rgb == shown.rgb;
    if (!same) {
      quiet = true;
      quiet_since = now;
      file_changes = FileChanges();
      std::swap(shown, scratch);
      return;
    }
    if (now - quiet_since < static_cast<Time>(kQuietSeconds) * kUnitsPerSecond) return;
    next = kNever;
    const std::string input =
        AudioInput() == AudioInputKind::kWav ? "the recording has played out" : "the audio input is silent";
    StopMachine("nothing more can happen: " + input + ", no key can come, and for " + std::to_string(kQuietSeconds) +
                    " virtual seconds the screen has not changed and no file was written",
                kExitPlayedOut);
  }
};
PlayedOutWatch g_played_out;

}  // namespace

bool OpenFrontEnd(const Options& options) {
  const std::string front = options.Get("front", "headless");
  g_window = false;
  if (front == "window" || (front == "auto" && std::getenv("DISPLAY") != nullptr)) {
    g_window = StartWindowFrontEnd(options);
    if (!g_window && front == "window") std::fprintf(stderr, "no window could be opened: running headless\n");
  }
  return g_window;
}

void StartFrontEnd(const Options& options) {
  if (!g_window) StartHeadlessFrontEnd(options);
  StartKeyScript(options);
}

void StartPlayedOutWatch() {
  g_played_out = PlayedOutWatch{};
  if (g_window) return;  // a window can always give a key
  g_played_out.next = Now() + kUnitsPerSecond;
  AddEventSource(&g_played_out);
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
