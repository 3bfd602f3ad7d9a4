// A headless run ends by itself once nothing more can happen: the input has run out, no key can
// come, and the screen has stayed the same with no file written for the quiet span. A window
// runs in real time unless told otherwise; headless keeps simulated time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pc/clock.h"
#include "pc/files.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "tests/support/station_folder.h"

namespace pc {
namespace {

constexpr double kQuiet = kQuietSeconds;
double g_ended_at = 0;

// Polls the keyboard until virtual time t, noting the time.
void PollUntil(Time t) {
  while (Now() < t) {
    (void)KeyPressed();
    Delay(100);
    g_ended_at = ToSeconds(Now());
  }
}

void PollForever() { PollUntil(kNever); }

// A change every `every` seconds, then quiet: on the screen or in a file.
template <bool kFile>
void ChangeEvery(double every, double until) {
  for (int n = 0;; ++n) {
    if (ToSeconds(Now()) < until) {
      if (kFile) {
        TextFile f;
        f.Assign("LOG.TXT");
        f.Rewrite();
        f.WriteLn("line");
        f.Close();
      } else {
        GotoXY(1 + n % 70, 1);
        Write("*");
      }
    }
    PollUntil(Now() + FromSeconds(every));
  }
}

void DrawFor500() { ChangeEvery<false>(kQuiet - 20, 500); }
void WriteFor500() { ChangeEvery<true>(kQuiet - 20, 500); }

struct QuietRun {
  testsupport::TempStationFolder folder;
  int Go(void (*body)(), const std::string& keys = {}, double max_seconds = 3000) {
    Options o;
    o.Set("dir", folder.path().string());
    o.Set("max-seconds", std::to_string(max_seconds));
    if (!keys.empty()) o.Set("keys", keys);
    g_ended_at = 0;
    return RunProgramWith(o, {"TEST.EXE"}, body);
  }
};

TEST(PlayedOut, AQuietRunEndsOnceNothingCanComeAndTheQuietSpanHasPassed) {
  // The changing bodies change at 0 and kQuiet - 20 s: the second change starts the span anew.
  const double after_changes = (kQuiet - 20) + kQuiet;
  struct Case {
    const char* what;
    void (*body)();
    const char* keys;
    double ends_at;  // virtual seconds: the last change plus the span (the watch looks once a second)
  } cases[] = {
      {"silence, no script", PollForever, "", kQuiet},
      {"the script's last key at 100 s", PollForever, "key a; at 100 key b", 100 + kQuiet},
      {"the screen changes now and then", DrawFor500, "", after_changes},
      {"a file is written now and then", WriteFor500, "", after_changes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QuietRun run;
    EXPECT_EQ(run.Go(c.body, c.keys), kExitPlayedOut);
    EXPECT_GE(g_ended_at, c.ends_at - 0.2);  // the body notes the time every 0.1 s
    EXPECT_LE(g_ended_at, c.ends_at + 1.0);
  }
}

TEST(PlayedOut, AnInputThatCanStillGiveSomethingKeepsTheRunGoing) {
  QuietRun run;
  // The loopback carries the program's own speaker: it never runs out.
  Options o;
  o.Set("dir", run.folder.path().string());
  o.Set("max-seconds", std::to_string(2 * kQuiet));
  o.Set("audio-in", "loopback");
  EXPECT_EQ(RunProgramWith(o, {"TEST.EXE"}, PollForever), kExitTimeLimit);
  // A key script with a key still to come.
  EXPECT_EQ(run.Go(PollForever, "at 1000 key a", 2 * kQuiet), kExitTimeLimit);
}

ClockKind g_kind = ClockKind::kSimulated;
void NoteClock() { g_kind = CurrentClockKind(); }

TEST(ClockChoice, TheRunTakesTheClockOfTheFrontEndItOpened) {
  testsupport::TempStationFolder folder;
  auto run = [&](const char* front, const char* clock) {
    Options o;
    o.Set("dir", folder.path().string());
    o.Set("front", front);
    if (clock != nullptr) o.Set("clock", clock);
    g_kind = ClockKind::kSimulated;
    EXPECT_EQ(RunProgramWith(o, {"TEST.EXE"}, NoteClock), 0);
    return g_kind;
  };
  // A window that cannot be opened leaves a headless run in simulated time.
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  EXPECT_EQ(run("window", nullptr), ClockKind::kSimulated);
  EXPECT_EQ(run("auto", nullptr), ClockKind::kSimulated);
  // SDL's dummy video driver opens a window without a display.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  EXPECT_EQ(run("window", nullptr), ClockKind::kReal);
  EXPECT_EQ(run("window", "simulated"), ClockKind::kSimulated);
  EXPECT_EQ(run("headless", nullptr), ClockKind::kSimulated);
  unsetenv("SDL_VIDEODRIVER");
  if (display != nullptr) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
}  // namespace pc
