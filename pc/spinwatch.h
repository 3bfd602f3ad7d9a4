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
void Pause();
void Resume();
}  // namespace spinwatch_detail

// The program polled or read the keyboard (the keyboard services call it).
inline void NoteProgramLooked() { spinwatch_detail::g_last_look = clock_detail::g_now; }

// Held while the program blocks in a wait (a delay, a key read): the watch is off meanwhile, so
// a wait of any length counts as looking and is no event of its own.
class ProgramWaits {
 public:
  ProgramWaits() { spinwatch_detail::Pause(); }
  ~ProgramWaits() { spinwatch_detail::Resume(); }
  ProgramWaits(const ProgramWaits&) = delete;
  ProgramWaits& operator=(const ProgramWaits&) = delete;
};

// Starts watching for this run (simulated clock only; in real time nothing is watched).
void StartSpinWatch(ClockKind kind);

}  // namespace pc
