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

// Stretches just under the limit with waits between them, a short one, one longer than the
// limit and a key read that waits longer than the limit for its key; then the end.
void WorkWithPauses() {
  BusyFor(kSpinLimitSeconds - 2);
  Delay(1);
  BusyFor(kSpinLimitSeconds - 2);
  Delay(1000 * (kSpinLimitSeconds + 10));
  BusyFor(kSpinLimitSeconds - 2);
  (void)ReadKey();
  BusyFor(kSpinLimitSeconds - 2);
  Halt(0);
}

int RunOnMachine(void (*program)()) {
  Options o;
  o.Set("dir", std::filesystem::temp_directory_path().string());
  o.Set("max-seconds", "300");
  o.Set("keys", "at 200 key a");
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
