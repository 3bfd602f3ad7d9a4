// Ends a simulated-time run whose program goes on for a long stretch of virtual time without once
// looking at the keyboard or waiting: a loop that no key and no event can end, which would
// otherwise hold a headless run until its time limit or for ever.
#pragma once

#include "pc/clock.h"

namespace pc {

// Virtual seconds a program may run without a keyboard poll, a key read or a wait.
constexpr int kSpinLimitSeconds = 20;

namespace spinwatch_detail {
extern Time g_last_look;
}

// The program polled or read the keyboard, or waited (the keyboard and delay services call it).
inline void NoteProgramLooked() { spinwatch_detail::g_last_look = clock_detail::g_now; }

// Starts watching for this run (simulated clock only; in real time nothing is watched).
void StartSpinWatch(ClockKind kind);

}  // namespace pc
