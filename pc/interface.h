// The home-built interface on the printer port: it listens to the audio input (pc/audio.h),
// demodulates it, converts the result to a 5-bit value on the status lines and reports a sync
// tone on a control line.
//
// Ports: base (data: the strobes, read back as written), base+1 (status: 80h or ((v xor 31) shl 2)
// for the converter value v 0..31; a 4-bit reader takes the top four bits of the same value),
// base+2 (control: bit 1 reads 0 while the sync tone is heard; the other bits as written, CCh
// or CEh by default). A conversion happens at the write of 2 that ends the strobe sequence 1, 0, 2;
// the status lines hold its value until the next one.
//
// Options (read by InitInterface):
//   --lpt=0x378            base port: 378h, 278h, 3BCh, 368h or 268h
//   --interface=none       nothing connected: the status lines read FFh, the sync line idles at 1
//   --if-demod=fm|am       FM: the input's frequency; AM: the envelope of a 2400 Hz subcarrier
//   --if-low-hz=1550       the frequency of level 0 (lower trimmer)
//   --if-high-hz=2300      the frequency of level 31 (upper trimmer)
//   --if-sync-hz=1200      centre of the sync band
//   --if-sync-width=180    width of the sync band in Hz
//   --if-am-full=0.5       AM: the subcarrier amplitude (of full scale) that gives level 31
//
// The FM demodulator is a quadrature discriminator: a complex band-pass filter (a Kaiser-windowed
// low-pass shifted to 1900 Hz, 1.6 ms long, passing about 600..3200 Hz and no negative
// frequencies) gives the analytic signal at about 11 kHz; the level is the phase advance of the
// lag-one products summed over the last 0.45 ms (about one slot of the fast modes), which
// weights each product by its amplitude and so resists noise. A conversion takes the level at
// its own instant, interpolated between the newest two internal samples, not at the last input
// sample, so that conversions do not jitter with the input's sample grid. The level path delays
// by about 1.1 ms. In noise the level is measured in a narrower band too, as long (so with the
// same delay): a moment estimate of the signal-to-noise ratio of the level's band over the last
// 11.6 ms mixes it in from 25 dB down and takes it alone below 15 dB, so that the discriminator
// stays above its threshold, where noise turns into clicks, some 3 dB further down; a clean
// signal is measured as before. The sync detector has a band-pass of its own, as long but wider (about
// 300..3500 Hz), against whose power it measures a narrow band at the sync frequency: the analytic
// signal turned down by the sync frequency and summed over a window of 0.886 / width (4.9 ms for
// 180 Hz) must hold at least half of the power that the whole band carries over that window,
// with enough signal (-40 dB of full scale), for 0.3 ms on end. A tone at the band's edge gives
// just half; picture tones, noise and silence give little (noise 10 dB below the signal over the
// whole band lies some 24 dB below it in the sync band). A sync pulse is reported from about
// 4.4 ms after it starts, as a tone decoder would, until about 2.5 ms after it ends. Deep in
// noise (below about -3 dB over the whole band at 11025 Hz) that tone decoder misses most pulses
// of the short syncs, and no decision on one pulse can both see them and keep quiet in noise, so
// a second detector looks across lines as well (SyncRhythm below) and takes over the sync line
// while the tone decoder keeps missing the pulses it confirms. In AM mode the filter is centred
// on the 2400 Hz subcarrier, the level is the envelope and the sync line stays idle.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

struct DemodSettings {
  bool am = false;
  double low_hz = 1550.0;
  double high_hz = 2300.0;
  double sync_hz = 1200.0;
  double sync_width_hz = 180.0;
  double am_full = 0.5;
};

// The sync detector's second opinion, for pulses deep in noise. The sync band's coherent power
// over the sync window is measured against its own long-term mean (its noise floor, whatever the
// noise's colour or level); a pulse counts when that ratio stands high now and at the same
// instant of each of the five lines before, at the line period of one of the standard modes with
// a line sync (M1, S1, SC2-180, DX): one line's pulse may fall short, and no line's value counts
// beyond a cap, so that one burst cannot make a train of pulses. Noise rarely lines up so over
// six lines (a few times in five hours of white or pink noise, too seldom for the rhythm ever to
// take over), a picture's syncs down to about -7 dB do; a train's rhythm may outlast it by a line
// or two. Once three of the last sixteen pulses so found came without the tone decoder's (which
// then keeps missing them, and hears a stray pulse now and then), the sync line reports these
// pulses alone, each for 3 ms from when it is found and none within 20 ms of the last one's end,
// until sixteen in a row come with the tone decoder's or none comes for 5 s; else, and so on
// clean signals and down to about 0 dB, it is the tone decoder's.
class SyncRhythm {
 public:
  void Configure(double internal_rate);
  // One internal sample: the coherent power of the sync band over the sync window, the whole
  // band's power over that window, whether there is signal at all, and the tone decoder's
  // verdict. Returns the sync line.
  bool Step(double coherent, double band, bool present, bool tone);

 private:
  bool Rhythm() const;
  static constexpr int kPeriods = 4;
  static constexpr int kLines = 6;
  double floor_ = 0.0, inverse_ = 0.0, floor_rate_ = 0.0;
  long floor_count_ = 0, floor_start_ = 0;
  std::vector<float> ratio_;  // the ratio to the floor, over the longest span of lines
  std::size_t lags_[kPeriods][kLines] = {};
  std::size_t at_ = 0;
  long k_ = 0;
  long window_ = 0, refractory_ = 0, min_on_ = 0, forget_ = 0;
  long tone_on_ = 0, rhythm_on_ = 0, pending_ = -1;  // sample numbers: onsets, a pulse to match
  bool tone_was_ = false, rhythm_was_ = false;
  unsigned misses_ = 0;  // one bit a pulse found by the rhythm, newest lowest: 1 without the tone
  bool taken_ = false;   // the rhythm has the sync line
  bool out_ = false;
  long on_for_ = 0, off_for_ = 0;
};

// The interface's signal path, usable on its own (tests, benchmarks). Streams: each input sample
// is processed once; memory is fixed after Configure.
class Demodulator {
 public:
  void Configure(int rate, const DemodSettings& settings);
  void Push(const float* samples, std::size_t n);
  // The converter value 0..31 for the signal heard up to the last pushed sample.
  int Level() const;
  // The demodulated frequency in Hz (FM) or the envelope amplitude (AM), unquantised.
  double Value() const;
  // The same at an instant input_fraction (0..1) of an input period after the last pushed
  // sample: interpolated between the newest two internal samples, so that the value follows the
  // instant of the reading, not the input's sample grid (one internal sample more delay).
  double ValueAt(double input_fraction) const;
  int LevelAt(double input_fraction) const;
  bool Sync() const { return sync_; }
  // The delay of the signal path (centre of the filters), in seconds.
  double DelaySeconds() const;
  // The estimated signal-to-noise ratio in the level's band, in dB (FM).
  double NoiseDb() const;

 private:
  void Output(std::complex<float> z, std::complex<float> level_z);
  double SignalToNoise() const;
  bool Below(double ratio) const;  // the signal-to-noise ratio below ratio
  double Discriminate(const std::complex<float>* h, std::size_t end) const;
  double WindowValue(std::size_t back) const;
  int LevelOf(double value) const;
  DemodSettings settings_;
  int rate_ = 44100;
  int decimation_ = 4;
  // input ring (each sample stored twice, so the filter reads a contiguous window)
  std::vector<float> ring_;
  std::size_t ring_size_ = 0;
  std::size_t filter_length_ = 0;
  std::size_t ring_pos_ = 0;
  int phase_ = 0;
  // the band-pass taps of the sync detector and of the level
  std::vector<float> taps_re_, taps_im_, level_re_, level_im_, quiet_re_, quiet_im_;
  // the level band's analytic signal history at the internal rate
  static constexpr std::size_t kHistory = 64;
  std::complex<float> z_[kHistory] = {};
  std::complex<float> zq_[kHistory] = {};  // the narrow band's
  // the level band's envelope power and the sums of it and of its square over the noise window
  static constexpr std::size_t kNoiseHistory = 256;
  double e2_[kNoiseHistory] = {};
  double sum_e2_ = 0.0, sum_e4_ = 0.0;
  int noise_window_ = 128;
  int quiet_fresh_ = 0;  // newest narrow-band samples filtered one after the other
  // the sync detector: the analytic signal turned down by the sync frequency and its power,
  // with their sums over the sync window
  static constexpr std::size_t kSyncHistory = 256;
  std::complex<double> mixed_[kSyncHistory] = {};
  double pow_[kSyncHistory] = {};
  std::complex<double> sum_mixed_{};
  double sum_pow_ = 0.0;
  std::complex<double> phasor_{1.0, 0.0}, turn_{1.0, 0.0};
  std::size_t k_ = 0;  // number of internal samples so far
  int level_window_ = 3;
  int sync_window_ = 54;
  int sync_hold_ = 3;
  int sync_count_ = 0;
  double min_power_ = 0.0;
  SyncRhythm rhythm_;
  bool sync_ = false;
};

// Status byte of the interface for a converter value 0..31.
constexpr std::uint8_t StatusForLevel(int v) { return static_cast<std::uint8_t>(0x80 | ((v ^ 31) << 2)); }

// Brings the device's signal path up to the current virtual time.
void UpdateInterface();

}  // namespace pc
