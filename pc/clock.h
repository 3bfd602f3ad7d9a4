// The machine's time base.
//
// Virtual time counts in units of 1/16 of an input clock of the timer chip (1193181 Hz), so the
// timer's counts are exact integers and a strobe-delay round can still cost a fraction of a
// microsecond. Every platform call spends a fixed cost (below) and blocking waits jump to their
// end. In simulated time that is all; in real time the same virtual time is paced against the
// host's monotonic clock: about once per millisecond of virtual time, and at every blocking wait,
// the machine sleeps while virtual time is ahead of the host. A run in real time thus takes the
// same virtual-time path as in simulated time, only never faster than the wall clock; when the
// host falls behind, the machine runs flat out until it has caught up.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace pc {

using Time = std::int64_t;

constexpr std::int64_t kPitHz = 1193181;
constexpr Time kUnitsPerClock = 16;
constexpr Time kUnitsPerSecond = kPitHz * kUnitsPerClock;  // 19,090,896
constexpr Time kNever = std::numeric_limits<Time>::max();

constexpr Time FromMillis(std::int64_t ms) { return ms * kUnitsPerSecond / 1000; }
constexpr Time FromMicros(std::int64_t us) { return us * kUnitsPerSecond / 1000000; }
constexpr Time FromSeconds(double s) { return static_cast<Time>(s * static_cast<double>(kUnitsPerSecond)); }
constexpr double ToSeconds(Time t) { return static_cast<double>(t) / static_cast<double>(kUnitsPerSecond); }
constexpr std::int64_t ToClocks(Time t) { return t / kUnitsPerClock; }

// What each kind of platform call costs in simulated time (units of 1/16 timer clock, ~52 ns).
// A program's own loop rounds are costed like a 386DX at 25 MHz by the 80386's published real-mode
// instruction timings (MOV reg,mem 4 clocks, ADD mem,reg 7, ADC mem,reg 7, INC mem 6, CMP mem,imm
// 5, Jcc 7 + m, JMP 7 + m). The library calls cost less than on such a PC (a driver's PutPixel
// there takes some 7 us, an AT-bus video memory cycle 0.75 us): the receivers' tests are built on
// the figures below. Only the lines and bars of the built-in 16-colour VGA driver, which no
// receiver draws with, cost what they took there, so a display timed by its own drawing shows
// the times it showed then.
namespace cost {
constexpr Time kPortAccess = 16;    // one IN or OUT, ~0.84 us
constexpr Time kMemoryAccess = 8;   // a BIOS data area word, ~0.42 us
constexpr Time kKeyboardPoll = 64;  // KeyPressed or a BIOS keyboard status call, ~3.4 us
constexpr Time kSpinRound = 2;      // one round of a program's empty delay loop, ~0.1 us
constexpr Time kLoopRound = 38;     // one round of a loop adding up an array of words in memory
                                    // (index, load, 32-bit add, count and branch: ~50 clocks, 2 us)
constexpr Time kPixel = 32;         // PutPixel or GetPixel, ~1.7 us
constexpr Time kPixelRun = 1;       // each further pixel of a line, bar or image row
constexpr Time kPlanarByte = 38;    // the built-in 16-colour VGA driver: each byte of the planes
                                    // that a line or bar changes, a latch read and a write over
                                    // the AT bus (2 x 0.75 us) and the step, ~2 us
constexpr Time kCall = 32;          // any other library or run-time call, ~1.7 us
constexpr Time kCharacter = 8;      // each character written to a screen
}  // namespace cost

enum class ClockKind { kSimulated, kReal };

// Something that wants to act at a virtual time: the key script, snapshots, the window's event
// pump, interrupts of devices, the run-time limit.
class EventSource {
 public:
  virtual ~EventSource() = default;
  // The next time this source wants to fire, or kNever.
  virtual Time NextEvent() const = 0;
  // Called once Now() >= NextEvent(). Must move NextEvent() past now or to kNever.
  virtual void Fire(Time now) = 0;
  // False for a source that only watches the run: it cannot end a program's wait for input.
  virtual bool WakesProgram() const { return true; }
};

namespace clock_detail {
extern Time g_now;
extern Time g_next_event;
extern ClockKind g_kind;
void DispatchDue();
}  // namespace clock_detail

void ResetClock(ClockKind kind, Time start = 0);
// Changes the kind of the clock from now on, keeping the event sources.
void SetClockKind(ClockKind kind);
ClockKind CurrentClockKind();

inline Time Now() { return clock_detail::g_now; }

// Spends the cost of a platform call: advances virtual time, then lets due events fire (the
// real-time pacing check is one of them).
inline void Spend(Time units) {
  clock_detail::g_now += units;
  if (clock_detail::g_now >= clock_detail::g_next_event) clock_detail::DispatchDue();
}

// Spends a long cost (a drawing of many pixels) as a run of short ones: an event due within it,
// an interrupt above all, fires at its own time and not with the others at its end.
void SpendThrough(Time units);

// Blocks until virtual time t, letting every event in between fire at its own time.
void WaitUntil(Time t);

// Blocks until the next event has fired (a program waiting for a key). In simulated time with no
// event left that could wake the program the machine stops: nothing ever could.
void WaitForEvent();

// A busy wait saw no progress. Free in both clocks: real time is paced by the clock itself.
void IdleHint();

// Real time: the host's monotonic clock in virtual-time units, on the same origin as Now() (the
// two agree while the machine keeps pace). Simulated time: Now().
Time HostNow();
// Real time: moves the host clock's origin so that it agrees with Now(). The machine calls it
// once it is set up, so that the set-up's host time is not made up for by running flat out.
void AlignHostClock();
// Real time: lets virtual time run that much further ahead of the host clock from now on. A
// sound device whose own clock runs faster than the host's takes over the pace this way.
void SlipHostClock(Time units);

// A program's busy wait seen from one point of its loop, for the platform's skips of rounds that
// must repeat what the last one did. Round() is called there in every round with a count of the
// platform calls of the kinds the loop makes (a sum of weighted counters); it returns the length
// of the rounds once two in a row took the same virtual time, each with per_round of that work
// and no event fired in them (a dispatch moves the next event), else 0. Skipped() records that
// the rounds up to now were spent at once.
class PollRounds {
 public:
  Time Round(std::uint64_t work, std::uint64_t per_round) {
    const Time now = clock_detail::g_now;
    const Time round = now - end_;
    const bool pure = end_ >= 0 && round > 0 && work - work_ == per_round && clock_detail::g_next_event == next_event_;
    const Time last = round_;
    Skipped(work, pure ? round : 0);
    return pure && round == last ? round : 0;
  }
  void Skipped(std::uint64_t work, Time round) {
    end_ = clock_detail::g_now;
    work_ = work;
    next_event_ = clock_detail::g_next_event;
    round_ = round;
  }
  // How many rounds of length round from now end before `before` and before the next event.
  static std::int64_t RoundsBefore(Time before, Time round) {
    const Time now = clock_detail::g_now;
    const Time limit = std::min(before, clock_detail::g_next_event);
    return limit > now ? (limit - 1 - now) / round : 0;
  }

 private:
  Time end_ = -1;
  std::uint64_t work_ = 0;
  Time next_event_ = kNever;
  Time round_ = 0;
};

void AddEventSource(EventSource* source);
void RemoveEventSource(EventSource* source);
// Call after a source's NextEvent() changed outside Fire().
void EventsChanged();

}  // namespace pc
