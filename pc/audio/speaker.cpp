// The speaker as sound: the timeline of channel 2 tones rendered sample by sample.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "pc/audio.h"
#include "pc/pit.h"

namespace pc {
namespace {

// Integral over one cycle of the square wave (+1 for the first half, -1 for the second), as a
// function of the phase in cycles: a triangle. Its differences give the square wave averaged
// over a sample interval, which keeps most of the aliasing out of the rendered square.
double SquareIntegral(double phase) {
  const double x = phase - std::floor(phase);
  return x < 0.5 ? x : 1.0 - x;
}

// The raised cosine of ramp progress p in [0, 1].
double Envelope(double p) { return 0.5 - 0.5 * std::cos(std::numbers::pi * p); }

}  // namespace

void SpeakerRender::Start(int rate, SpeakerShape shape, float amplitude) {
  rate_ = rate;
  shape_ = shape;
  amplitude_ = amplitude;
  next_ = 0;
  seg_time_ = std::numeric_limits<Time>::min();
  seg_end_ = std::numeric_limits<Time>::min();
  seg_phase_ = 0.0;
  seg_rate_ = 0.0;
  seg_on_ = false;
  last_phase_ = 0.0;
  last_on_ = false;
  ramp_time_ = 0;
  ramp_from_ = 0.0;
  ramp_up_ = false;
}

double SpeakerRender::RampProgress(Time t) const {
  const double moved = static_cast<double>(t - ramp_time_) / static_cast<double>(kSpeakerRamp);
  return std::clamp(ramp_up_ ? ramp_from_ + moved : ramp_from_ - moved, 0.0, 1.0);
}

Time SpeakerRender::SampleTime(std::int64_t n) const {
  return static_cast<Time>((static_cast<__int128>(n) * kUnitsPerSecond) / rate_);
}

std::int64_t SpeakerRender::SamplesDueBy(Time t) const {
  if (t < 0) return 0;
  return static_cast<std::int64_t>((static_cast<__int128>(t) * rate_) / kUnitsPerSecond) + 1;
}

float SpeakerRender::Value(Time t) {
  if (t >= seg_end_) {
    // Walk the timeline entries up to t, carrying the phase across divisor changes.
    const auto& line = SpeakerTimeline();
    auto it = std::upper_bound(line.begin(), line.end(), seg_time_, [](Time v, const ToneEvent& e) { return v < e.t; });
    for (; it != line.end() && it->t <= t; ++it) {
      if (seg_time_ != std::numeric_limits<Time>::min()) {
        seg_phase_ += seg_rate_ * static_cast<double>(it->t - seg_time_);
        seg_phase_ -= std::floor(seg_phase_);
      }
      if (it->on != seg_on_) {
        // An edge starts a ramp from wherever the envelope is; a tone that starts from silence
        // starts afresh with the gate, one that comes back while still fading goes on.
        const double p = RampProgress(it->t);
        if (it->on && p == 0.0) seg_phase_ = 0.0;
        ramp_from_ = p;
        ramp_time_ = it->t;
        ramp_up_ = it->on;
      }
      seg_on_ = it->on;
      seg_rate_ = static_cast<double>(kPitHz) / it->divisor / static_cast<double>(kUnitsPerSecond);
      seg_time_ = it->t;
    }
    seg_end_ = it == line.end() ? kNever : it->t;
    if (seg_time_ == std::numeric_limits<Time>::min()) seg_time_ = t;  // nothing sounded yet
  }
  const double p = RampProgress(t);
  if (p == 0.0) {
    last_on_ = false;
    return 0.0f;
  }
  const double phase = seg_phase_ + seg_rate_ * static_cast<double>(t - seg_time_);
  float v;
  if (shape_ == SpeakerShape::kTone) {
    v = static_cast<float>(std::sin(2.0 * std::numbers::pi * phase));
  } else {
    const double step = phase - last_phase_;
    if (last_on_ && step > 1e-9) {
      v = static_cast<float>((SquareIntegral(phase) - SquareIntegral(last_phase_)) / step);
    } else {
      v = phase - std::floor(phase) < 0.5 ? 1.0f : -1.0f;
    }
  }
  last_phase_ = phase;
  last_on_ = true;
  return p == 1.0 ? amplitude_ * v : static_cast<float>(amplitude_ * Envelope(p) * v);
}

std::size_t SpeakerRender::RenderUntil(Time t, float* out, std::size_t max) {
  const std::int64_t due = SamplesDueBy(t);
  // Entries may have arrived since the last call: find the next one after the tone in force.
  if (seg_time_ != std::numeric_limits<Time>::min()) {
    const auto& line = SpeakerTimeline();
    auto it = std::upper_bound(line.begin(), line.end(), seg_time_, [](Time v, const ToneEvent& e) { return v < e.t; });
    seg_end_ = it == line.end() ? kNever : it->t;
  }
  std::size_t n = 0;
  while (next_ < due && n < max) {
    out[n++] = Value(SampleTime(next_));
    ++next_;
  }
  return n;
}

}  // namespace pc
