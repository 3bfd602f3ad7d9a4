// Live audio through SDL2: capture into and playback from bounded ring buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/clock.h"

namespace pc {

bool StartLiveCapture(int rate, std::string* error);
void StopLiveCapture();
// Takes the next n samples of the captured stream, waiting (sleeping) for them to arrive. The
// stream keeps its length: sound lost to an overflowing ring (a message says so) comes back as
// silence, and so do samples of a device that has stopped delivering (after a second's wait).
void LiveCaptureTake(float* out, std::size_t n);
// Samples the captured stream can give now without waiting: those arrived and not yet taken,
// with the silence that stands in for lost sound, less late samples that silence already stood
// in for (then it may be below 0).
std::int64_t LiveCaptureBacklog();

// Plays lead samples of silence first.
bool StartLivePlayback(int rate, std::size_t lead, std::string* error);
// Room in the playback ring for samples due by t. In simulated time the run waits here (up to a
// bound) for the device to play what is queued, so the speaker is heard at its own pace.
std::size_t LivePlaybackRoom(Time t);
void LivePlaybackPush(const float* samples, std::size_t n);
// Samples queued for the device.
std::size_t LivePlaybackQueued();
// Lets the queued samples play out (bounded wait), then closes the device.
void FinishLivePlayback();

}  // namespace pc
