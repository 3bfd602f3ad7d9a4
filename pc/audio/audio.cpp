// Audio sources and sinks of one machine run.
#include "pc/audio.h"

#include <sndfile.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "pc/audio/live.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "pc/pit.h"

namespace pc {
namespace {

constexpr int kLoopbackRate = 44100;
constexpr int kSilenceRate = 11025;
constexpr std::size_t kTimelineKeep = 4096;  // entries kept before rendered ones are dropped
constexpr Time kPumpInterval = kUnitsPerSecond / 100;
// Captured sound is read a tenth of a second (in whole samples) after it was heard: the device
// delivers in blocks of 10 ms, and the margin absorbs its jitter and the host's scheduling.
constexpr int kCaptureLatencyDivisor = 10;
// Playback starts with a tenth of a second of silence: the device plays the speaker that late.
constexpr int kPlaybackLeadDivisor = 10;

// Products of a time or a sample index with a rate or kUnitsPerSecond up to these bounds fit in
// 64 bits (some four weeks at the highest rate, which no input exceeds); beyond them the
// arithmetic takes 128 bits.
constexpr Time kNarrowTime = std::numeric_limits<std::int64_t>::max() / kMaxRecordingRate;
constexpr std::int64_t kNarrowIndex = (std::numeric_limits<std::int64_t>::max() - kMaxRecordingRate) / kUnitsPerSecond;

std::int64_t DueBy(Time t, int rate) {
  if (t < 0) return 0;
  if (t <= kNarrowTime) return t * rate / kUnitsPerSecond + 1;
  return static_cast<std::int64_t>((static_cast<__int128>(t) * rate) / kUnitsPerSecond) + 1;
}

// ---- the input ----
struct Input {
  AudioInputKind kind = AudioInputKind::kSilence;
  int rate = kSilenceRate;
  std::int64_t next = 0;         // index of the next sample to deliver
  std::int64_t lag = 0;          // capture: sample n is read as the sample due at index n + lag
  std::int64_t drift_check = 0;  // capture: the device's pace is checked at this sample
  Time origin = 0;               // a recording or silence: the virtual time of its sample 0, when it was opened
  // A recording or silence: the first virtual time at which sample `next` is due, so that the
  // frequent reads that find nothing new take no division.
  Time next_due = 0;
  // a recording
  SNDFILE* file = nullptr;
  int channels = 1;
  bool ended = false;
  sf_count_t length = -1;     // frames in the recording; -1 unknown
  std::vector<float> frames;  // one block as read, all channels
  std::vector<float> left;    // its first channel, delivered from left_pos on
  std::size_t left_pos = 0;
  // the loopback
  SpeakerRender loopback;
};
Input g_in;

// ---- the outputs ----
struct Output {
  SpeakerShape shape = SpeakerShape::kTone;
  int rate = 44100;
  SNDFILE* wav = nullptr;
  SpeakerRender wav_render;
  bool playback = false;
  SpeakerRender play_render;
  std::vector<float> block;
};
Output g_out;

void CloseInputFile() {
  if (g_in.file != nullptr) sf_close(g_in.file);
  g_in.file = nullptr;
}

void CloseOutputFile() {
  if (g_out.wav != nullptr) sf_close(g_out.wav);
  g_out.wav = nullptr;
}

// Drops the speaker timeline entries that every consumer has passed, once there are many.
void TrimTimeline(Time t) {
  if (SpeakerTimeline().size() <= kTimelineKeep) return;
  Time keep = t;
  if (g_out.wav != nullptr) keep = std::min(keep, g_out.wav_render.SampleTime(g_out.wav_render.Position()));
  if (g_out.playback) keep = std::min(keep, g_out.play_render.SampleTime(g_out.play_render.Position()));
  if (g_in.kind == AudioInputKind::kLoopback) {
    // A loopback that nobody has read for a long time does not hold the history.
    Time at = g_in.loopback.SampleTime(g_in.loopback.Position());
    if (t - at < 10 * kUnitsPerSecond) keep = std::min(keep, at);
  }
  TrimSpeakerTimeline(keep);
}

// Renders the outputs up to time t.
void PumpOutputs(Time t) {
  if (g_out.wav != nullptr) {
    for (;;) {
      std::size_t n = g_out.wav_render.RenderUntil(t, g_out.block.data(), g_out.block.size());
      if (n == 0) break;
      sf_write_float(g_out.wav, g_out.block.data(), static_cast<sf_count_t>(n));
    }
  }
  if (g_out.playback) {
    for (;;) {
      std::size_t room = LivePlaybackRoom(t);
      if (room == 0) break;
      std::size_t n = g_out.play_render.RenderUntil(t, g_out.block.data(), std::min(room, g_out.block.size()));
      if (n == 0) break;
      LivePlaybackPush(g_out.block.data(), n);
    }
  }
  TrimTimeline(t);
}

void OnTone(const ToneEvent& e) { PumpOutputs(e.t); }

// The first t with DueBy(t - origin, rate) > next, that is t - origin >= next / rate.
void NoteNextDue() {
  if (g_in.kind != AudioInputKind::kSilence && g_in.kind != AudioInputKind::kWav) {
    g_in.next_due = std::numeric_limits<Time>::min();
    return;
  }
  if (g_in.next <= kNarrowIndex) {
    g_in.next_due = g_in.origin + (g_in.next * kUnitsPerSecond + g_in.rate - 1) / g_in.rate;
    return;
  }
  const __int128 units = static_cast<__int128>(g_in.next) * kUnitsPerSecond;
  g_in.next_due = g_in.origin + static_cast<Time>((units + g_in.rate - 1) / g_in.rate);
}

Time SamplesToUnits(std::size_t n, int rate) {
  return static_cast<Time>((static_cast<__int128>(n) * kUnitsPerSecond) / rate);
}

// The capture device's clock against the host's: the host clock follows the device's stream,
// so the machine, which keeps pace with the host clock, neither waits for sound that has not
// come (and so falls behind the keys) nor lets sound pile up.
void KeepCapturePace() {
  const std::size_t latency = static_cast<std::size_t>(g_in.rate / kCaptureLatencyDivisor);
  g_in.drift_check = g_in.next + static_cast<std::int64_t>(latency);
  if (CurrentClockKind() != ClockKind::kReal) return;
  const std::int64_t host_due = DueBy(HostNow(), g_in.rate) - g_in.lag;
  const Time slip = CaptureSlip(host_due, g_in.next + LiveCaptureBacklog(), g_in.rate);
  if (slip != 0) SlipHostClock(slip);
}

// A playback device whose clock runs faster than the host's drains its queue: once less than
// half the lead is left, virtual time moves ahead so that the queue fills up again.
void KeepPlaybackPace() {
  if (CurrentClockKind() != ClockKind::kReal) return;
  const std::size_t lead = static_cast<std::size_t>(g_out.rate / kPlaybackLeadDivisor);
  const std::size_t queued = LivePlaybackQueued();
  if (queued < lead / 2) SlipHostClock(SamplesToUnits(lead - queued, g_out.rate));
}

// Keeps live playback fed between tone changes.
class Pump : public EventSource {
 public:
  Time next = kNever;
  Time NextEvent() const override { return next; }
  void Fire(Time now) override {
    PumpOutputs(now);
    KeepPlaybackPace();
    next = now + kPumpInterval;
  }
};
Pump g_pump;

[[noreturn]] void LaunchError(const std::string& text) { StopMachine(text, kExitLaunchError); }

void OpenRecording(const std::string& path) {
  SF_INFO info{};
  g_in.file = sf_open(path.c_str(), SFM_READ, &info);
  if (g_in.file == nullptr) {
    LaunchError("cannot read the recording \"" + path + "\": " + sf_strerror(nullptr));
  }
  if (info.channels < 1 || info.samplerate < 4000) {
    CloseInputFile();
    LaunchError("the recording \"" + path + "\" has no usable audio");
  }
  if (info.samplerate > kMaxRecordingRate) {
    // The interface's filters grow with the rate; a header claiming more is not a recording.
    CloseInputFile();
    LaunchError("the recording \"" + path + "\" claims " + std::to_string(info.samplerate) +
                " samples a second; at most " + std::to_string(kMaxRecordingRate) + " are taken");
  }
  g_in.kind = AudioInputKind::kWav;
  g_in.rate = info.samplerate;
  g_in.channels = info.channels;
  g_in.length = info.frames >= 0 && info.frames < SF_COUNT_MAX ? info.frames : -1;
  g_in.frames.assign(static_cast<std::size_t>(4096 * info.channels), 0.0f);
}

void OpenWavOutput(const std::string& path, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  g_out.wav = sf_open(path.c_str(), SFM_WRITE, &info);
  if (g_out.wav == nullptr) LaunchError("cannot write the speaker recording \"" + path + "\": " + sf_strerror(nullptr));
  sf_command(g_out.wav, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

}  // namespace

Time CaptureSlip(std::int64_t host_due, std::int64_t stream_end, int rate) {
  const std::int64_t latency = rate / kCaptureLatencyDivisor;
  // Positive: the device is behind the host clock (its clock is slow, or it stalls).
  const Time behind =
      static_cast<Time>((static_cast<__int128>(latency - (stream_end - host_due)) * kUnitsPerSecond) / rate);
  if (behind > kCapturePaceBand && behind <= kCaptureStallBound) return -behind;
  if (behind < -kCapturePaceBand) return -behind;
  return 0;
}

AudioInputKind AudioInput() { return g_in.kind; }
int AudioInputRate() { return g_in.rate; }
Time AudioInputOrigin() { return g_in.origin; }
Time NextAudioInputDue() { return g_in.next_due; }

bool AudioInputRunOut() {
  switch (g_in.kind) {
    case AudioInputKind::kSilence: return true;
    case AudioInputKind::kWav:
      return (g_in.ended && g_in.left_pos == g_in.left.size()) ||
             (g_in.length >= 0 && DueBy(Now() - g_in.origin, g_in.rate) > g_in.length);
    case AudioInputKind::kCapture:
    case AudioInputKind::kLoopback: break;
  }
  return false;
}

std::size_t ReadAudioInput(Time t, float* out, std::size_t max) {
  if (t < g_in.next_due) return 0;
  switch (g_in.kind) {
    case AudioInputKind::kCapture: {
      const std::int64_t due = DueBy(t, g_in.rate) - g_in.lag;
      if (due <= g_in.next) return 0;
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::int64_t>(due - g_in.next, static_cast<std::int64_t>(max)));
      LiveCaptureTake(out, n);
      g_in.next += static_cast<std::int64_t>(n);
      if (g_in.next >= g_in.drift_check) KeepCapturePace();
      return n;
    }
    case AudioInputKind::kLoopback: {
      const std::size_t n = g_in.loopback.RenderUntil(t, out, max);
      TrimTimeline(t);
      return n;
    }
    case AudioInputKind::kSilence:
    case AudioInputKind::kWav: break;
  }
  const std::int64_t due = DueBy(t - g_in.origin, g_in.rate);
  if (due <= g_in.next) return 0;
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::int64_t>(due - g_in.next, static_cast<std::int64_t>(max)));
  std::size_t done = 0;
  if (g_in.kind == AudioInputKind::kWav) {
    // Read ahead a block at a time: the interface asks for a few samples thousands of times a second.
    while (done < n) {
      if (g_in.left_pos == g_in.left.size()) {
        if (g_in.ended) break;
        const std::size_t per_block = g_in.frames.size() / static_cast<std::size_t>(g_in.channels);
        const sf_count_t got = sf_readf_float(g_in.file, g_in.frames.data(), static_cast<sf_count_t>(per_block));
        g_in.left.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)));
        for (std::size_t i = 0; i < g_in.left.size(); ++i)
          g_in.left[i] = g_in.frames[i * static_cast<std::size_t>(g_in.channels)];
        g_in.left_pos = 0;
        if (got < static_cast<sf_count_t>(per_block)) g_in.ended = true;  // then silence
        continue;
      }
      const std::size_t take = std::min(n - done, g_in.left.size() - g_in.left_pos);
      std::copy_n(g_in.left.begin() + static_cast<std::ptrdiff_t>(g_in.left_pos), take, out + done);
      g_in.left_pos += take;
      done += take;
    }
  }
  std::fill(out + done, out + n, 0.0f);
  g_in.next += static_cast<std::int64_t>(n);
  NoteNextDue();
  return n;
}

void InitAudio(const Options& options) {
  ShutdownAudio();
  g_in = Input{};
  g_in.origin = Now();
  g_out.shape = SpeakerShape::kTone;
  g_out.playback = false;
  g_out.block.assign(4096, 0.0f);
  g_pump.next = kNever;

  const std::string speaker = options.Get("speaker", "tone");
  if (speaker == "tone") {
    g_out.shape = SpeakerShape::kTone;
  } else if (speaker == "square") {
    g_out.shape = SpeakerShape::kSquare;
  } else {
    LaunchError("--speaker must be tone or square, not \"" + speaker + "\"");
  }
  const long long rate = options.GetInt("audio-rate", 44100);
  if (rate < 8000 || rate > 192000) LaunchError("--audio-rate must lie between 8000 and 192000");
  g_out.rate = static_cast<int>(rate);

  const std::string in = options.Get("audio-in", "silence");
  if (in == "silence") {
    g_in.kind = AudioInputKind::kSilence;
  } else if (in.rfind("wav:", 0) == 0 && in.size() > 4) {
    OpenRecording(in.substr(4));
  } else if (in == "loopback") {
    g_in.kind = AudioInputKind::kLoopback;
    g_in.rate = kLoopbackRate;
    g_in.loopback.Start(kLoopbackRate, g_out.shape);
  } else if (in == "capture") {
    g_in.kind = AudioInputKind::kCapture;
    g_in.rate = g_out.rate;
    std::string error;
    if (!StartLiveCapture(g_in.rate, &error)) LaunchError("no audio capture: " + error);
    // Sample n, heard n / rate after the device started, is read that long after now plus the
    // latency; virtual time keeps pace with the host, and a read waits for a late device.
    g_in.lag = DueBy(Now(), g_in.rate) - 1 + g_in.rate / kCaptureLatencyDivisor;
  } else {
    LaunchError("--audio-in must be wav:FILE, capture, loopback or silence, not \"" + in + "\"");
  }
  NoteNextDue();

  const std::string out = options.Get("audio-out", "");
  if (out.rfind("wav:", 0) == 0 && out.size() > 4) {
    OpenWavOutput(out.substr(4), g_out.rate);
    g_out.wav_render.Start(g_out.rate, g_out.shape);
  } else if (out == "playback") {
    std::string error;
    if (!StartLivePlayback(g_out.rate, static_cast<std::size_t>(g_out.rate / kPlaybackLeadDivisor), &error))
      LaunchError("no audio playback: " + error);
    g_out.playback = true;
    g_out.play_render.Start(g_out.rate, g_out.shape);
    g_pump.next = Now() + kPumpInterval;
    AddEventSource(&g_pump);
  } else if (!out.empty() && out != "none") {
    LaunchError("--audio-out must be wav:FILE or playback, not \"" + out + "\"");
  }
  if (g_out.wav != nullptr || g_out.playback) SetToneListener(&OnTone);
}

void ShutdownAudio() {
  if (g_out.wav != nullptr || g_out.playback) {
    PumpOutputs(Now());
    SetToneListener(nullptr);
  }
  if (g_out.playback) {
    RemoveEventSource(&g_pump);
    FinishLivePlayback();
    g_out.playback = false;
  }
  CloseOutputFile();
  if (g_in.kind == AudioInputKind::kCapture) StopLiveCapture();
  CloseInputFile();
  g_in.kind = AudioInputKind::kSilence;
  g_in.rate = kSilenceRate;
  g_in.next = 0;
  NoteNextDue();
}

}  // namespace pc
