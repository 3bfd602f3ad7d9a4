#include "pc/spinwatch.h"

#include <string>

#include "pc/machine.h"

namespace pc {
namespace spinwatch_detail {
Time g_last_look = 0;
}

namespace {

using spinwatch_detail::g_last_look;

constexpr Time kLimit = static_cast<Time>(kSpinLimitSeconds) * kUnitsPerSecond;

// Fires once a limit after the last look it knows of; a look in between only moves it on.
class SpinWatch : public EventSource {
 public:
  Time next = kNever;
  Time NextEvent() const override { return next; }
  void Fire(Time now) override {
    if (now - g_last_look >= kLimit) {
      next = kNever;
      StopMachine("the program ran " + std::to_string(kSpinLimitSeconds) +
                      " virtual seconds without looking at the keyboard or waiting (a loop that cannot end)",
                  kExitSpinning);
    }
    next = g_last_look + kLimit;
  }
};
SpinWatch g_watch;

}  // namespace

void StartSpinWatch(ClockKind kind) {
  g_last_look = Now();
  g_watch.next = kind == ClockKind::kSimulated ? g_last_look + kLimit : kNever;
  AddEventSource(&g_watch);
}

}  // namespace pc
