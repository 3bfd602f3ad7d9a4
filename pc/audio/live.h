// Live audio through SDL2: capture into and playback from bounded ring buffers.
#pragma once

#include <cstddef>
#include <string>

#include "pc/clock.h"

namespace pc {

bool StartLiveCapture(int rate, std::string* error);
void StopLiveCapture();
// Takes up to max captured samples; returns how many.
std::size_t LiveCapturePop(float* out, std::size_t max);

bool StartLivePlayback(int rate, std::string* error);
// Room in the playback ring for samples due by t. In simulated time the run waits here (up to a
// bound) for the device to play what is queued, so the speaker is heard at its own pace.
std::size_t LivePlaybackRoom(Time t);
void LivePlaybackPush(const float* samples, std::size_t n);
// Lets the queued samples play out (bounded wait), then closes the device.
void FinishLivePlayback();

}  // namespace pc
