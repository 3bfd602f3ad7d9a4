#include "pc/audio/live.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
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
  // Samples pushed and popped since the reset: positions in the stream that went through.
  std::size_t Head() const { return head_.load(std::memory_order_acquire); }
  std::size_t Tail() const { return tail_.load(std::memory_order_acquire); }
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

// Capture holds this many seconds: how far the machine may fall behind before sound is lost.
constexpr int kCaptureSeconds = 10;
// How long a read waits for samples that have not arrived before it gives silence instead.
constexpr auto kCaptureStall = std::chrono::seconds(1);

Ring g_capture;
Ring g_playback;
SDL_AudioDeviceID g_capture_device = 0;
SDL_AudioDeviceID g_playback_device = 0;
int g_capture_rate = 44100;
bool g_playback_started = false;

// Sound the device delivered while the ring was full: count samples lost after the sample of
// the ring's stream at, so that silence can take their place there.
struct Gap {
  std::size_t at = 0;
  std::size_t count = 0;
};
// Filled by the device's thread, taken over by the reader.
std::mutex g_drops_mutex;
std::vector<Gap> g_drops;
// The reader's side: the gaps still ahead in the stream (the first one perhaps partly given out
// already), silence given out for a stalled device (that many late samples are skipped), and
// whether the device is stalled now.
struct CaptureReader {
  std::deque<Gap> gaps;
  std::size_t skip = 0;
  bool stalled = false;
};
CaptureReader g_reader;

void CaptureCallback(void*, Uint8* stream, int len) {
  const std::size_t n = static_cast<std::size_t>(len) / sizeof(float);
  const std::size_t pushed = g_capture.Push(reinterpret_cast<const float*>(stream), n);
  if (pushed == n) return;
  const std::size_t at = g_capture.Head();
  const std::lock_guard<std::mutex> lock(g_drops_mutex);
  if (!g_drops.empty() && g_drops.back().at == at) {
    g_drops.back().count += n - pushed;
  } else {
    g_drops.push_back({at, n - pushed});
  }
}

// Takes over the gaps the device reported since the last look, and says so on the terminal.
void CollectDrops() {
  std::vector<Gap> fresh;
  {
    const std::lock_guard<std::mutex> lock(g_drops_mutex);
    fresh.swap(g_drops);
  }
  std::size_t lost = 0;
  for (const Gap& gap : fresh) {
    if (!g_reader.gaps.empty() && g_reader.gaps.back().at == gap.at) {
      g_reader.gaps.back().count += gap.count;
    } else {
      g_reader.gaps.push_back(gap);
    }
    lost += gap.count;
  }
  if (lost > 0) {
    std::fprintf(stderr, "audio capture overflowed: %.1f s of sound lost\n",
                 static_cast<double>(lost) / g_capture_rate);
  }
}

// How many samples of the ring may be popped before the next gap.
std::size_t BeforeGap(std::size_t n) {
  if (g_reader.gaps.empty()) return n;
  return std::min(n, g_reader.gaps.front().at - g_capture.Tail());
}

// Takes up to n samples from the ring, skipping late ones that silence already stood in for
// (lost ones among them count as skipped).
std::size_t TakeArrived(float* out, std::size_t n) {
  while (g_reader.skip > 0) {
    if (!g_reader.gaps.empty() && g_reader.gaps.front().at == g_capture.Tail()) {
      Gap& gap = g_reader.gaps.front();
      const std::size_t k = std::min(g_reader.skip, gap.count);
      g_reader.skip -= k;
      gap.count -= k;
      if (gap.count == 0) g_reader.gaps.pop_front();
      continue;
    }
    float drop[256];
    const std::size_t got = g_capture.Pop(drop, BeforeGap(std::min(g_reader.skip, std::size(drop))));
    if (got == 0) break;
    g_reader.skip -= got;
  }
  if (g_reader.skip > 0) return 0;
  return g_capture.Pop(out, BeforeGap(n));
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
  g_capture.Reset(static_cast<std::size_t>(rate) * kCaptureSeconds);
  {
    const std::lock_guard<std::mutex> lock(g_drops_mutex);
    g_drops.clear();
  }
  g_reader = CaptureReader{};
  g_capture_rate = rate;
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

void LiveCaptureTake(float* out, std::size_t n) {
  std::size_t done = 0;
  auto waited_from = std::chrono::steady_clock::now();
  while (done < n) {
    CollectDrops();
    if (g_reader.skip == 0 && !g_reader.gaps.empty() && g_reader.gaps.front().at == g_capture.Tail()) {
      // Silence where the lost sound belongs in the stream.
      Gap& gap = g_reader.gaps.front();
      const std::size_t k = std::min(n - done, gap.count);
      std::fill(out + done, out + done + k, 0.0f);
      done += k;
      gap.count -= k;
      if (gap.count == 0) g_reader.gaps.pop_front();
      continue;
    }
    const std::size_t got = TakeArrived(out + done, n - done);
    done += got;
    if (done == n) break;
    if (got > 0) {
      g_reader.stalled = false;
      waited_from = std::chrono::steady_clock::now();
      continue;
    }
    if (!g_reader.stalled && std::chrono::steady_clock::now() - waited_from < kCaptureStall) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (!g_reader.stalled) std::fprintf(stderr, "no sound from the audio capture device: reading silence\n");
    g_reader.stalled = true;
    std::fill(out + done, out + n, 0.0f);
    g_reader.skip += n - done;
    done = n;
  }
}

std::int64_t LiveCaptureBacklog() {
  CollectDrops();
  std::int64_t n = static_cast<std::int64_t>(g_capture.Size());
  for (const Gap& gap : g_reader.gaps) n += static_cast<std::int64_t>(gap.count);
  return n - static_cast<std::int64_t>(g_reader.skip);
}

bool StartLivePlayback(int rate, std::size_t lead, std::string* error) {
  g_playback.Reset(static_cast<std::size_t>(rate / 4) + lead);
  // The speaker is rendered up to the present moment only, so the device plays it that much
  // late: the lead's silence goes first, and the device does not run dry.
  const std::vector<float> silence(lead, 0.0f);
  g_playback.Push(silence.data(), silence.size());
  // The device starts with the first samples, once the program runs: until then the machine's
  // set-up takes host time that the speaker's timeline does not have.
  g_playback_device = Open(false, rate, &PlaybackCallback, error);
  g_playback_started = false;
  return g_playback_device != 0;
}

std::size_t LivePlaybackRoom(Time) {
  // Wait for the device when the ring is full, but never hang on a stalled device.
  for (int i = 0; i < 2000 && g_playback.Room() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return g_playback.Room();
}

void LivePlaybackPush(const float* samples, std::size_t n) {
  g_playback.Push(samples, n);
  if (!g_playback_started) SDL_PauseAudioDevice(g_playback_device, 0);
  g_playback_started = true;
}

std::size_t LivePlaybackQueued() { return g_playback.Size(); }

void FinishLivePlayback() {
  if (g_playback_device == 0) return;
  if (!g_playback_started) SDL_PauseAudioDevice(g_playback_device, 0);
  for (int i = 0; i < 2000 && g_playback.Size() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  SDL_CloseAudioDevice(g_playback_device);
  g_playback_device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace pc
