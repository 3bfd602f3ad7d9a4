#include "pc/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "pc/machine.h"

namespace pc {
namespace clock_detail {
Time g_now = 0;
Time g_next_event = kNever;
ClockKind g_kind = ClockKind::kSimulated;
}  // namespace clock_detail

namespace {
using namespace clock_detail;

std::vector<EventSource*> g_sources;
std::chrono::steady_clock::time_point g_real_origin;
Time g_real_offset = 0;
bool g_dispatching = false;
unsigned g_idle_hints = 0;

void Recompute() {
  Time next = kNever;
  for (EventSource* s : g_sources) next = std::min(next, s->NextEvent());
  g_next_event = next;
}

Time HostUnits() {
  auto d = std::chrono::steady_clock::now() - g_real_origin;
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return g_real_offset + static_cast<Time>((static_cast<__int128>(ns) * kUnitsPerSecond) / 1000000000);
}
}  // namespace

namespace clock_detail {
void UpdateRealNow() { g_now = std::max(g_now, HostUnits()); }

void DispatchDue() {
  if (g_dispatching) return;  // an event's own platform calls do not re-enter
  g_dispatching = true;
  // Fire every due source in time order; a source may schedule new events or stop the machine.
  struct Guard {
    ~Guard() { g_dispatching = false; }
  } guard;
  for (int rounds = 0; rounds < 100000; ++rounds) {
    EventSource* due = nullptr;
    Time when = kNever;
    for (EventSource* s : g_sources) {
      Time t = s->NextEvent();
      if (t < when) {
        when = t;
        due = s;
      }
    }
    if (due == nullptr || when > g_now) break;
    due->Fire(g_now);
  }
  Recompute();
}
}  // namespace clock_detail

void ResetClock(ClockKind kind, Time start) {
  g_kind = kind;
  g_now = start;
  g_sources.clear();
  g_next_event = kNever;
  g_real_origin = std::chrono::steady_clock::now();
  g_real_offset = start;
  g_idle_hints = 0;
}

ClockKind CurrentClockKind() { return g_kind; }

void WaitUntil(Time t) {
  if (g_kind == ClockKind::kSimulated) {
    while (g_now < t) {
      Time step = std::min(t, g_next_event);
      if (step > g_now) g_now = step;
      if (g_now >= g_next_event) DispatchDue();
    }
    return;
  }
  for (;;) {
    UpdateRealNow();
    if (g_now >= g_next_event) DispatchDue();
    if (g_now >= t) return;
    Time wake = std::min(t, g_next_event);
    Time left = wake - g_now;
    auto ns = static_cast<long long>((static_cast<__int128>(left) * 1000000000) / kUnitsPerSecond);
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::min<long long>(ns, 2000000)));
  }
}

void WaitForEvent() {
  if (g_kind == ClockKind::kSimulated) {
    if (g_next_event == kNever) {
      StopMachine("the program waits for input and nothing is left to give it", kExitScriptEnded);
    }
    if (g_next_event > g_now) g_now = g_next_event;
    DispatchDue();
    return;
  }
  UpdateRealNow();
  if (g_now >= g_next_event) {
    DispatchDue();
    return;
  }
  std::this_thread::sleep_for(std::chrono::microseconds(500));
  UpdateRealNow();
  if (g_now >= g_next_event) DispatchDue();
}

void IdleHint() {
  if (g_kind != ClockKind::kReal) return;
  if (++g_idle_hints % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void AddEventSource(EventSource* source) {
  if (std::find(g_sources.begin(), g_sources.end(), source) == g_sources.end()) g_sources.push_back(source);
  Recompute();
}

void RemoveEventSource(EventSource* source) {
  g_sources.erase(std::remove(g_sources.begin(), g_sources.end(), source), g_sources.end());
  Recompute();
}

void EventsChanged() { Recompute(); }

}  // namespace pc
