// The machine ends a simulated run whose program goes on without looking at the keyboard or
// waiting, and leaves programs alone that poll, read keys or wait now and then.
#include "pc/spinwatch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/runtime.h"

namespace pc {
namespace {

double g_stopped_at = 0;

// Busy for the given virtual seconds with calls that cost time but look at nothing.
void BusyFor(double seconds) {
  const Time until = Now() + FromSeconds(seconds);
  while (Now() < until) {
    GotoXY(1, 1);
    g_stopped_at = ToSeconds(Now());
  }
}

void SpinForever() { BusyFor(1e9); }

void PollForever() {
  for (;;) {
    BusyFor(5);
    (void)KeyPressed();
  }
}

// Two stretches just under the limit with a short wait between them, then the end.
void WorkWithPauses() {
  BusyFor(kSpinLimitSeconds - 2);
  Delay(1);
  BusyFor(kSpinLimitSeconds - 2);
  Halt(0);
}

int RunOnMachine(void (*program)()) {
  Options o;
  o.Set("dir", std::filesystem::temp_directory_path().string());
  o.Set("max-seconds", "100");
  return RunProgramWith(o, {"TEST.EXE"}, program);
}

TEST(SpinWatch, EndsARunThatNeverLooksAtTheKeyboardOrWaits) {
  EXPECT_EQ(RunOnMachine(SpinForever), kExitSpinning);
  EXPECT_NEAR(g_stopped_at, kSpinLimitSeconds, 0.01);
}

TEST(SpinWatch, PollingOrWaitingKeepsARunGoing) {
  EXPECT_EQ(RunOnMachine(PollForever), kExitTimeLimit);
  EXPECT_EQ(RunOnMachine(WorkWithPauses), 0);
}

}  // namespace
}  // namespace pc
