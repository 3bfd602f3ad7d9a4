#include "pc/audio/live.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace pc {
namespace {

// A single-producer single-consumer ring of samples.
class Ring {
 public:
  void Reset(std::size_t capacity) {
    data_.assign(capacity, 0.0f);
    head_ = 0;
    tail_ = 0;
  }
  std::size_t Size() const { return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire); }
  std::size_t Room() const { return data_.size() - Size(); }
  std::size_t Push(const float* in, std::size_t n) {
    const std::size_t h = head_.load(std::memory_order_relaxed);
    n = std::min(n, data_.size() - (h - tail_.load(std::memory_order_acquire)));
    for (std::size_t i = 0; i < n; ++i) data_[(h + i) % data_.size()] = in[i];
    head_.store(h + n, std::memory_order_release);
    return n;
  }
  std::size_t Pop(float* out, std::size_t n) {
    const std::size_t t = tail_.load(std::memory_order_relaxed);
    n = std::min(n, head_.load(std::memory_order_acquire) - t);
    for (std::size_t i = 0; i < n; ++i) out[i] = data_[(t + i) % data_.size()];
    tail_.store(t + n, std::memory_order_release);
    return n;
  }

 private:
  std::vector<float> data_;
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
};

Ring g_capture;
Ring g_playback;
SDL_AudioDeviceID g_capture_device = 0;
SDL_AudioDeviceID g_playback_device = 0;
int g_playback_rate = 44100;

void CaptureCallback(void*, Uint8* stream, int len) {
  g_capture.Push(reinterpret_cast<const float*>(stream), static_cast<std::size_t>(len) / sizeof(float));
}

void PlaybackCallback(void*, Uint8* stream, int len) {
  float* out = reinterpret_cast<float*>(stream);
  const std::size_t n = static_cast<std::size_t>(len) / sizeof(float);
  const std::size_t got = g_playback.Pop(out, n);
  std::fill(out + got, out + n, 0.0f);  // an underrun plays silence
}

SDL_AudioDeviceID Open(bool capture, int rate, SDL_AudioCallback callback, std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return 0;
  }
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(rate / 100);  // 10 ms buffers
  want.callback = callback;
  SDL_AudioSpec have{};
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, &have, 0);
  if (id == 0) {
    *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  return id;
}

}  // namespace

bool StartLiveCapture(int rate, std::string* error) {
  g_capture.Reset(static_cast<std::size_t>(rate));  // one second
  g_capture_device = Open(true, rate, &CaptureCallback, error);
  if (g_capture_device == 0) return false;
  SDL_PauseAudioDevice(g_capture_device, 0);
  return true;
}

void StopLiveCapture() {
  if (g_capture_device == 0) return;
  SDL_CloseAudioDevice(g_capture_device);
  g_capture_device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::size_t LiveCapturePop(float* out, std::size_t max) { return g_capture.Pop(out, max); }

bool StartLivePlayback(int rate, std::string* error) {
  g_playback_rate = rate;
  g_playback.Reset(static_cast<std::size_t>(rate / 4));
  // The speaker is rendered up to the present moment only, so the device plays it a tenth of a
  // second late: that much silence goes first, and the device never runs dry.
  const std::vector<float> lead(static_cast<std::size_t>(rate / 10), 0.0f);
  g_playback.Push(lead.data(), lead.size());
  g_playback_device = Open(false, rate, &PlaybackCallback, error);
  if (g_playback_device == 0) return false;
  SDL_PauseAudioDevice(g_playback_device, 0);
  return true;
}

std::size_t LivePlaybackRoom(Time) {
  // Wait for the device when the ring is full, but never hang on a stalled device.
  for (int i = 0; i < 2000 && g_playback.Room() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return g_playback.Room();
}

void LivePlaybackPush(const float* samples, std::size_t n) { g_playback.Push(samples, n); }

void FinishLivePlayback() {
  if (g_playback_device == 0) return;
  for (int i = 0; i < 2000 && g_playback.Size() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  SDL_CloseAudioDevice(g_playback_device);
  g_playback_device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace pc
