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

// Real time: how often the host clock is looked at while the program computes or busy-waits,
// and how far virtual time may lead before the machine sleeps. A sleep is then at least that
// long, so a busy-waiting program wakes the host a few hundred times a second at most.
constexpr Time kPaceInterval = kUnitsPerSecond / 1000;
constexpr Time kPaceLead = kUnitsPerSecond / 100;
// A blocking wait with nothing that could end it lets real time pass in steps this long.
constexpr Time kIdleStep = kUnitsPerSecond / 10;

std::vector<EventSource*> g_sources;
Time g_sources_next = kNever;  // the earliest event of the sources
Time g_wake_next = kNever;     // the earliest event of the sources that can wake a program
Time g_pace_at = kNever;       // the next pacing check (real time only)
std::chrono::steady_clock::time_point g_real_origin;
Time g_real_offset = 0;
bool g_dispatching = false;

void Recompute() {
  Time next = kNever;
  Time wake = kNever;
  for (EventSource* s : g_sources) {
    const Time t = s->NextEvent();
    next = std::min(next, t);
    if (s->WakesProgram()) wake = std::min(wake, t);
  }
  g_sources_next = next;
  g_wake_next = wake;
  g_next_event = std::min(next, g_pace_at);
}

Time HostUnits() {
  auto d = std::chrono::steady_clock::now() - g_real_origin;
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return g_real_offset + static_cast<Time>((static_cast<__int128>(ns) * kUnitsPerSecond) / 1000000000);
}

// Sleeps until the host clock reaches virtual time t.
void SleepUntilHost(Time t) {
  for (Time host = HostUnits(); host < t; host = HostUnits()) {
    const auto ns = static_cast<long long>((static_cast<__int128>(t - host) * 1000000000) / kUnitsPerSecond);
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
  }
}

// Real time: virtual time moves to t (later than now) once the host has got there.
void AdvanceRealTo(Time t) {
  SleepUntilHost(t);
  g_now = t;
  g_pace_at = t + kPaceInterval;
  g_next_event = std::min(g_sources_next, g_pace_at);
}

void Pace() {
  g_pace_at = g_now + kPaceInterval;
  if (g_now - HostUnits() > kPaceLead) SleepUntilHost(g_now);
}
}  // namespace

namespace clock_detail {
void DispatchDue() {
  if (g_dispatching) return;  // an event's own platform calls do not re-enter
  g_dispatching = true;
  // Fire every due source in time order; a source may schedule new events or stop the machine.
  struct Guard {
    ~Guard() { g_dispatching = false; }
  } guard;
  if (g_now >= g_pace_at) Pace();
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
  g_sources_next = kNever;
  g_wake_next = kNever;
  g_pace_at = kind == ClockKind::kReal ? start + kPaceInterval : kNever;
  g_next_event = g_pace_at;
  g_real_origin = std::chrono::steady_clock::now();
  g_real_offset = start;
}

void SetClockKind(ClockKind kind) {
  g_kind = kind;
  g_pace_at = kind == ClockKind::kReal ? g_now + kPaceInterval : kNever;
  AlignHostClock();
  Recompute();
}

ClockKind CurrentClockKind() { return g_kind; }

Time HostNow() { return g_kind == ClockKind::kReal ? HostUnits() : g_now; }

void AlignHostClock() {
  g_real_origin = std::chrono::steady_clock::now();
  g_real_offset = g_now;
}

void SlipHostClock(Time units) { g_real_offset += units; }

void SpendThrough(Time units) {
  while (units > 0) {
    const Time step = std::max<Time>(g_next_event - g_now, 0);
    if (step >= units) {
      Spend(units);
      return;
    }
    g_now += step;
    units -= step;
    DispatchDue();
    // Within an event's own calls nothing else fires: the rest goes at once.
    if (g_next_event <= g_now) {
      Spend(units);
      return;
    }
  }
}

void WaitUntil(Time t) {
  while (g_now < t) {
    const Time step = std::min(t, g_sources_next);
    if (step > g_now) {
      if (g_kind == ClockKind::kReal) {
        AdvanceRealTo(step);
      } else {
        g_now = step;
      }
    }
    if (g_now >= g_next_event) DispatchDue();
  }
}

void WaitForEvent() {
  if (g_kind == ClockKind::kSimulated) {
    if (g_wake_next == kNever) {
      StopMachine("the program waits for input and nothing is left to give it", kExitScriptEnded);
    }
    if (g_next_event > g_now) g_now = g_next_event;
    DispatchDue();
    return;
  }
  // Nothing scheduled (headless without a script): real time passes all the same.
  const Time next = g_sources_next == kNever ? g_now + kIdleStep : g_sources_next;
  if (next > g_now) AdvanceRealTo(next);
  if (g_now >= g_next_event) DispatchDue();
}

void IdleHint() {}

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
