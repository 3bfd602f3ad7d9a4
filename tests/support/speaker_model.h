// The speaker's sound computed straight from its timeline, for checking the renderer: one
// unbroken phase across divisor changes, phase 0 when a tone starts from silence, and a
// raised-cosine ramp of pc::kSpeakerRamp from each gate edge's own time.
#pragma once

#include <cstddef>
#include <vector>

#include "pc/pit.h"

namespace testsupport {

// Samples 0..count-1 at the rate (sample n at virtual time n / rate), amplitude 0.5.
std::vector<double> IdealSpeaker(const std::vector<pc::ToneEvent>& timeline, int rate, std::size_t count);

// The largest step between neighbouring samples.
double LargestStep(const std::vector<float>& samples);

// The largest step a full tone of hz makes between samples at the rate.
double ToneStep(double hz, int rate);

}  // namespace testsupport
