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
  bool watching = false;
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

namespace spinwatch_detail {

void Pause() {
  if (!g_watch.watching) return;
  g_watch.next = kNever;
  EventsChanged();
}

void Resume() {
  if (!g_watch.watching) return;
  g_last_look = Now();
  g_watch.next = g_last_look + kLimit;
  EventsChanged();
}

}  // namespace spinwatch_detail

void StartSpinWatch(ClockKind kind) {
  g_last_look = Now();
  g_watch.watching = kind == ClockKind::kSimulated;
  g_watch.next = g_watch.watching ? g_last_look + kLimit : kNever;
  AddEventSource(&g_watch);
}

}  // namespace pc
