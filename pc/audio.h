// Audio of the machine: the input that the printer-port interface listens to (the radio) and the
// outputs that the speaker is rendered to.
//
// Options (read by InitAudio):
//   --audio-in=wav:FILE | capture | loopback | silence   (default silence)
//       wav:FILE  a recording (any rate libsndfile reads from 4000 to 192000 Hz; 8/16/24-bit,
//                 float; stereo: the left channel); it starts at virtual time 0 and reads as
//                 silence after its end
//       capture   the host's default recording device (SDL2), through a bounded ring buffer
//       loopback  the PC's speaker output wired to the interface input
//   --audio-out=wav:FILE | playback                      (default none)
//       wav:FILE  the speaker recorded as a 16-bit mono WAV file, complete at ShutdownAudio
//       playback  the speaker on the host's default output device (SDL2)
//   --speaker=tone | square  tone: a sine of the speaker's frequency and phase (default);
//                            square: the channel 2 square wave itself
//   --audio-rate=N           sample rate of the outputs and of capture (default 44100)
//
// Time-indexed inputs (silence, a recording, the loopback) give the sample due at the virtual
// time of each access, so a run is repeatable to the bit and a recording plays as fast as the
// program reads it. Capture gives the samples that have arrived (meant for --clock=real).
// Live playback lags the speaker by a tenth of a second; in simulated time the run waits for the
// device, so what is heard keeps its pace.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/clock.h"

namespace pc {

// The highest sample rate of a recording that the machine takes (--audio-in=wav:FILE).
constexpr int kMaxRecordingRate = 192000;

enum class AudioInputKind { kSilence, kWav, kCapture, kLoopback };

AudioInputKind AudioInput();
// Sample rate of the input in Hz.
int AudioInputRate();

// Copies into out the input samples (mono, full scale +-1) that are due by virtual time t and
// were not delivered before, at most max of them; returns how many. Call again while it fills
// the whole buffer.
std::size_t ReadAudioInput(Time t, float* out, std::size_t max);

enum class SpeakerShape { kTone, kSquare };
constexpr float kSpeakerAmplitude = 0.5f;  // -6 dB of full scale

// Renders the speaker timeline (pc::SpeakerTimeline) into samples at a fixed rate: sample n
// lies at virtual time n / rate. Phase-continuous across divisor changes while on, silent while
// off, phase 0 when the tone starts. Renders forward only.
class SpeakerRender {
 public:
  void Start(int rate, SpeakerShape shape, float amplitude = kSpeakerAmplitude);
  // Renders the samples due by time t (at most max); returns how many were written.
  std::size_t RenderUntil(Time t, float* out, std::size_t max);
  // Index of the next sample to render.
  std::int64_t Position() const { return next_; }
  // Virtual time of sample n.
  Time SampleTime(std::int64_t n) const;
  std::int64_t SamplesDueBy(Time t) const;

 private:
  float Value(Time t);
  int rate_ = 44100;
  SpeakerShape shape_ = SpeakerShape::kTone;
  float amplitude_ = kSpeakerAmplitude;
  std::int64_t next_ = 0;
  // The tone in force from seg_time_ on: phase (cycles) there, frequency in cycles per unit.
  Time seg_time_ = 0;
  Time seg_end_ = kNever;  // time of the next timeline entry
  double seg_phase_ = 0.0;
  double seg_rate_ = 0.0;
  bool seg_on_ = false;
  double last_phase_ = 0.0;
  bool last_on_ = false;
};

}  // namespace pc
