// Test signal generator: renders pictures as FAX and SSTV audio, written from the public mode
// descriptions, for the receivers' tests and benchmarks.
//
// Audio is built by one phase-continuous oscillator on an exact time axis: every segment has a
// duration in seconds (not in samples), a frequency change falls at its exact fractional time
// between two samples, and the phase runs on without a jump. Sample n lies at time n / rate.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/png_image.h"

namespace signalgen {

using Picture = testsupport::RgbImage;

// A test card: colour bars, a continuous grey ramp, eight grey steps, fine vertical lines one and
// two pixels wide (for slant measurement) and a caption in a 5x7 font. Any size from 16 x 16 up.
Picture TestPicture(int width, int height);
// Nearest-neighbour scaling to another size.
Picture Scaled(const Picture& picture, int width, int height);
// Video frequency of an 8-bit level: 1500 Hz (0, black) to 2300 Hz (255, white).
double LevelHz(int level);

// The audio being built, as samples in -1..1 (full scale 1.0).
class Signal {
 public:
  // time_scale_ppm stretches every duration by (1 + ppm / 1e6): a sender whose clock runs slow.
  explicit Signal(int sample_rate = 11025, double amplitude = 0.5, double time_scale_ppm = 0.0);

  void Tone(double hz, double seconds);
  // A linear sweep from hz0 to hz1 (phase-continuous with what comes before and after).
  void Sweep(double hz0, double hz1, double seconds);
  // Amplitude-modulated carrier: envelope (0..1 of the amplitude) held for the duration.
  void AmTone(double carrier_hz, double envelope, double seconds);
  void Silence(double seconds);
  // Appends another signal of the same rate; the phase of this oscillator carries on.
  void Append(const Signal& other);

  int rate() const { return rate_; }
  double amplitude() const { return amplitude_; }
  double scale() const { return scale_; }
  // Seconds written so far: the exact sum of the (scaled) durations, not rounded to samples.
  double time() const { return time_; }
  const std::vector<double>& samples() const { return samples_; }
  // Sum of squares and count of the samples written with a non-zero envelope (for the SNR).
  double power_sum() const { return power_sum_; }
  size_t active_samples() const { return active_; }

 private:
  void Segment(double hz0, double hz1, double env, double seconds);

  int rate_;
  double amplitude_;
  double scale_;
  double time_ = 0.0;
  double phase_ = 0.0;  // cycles, kept in [0, 1)
  std::vector<double> samples_;
  double power_sum_ = 0.0;
  size_t active_ = 0;
};

// ---- SSTV ----

enum class SstvMode { kMartinM1, kScottieS1, kScottieDX, kWraaseSC2_180, kBw8, kBw32, kAvt94, kAvt188 };

struct SstvTiming {
  const char* name;  // short name used on the command line ("m1", "s1", ...)
  int vis;           // VIS code, 0 = none sent by default
  int width;         // picture columns per colour scan
  int lines;         // picture lines
  double line_ms;    // nominal line period
  double sync_ms;    // line sync (1200 Hz)
  double porch_ms;   // after the sync (1500 Hz)
  double scan_ms;    // one colour scan (or the grey scan of the B/W modes)
  double gap_ms;     // separator after a scan (1500 Hz)
};
const SstvTiming& Timing(SstvMode mode);
std::optional<SstvMode> SstvModeByName(const std::string& name);

struct SstvOptions {
  bool vis = true;                 // send the VIS header (modes with a code)
  int vis_code = -1;               // -1: the mode's code; otherwise this 7-bit code
  bool scottie_start_sync = true;  // Scottie: the extra 9 ms sync before the first line
  int lines = 0;                   // 0: the mode's lines; otherwise only this many (short tests)
  bool attention_tones = false;    // 1600/2200 Hz calls (100 ms each, four) before the VIS
  // AVT: lines carry no sync; the receiver waits for 1200 Hz pulses and starts its line clock
  // at the end of the last one, taking the picture from the third line tick after it.
  int avt_pulses = 1;  // pulses after the VIS
  double avt_pulse_ms = 30.0;
  double avt_pulse_gap_ms = 30.0;  // 1500 Hz between pulses
  double avt_start_lines = 3.0;    // line periods of 1500 Hz between the last pulse and line 0
  // B/W modes: the frame sync before the first line.
  double bw_frame_sync_ms = 30.0;
};

// Appends the VIS header: 1900 Hz 300 ms, 1200 Hz 10 ms, 1900 Hz 300 ms, start bit 1200 Hz
// 30 ms, seven data bits least significant first (1100 Hz = 1, 1300 Hz = 0), even parity, stop
// bit 1200 Hz, 30 ms each.
void AppendVis(Signal& signal, int code);
// Appends one picture in the mode (scaled to the mode's width and lines).
void AppendSstv(Signal& signal, SstvMode mode, const Picture& picture, const SstvOptions& options = {});

// ---- FAX ----

struct FaxOptions {
  double lines_per_minute = 120;
  int pixels_per_line = 1810;    // IOC 576: 576 x pi
  bool colour = false;           // red, green and blue line per picture row
  double start_seconds = 5.0;    // start signal: black and white alternating
  double start_rate_hz = 300.0;  // IOC 576; 675 for IOC 288
  int phasing_lines = 20;        // black lines with a white pulse at the line start
  double phasing_pulse = 0.05;   // pulse length as a share of the line
  double stop_seconds = 5.0;
  double stop_rate_hz = 450.0;
  double stop_black_seconds = 0.0;  // black after the stop signal
  // Weather-satellite form: a 2400 Hz carrier whose amplitude carries the picture
  // (black = 0.05 of full amplitude, white = full); start, phasing and stop as above.
  bool am = false;
  double am_carrier_hz = 2400.0;
};
void AppendFax(Signal& signal, const Picture& picture, const FaxOptions& options = {});

// ---- Recording ----

struct RecordOptions {
  double lead_silence = 0.0;  // seconds before and after the signal
  double trail_silence = 0.0;
  // White Gaussian noise added to every sample of the recording (silences included). SNR is
  // the mean power of the signal (its non-silent samples) over the noise power in the full
  // band, 0 to rate/2.
  std::optional<double> snr_db = std::nullopt;
  std::uint64_t seed = 1;  // same seed, same noise
};
// The finished recording: silences around the signal and the noise added.
std::vector<double> Record(const Signal& signal, const RecordOptions& options = {});
// Mean power of the signal's samples that are not silent.
double SignalPower(const Signal& signal);
// Gaussian noise of the given power, deterministic for a seed.
std::vector<double> Noise(size_t count, double power, std::uint64_t seed);
// Pink noise (power falling 3 dB an octave) of the given power, from the white noise of the seed
// through a sum of first-order low-passes; deterministic for a seed.
std::vector<double> PinkNoise(size_t count, double power, std::uint64_t seed);

// 16-bit mono WAV (samples clipped to -1..1). Throws std::runtime_error on failure.
void WriteWav(const std::filesystem::path& path, const std::vector<double>& samples, int rate);
// Reads a mono (or the first channel of a) sound file as -1..1 samples; sets rate. With
// max_seconds above 0 only the beginning of that length is read.
std::vector<double> ReadWav(const std::filesystem::path& path, int* rate, double max_seconds = 0);

}  // namespace signalgen
