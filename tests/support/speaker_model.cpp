#include "tests/support/speaker_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pc/audio.h"
#include "pc/clock.h"

namespace testsupport {

std::vector<double> IdealSpeaker(const std::vector<pc::ToneEvent>& timeline, int rate, std::size_t count) {
  const double ramp = pc::ToSeconds(pc::kSpeakerRamp);
  std::vector<double> out(count, 0.0);
  double phase = 0, progress = 0, hz = 0;
  bool on = false;
  pc::Time last = 0;
  std::size_t next = 0;  // the next timeline entry to take
  // Carries phase and ramp progress from the last change to time t.
  const auto advance = [&](pc::Time t) {
    phase += hz * pc::ToSeconds(t - last);
    progress = std::clamp(progress + (on ? 1 : -1) * pc::ToSeconds(t - last) / ramp, 0.0, 1.0);
    last = t;
  };
  for (std::size_t n = 0; n < count; ++n) {
    const pc::Time t = static_cast<pc::Time>(static_cast<__int128>(n) * pc::kUnitsPerSecond / rate);
    for (; next < timeline.size() && timeline[next].t <= t; ++next) {
      const pc::ToneEvent& e = timeline[next];
      advance(e.t);
      if (e.on && !on && progress == 0) phase = 0;
      on = e.on;
      hz = static_cast<double>(pc::kPitHz) / e.divisor;
    }
    const double saved_phase = phase, saved_progress = progress;
    const pc::Time saved_last = last;
    advance(t);
    const double envelope = 0.5 - 0.5 * std::cos(std::numbers::pi * progress);
    out[n] = 0.5 * envelope * std::sin(2 * std::numbers::pi * phase);
    phase = saved_phase;
    progress = saved_progress;
    last = saved_last;
  }
  return out;
}

double LargestStep(const std::vector<float>& samples) {
  double step = 0;
  for (std::size_t n = 1; n < samples.size(); ++n)
    step = std::max(step, static_cast<double>(std::abs(samples[n] - samples[n - 1])));
  return step;
}

double ToneStep(double hz, int rate) { return 0.5 * 2 * std::sin(std::numbers::pi * hz / rate); }

}  // namespace testsupport
