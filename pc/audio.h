// Audio of the machine: the input that the printer-port interface listens to (the radio) and the
// outputs that the speaker is rendered to.
//
// Options (read by InitAudio):
//   --audio-in=wav:FILE | capture | loopback | silence   (default silence)
//       wav:FILE  a recording (any rate libsndfile reads from 4000 to 192000 Hz; 8/16/24-bit,
//                 float; stereo: the left channel); it starts at virtual time 0 and reads as
//                 silence after its end
//       capture   the host's default recording device (SDL2), through a ring buffer of 10 s;
//                 meant for --clock=real
//       loopback  the PC's speaker output wired to the interface input
//   --audio-out=wav:FILE | playback                      (default none)
//       wav:FILE  the speaker recorded as a 16-bit mono WAV file, complete at ShutdownAudio
//       playback  the speaker on the host's default output device (SDL2)
//   --speaker=tone | square  tone: a sine of the speaker's frequency and phase (default);
//                            square: the channel 2 square wave itself
//   --audio-rate=N           sample rate of the outputs and of capture (default 44100)
//
// Every input gives the samples due by the virtual time of each access, so a run on a recording
// is repeatable to the bit and a recording plays as fast as the program reads it. Capture is
// indexed the same way, 100 ms behind: sample n, heard n / rate after the device started, is
// the sample due at index n + rate / 10 (counted from the virtual time the device started); a
// read waits for samples that have not arrived yet. In real time that lags the host clock by
// 100 ms. Playback renders the speaker at its virtual times, exactly as into a WAV file,
// and plays it a tenth of a second late; when the device falls behind, the run waits for it.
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
// The virtual time of sample 0 of a recording or of silence: when InitAudio opened it. Sample n
// is due at origin + n / rate.
Time AudioInputOrigin();

// Nothing more can come from the input: it is silence, or a recording whose every sample is
// due by now (or whose end was read). Capture and loopback never run out.
bool AudioInputRunOut();

// Copies into out the input samples (mono, full scale +-1) that are due by virtual time t and
// were not delivered before, at most max of them; returns how many. Call again while it fills
// the whole buffer.
std::size_t ReadAudioInput(Time t, float* out, std::size_t max);
// The virtual time from which ReadAudioInput gives a further sample of a recording or of
// silence: reads before it give none. A live or looped-back input may give one at any time:
// then the earliest time there is.
Time NextAudioInputDue();

// Live capture in real time keeps the host clock in step with the device: in step, the stream
// holds a tenth of a second (the capture latency) beyond the samples due by the host clock.
// How far it may stray before the host clock is moved, and how late a device may be and still
// be followed (later, it counts as stalled and its silence stands in).
constexpr Time kCapturePaceBand = kUnitsPerSecond / 25;
constexpr Time kCaptureStallBound = kUnitsPerSecond / 2;
// The move of the host clock (SlipHostClock) that brings the stream back in step, 0 while it is
// within the band: host_due is the number of samples due by the host clock, stream_end the
// number taken plus those waiting (LiveCaptureBacklog).
Time CaptureSlip(std::int64_t host_due, std::int64_t stream_end, int rate);

enum class SpeakerShape { kTone, kSquare };
constexpr float kSpeakerAmplitude = 0.5f;  // -6 dB of full scale
// Length of the raised-cosine ramp on every on and off edge of the speaker.
constexpr Time kSpeakerRamp = kUnitsPerSecond / 200;

// Renders the speaker timeline (pc::SpeakerTimeline) into samples at a fixed rate: sample n
// lies at virtual time n / rate. Phase-continuous across divisor changes, phase 0 when the tone
// starts from silence. Each gate edge starts a raised-cosine ramp of kSpeakerRamp at the edge's
// own time: the tone rises from zero after it is switched on and fades out, still sounding,
// after it is switched off, so no edge clicks and none moves. Renders forward only.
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
  double RampProgress(Time t) const;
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
  // The envelope's ramp: progress ramp_from_ (0 silent, 1 full) at ramp_time_, moving up or down.
  Time ramp_time_ = 0;
  double ramp_from_ = 0.0;
  bool ramp_up_ = false;
};

}  // namespace pc
