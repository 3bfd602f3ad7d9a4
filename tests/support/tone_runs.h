// The speaker's timeline as runs of one tone, and the timer's channel 0 count worked out on
// paper, for checking what a transmitter sent against the slot grid it sent on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pc/clock.h"
#include "pc/pit.h"

namespace testsupport {

// A tone that lasted from start to end, as its channel 2 divisor (0: silence).
struct ToneRun {
  int divisor;
  pc::Time start, end;
  double Seconds() const { return pc::ToSeconds(end - start); }
};

// The tone runs of the speaker in [from, to); zero-length entries are dropped, equal tones merged.
inline std::vector<ToneRun> Runs(pc::Time from, pc::Time to) {
  std::vector<ToneRun> runs;
  const auto& events = pc::SpeakerTimeline();
  for (std::size_t i = 0; i < events.size(); ++i) {
    const pc::Time end = i + 1 < events.size() ? events[i + 1].t : to;
    if (end <= from || events[i].t >= to || end <= events[i].t) continue;
    const int divisor = events[i].on ? static_cast<int>(events[i].divisor) : 0;
    if (!runs.empty() && runs.back().divisor == divisor) {
      runs.back().end = end;
    } else {
      runs.push_back({divisor, std::max(events[i].t, from), end});
    }
  }
  return runs;
}

// The count of timer channel 0 (mode 3) at t when it was programmed with divisor at phase.
inline std::uint16_t CountAt(pc::Time phase, std::uint32_t divisor, pc::Time t) {
  const std::int64_t d = divisor, k = ((t - phase) / pc::kUnitsPerClock) % d;
  if (d % 2 == 0) return static_cast<std::uint16_t>(d - 2 * (k % (d / 2)));
  const std::int64_t first = (d + 1) / 2;
  return static_cast<std::uint16_t>(k < first ? d - 1 - 2 * k : d - 1 - 2 * (k - first));
}

// Slot boundaries (changes of count div slot_divisor) in (a, b] of a timer phase.
inline int Slots(pc::Time phase, std::uint32_t divisor, std::uint16_t slot_divisor, pc::Time a, pc::Time b) {
  int n = 0;
  std::uint16_t last = CountAt(phase, divisor, a) / slot_divisor;
  for (pc::Time t = a + pc::kUnitsPerClock; t <= b; t += pc::kUnitsPerClock) {
    const std::uint16_t q = CountAt(phase, divisor, t) / slot_divisor;
    if (q != last) ++n;
    last = q;
  }
  return n;
}

}  // namespace testsupport
