// The interface's signal path: analytic band-pass filter, discriminator, converter, sync detector.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "pc/interface.h"

namespace pc {
namespace {

constexpr double kPi = std::numbers::pi;

double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 30; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

struct FilterShape {
  double centre_hz;
  double cutoff_hz;  // half width of the pass band (6 dB point of the low-pass prototype)
  double length_s;
  double beta;  // Kaiser window
};

// FM: the sync detector's band passes about 300..3500 Hz and rejects the negative frequencies, so
// a tone from 1000 Hz up gives a clean analytic signal; the level's band, as long, passes about
// 600..3200 Hz (1200 Hz 1.1 dB down, 1500 and 2300 Hz 0.3 dB, 400 and 3400 Hz 9 dB), which keeps
// the picture's sidebands and leaves out much of the noise outside them; narrower, it would
// smear the sharp steps of a sender's slots further. AM: the 2400 Hz subcarrier with its
// picture sidebands, one band for both.
constexpr FilterShape kFmFilter{1900.0, 1600.0, 1.6e-3, 7.0};
constexpr FilterShape kFmLevelFilter{1900.0, 1300.0, 1.6e-3, 7.0};
// In noise the level is also measured in a narrower band (6 dB down near 1200 and 2600 Hz,
// 1500 and 2300 Hz 1.8 dB down), as long and so with the same delay: it keeps the picture's
// tones and lets through about half of the noise of the level's band, which keeps the
// discriminator above its threshold (below it the noise turns into clicks, levels far off)
// some 3 dB further down; its steps are a little softer.
constexpr FilterShape kFmQuietFilter{1900.0, 500.0, 1.6e-3, 7.0};
constexpr FilterShape kAmFilter{2400.0, 1700.0, 1.0e-3, 5.0};

constexpr double kLevelWindowS = 0.45e-3;  // the level is the mean frequency over about a slot
// The sync detector's window: a tone at the band's edge puts half of its power into the window's
// coherent sum (the first lobe of sinc squared falls to one half at 0.443 / window).
constexpr double kSyncBandEdge = 0.886;
constexpr double kSyncShare = 0.5;      // share of the power that must lie in the sync band
constexpr double kSyncHoldS = 0.3e-3;   // for this long on end, so that noise does not flicker
constexpr double kMinAmplitude = 0.01;  // -40 dB of full scale
// The level's band's signal-to-noise ratio, estimated from the moments of its envelope over the
// last 11.6 ms (a tone of constant amplitude in Gaussian noise): from kWideAboveDb up the level
// is that of the level's band alone, as on a clean signal; below kNarrowBelowDb that of the
// narrow band; between them a mix that moves from one to the other.
constexpr double kNoiseWindowS = 11.6e-3;
constexpr double kWideAboveDb = 25.0;
constexpr double kNarrowBelowDb = 15.0;
constexpr double kWideAbove = 316.22776601683796;  // 25 dB
constexpr double kQuietFrom = kWideAbove;          // the narrow band is filtered from there down
constexpr double kNoNoise = 1e12;

// Four floats in one SSE register; loads may be unaligned.
typedef float V4 __attribute__((vector_size(16)));
inline V4 Load(const float* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

int AtLeastOne(double v) { return std::max(1, static_cast<int>(std::lround(v))); }

// The taps of the complex band-pass of the shape, stored reversed (a forward dot product over
// the newest samples) and padded in front with zeros to a multiple of eight.
void BuildTaps(const FilterShape& shape, int rate, std::vector<float>& re, std::vector<float>& im) {
  const int n = static_cast<int>(std::lround(shape.length_s * rate)) | 1;
  const double c = (n - 1) / 2.0;
  std::vector<double> lp(static_cast<std::size_t>(n));
  double sum = 0.0;
  for (int m = 0; m < n; ++m) {
    const double t = m - c;
    const double x = 2.0 * shape.cutoff_hz / rate;
    const double sinc = t == 0.0 ? x : std::sin(kPi * x * t) / (kPi * t);
    const double r = t / c;
    const double w = BesselI0(shape.beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(shape.beta);
    lp[static_cast<std::size_t>(m)] = sinc * w;
    sum += sinc * w;
  }
  const std::size_t padded = (static_cast<std::size_t>(n) + 7) / 8 * 8;
  const std::size_t pad = padded - static_cast<std::size_t>(n);
  re.assign(padded, 0.0f);
  im.assign(padded, 0.0f);
  const double w0 = 2.0 * kPi * shape.centre_hz / rate;
  for (int m = 0; m < n; ++m) {
    const double h = lp[static_cast<std::size_t>(m)] / sum;
    const std::size_t i = pad + static_cast<std::size_t>(n - 1 - m);
    re[i] = static_cast<float>(h * std::cos(w0 * (m - c)));
    im[i] = static_cast<float>(h * std::sin(w0 * (m - c)));
  }
}

}  // namespace

void Demodulator::Configure(int rate, const DemodSettings& settings) {
  settings_ = settings;
  rate_ = rate;
  decimation_ = std::max(1, rate / 11025);
  // Both bands are as long, so they share the input ring and have the same delay.
  const FilterShape& shape = settings.am ? kAmFilter : kFmFilter;
  BuildTaps(shape, rate, taps_re_, taps_im_);
  BuildTaps(settings.am ? kAmFilter : kFmLevelFilter, rate, level_re_, level_im_);
  BuildTaps(settings.am ? kAmFilter : kFmQuietFilter, rate, quiet_re_, quiet_im_);
  ring_size_ = taps_re_.size();
  filter_length_ = static_cast<std::size_t>(std::lround(shape.length_s * rate)) | 1;
  ring_.assign(2 * ring_size_, 0.0f);
  ring_pos_ = 0;
  phase_ = 0;
  const double fi = static_cast<double>(rate) / decimation_;
  level_window_ = std::min<int>(AtLeastOne(kLevelWindowS * fi), kHistory / 4);
  sync_window_ =
      std::clamp(AtLeastOne(kSyncBandEdge / settings.sync_width_hz * fi), 2, static_cast<int>(kSyncHistory) - 1);
  sync_hold_ = AtLeastOne(kSyncHoldS * fi);
  noise_window_ = std::clamp(AtLeastOne(kNoiseWindowS * fi), 2, static_cast<int>(kNoiseHistory) - 1);
  std::fill(std::begin(zq_), std::end(zq_), std::complex<float>{});
  std::fill(std::begin(e2_), std::end(e2_), 0.0);
  sum_e2_ = sum_e4_ = 0.0;
  quiet_fresh_ = 0;
  min_power_ = (kMinAmplitude / 2) * (kMinAmplitude / 2);
  std::fill(std::begin(z_), std::end(z_), std::complex<float>{});
  std::fill(std::begin(mixed_), std::end(mixed_), std::complex<double>{});
  std::fill(std::begin(pow_), std::end(pow_), 0.0);
  sum_mixed_ = {};
  sum_pow_ = 0.0;
  turn_ = std::polar(1.0, -2.0 * kPi * settings.sync_hz / fi);
  phasor_ = {1.0, 0.0};
  k_ = 0;
  sync_count_ = 0;
  rhythm_.Configure(fi);
  sync_ = false;
}

double Demodulator::DelaySeconds() const {
  const double fi = static_cast<double>(rate_) / decimation_;
  // The filter's centre, the middle of the level window, and on average half a decimation step
  // since the last internal sample.
  return (filter_length_ - 1) / 2.0 / rate_ + level_window_ / 2.0 / fi + (decimation_ - 1) / 2.0 / rate_;
}

void Demodulator::Push(const float* samples, std::size_t count) {
  const std::size_t n = ring_size_;
  const std::size_t taps = taps_re_.size();
  for (std::size_t s = 0; s < count; ++s) {
    ring_[ring_pos_] = samples[s];
    ring_[ring_pos_ + n] = samples[s];
    ring_pos_ = ring_pos_ + 1 == n ? 0 : ring_pos_ + 1;
    if (++phase_ < decimation_) continue;
    phase_ = 0;
    // The newest samples lie contiguously from ring_pos_ on (the ring is as long as the taps,
    // which are padded in front with zeros to a multiple of eight).
    const float* x = &ring_[ring_pos_];
    V4 re0{}, re1{}, im0{}, im1{}, lre0{}, lre1{}, lim0{}, lim1{};
    for (std::size_t i = 0; i < taps; i += 8) {
      const V4 a = Load(x + i), b = Load(x + i + 4);
      re0 += Load(&taps_re_[i]) * a;
      re1 += Load(&taps_re_[i + 4]) * b;
      im0 += Load(&taps_im_[i]) * a;
      im1 += Load(&taps_im_[i + 4]) * b;
      lre0 += Load(&level_re_[i]) * a;
      lre1 += Load(&level_re_[i + 4]) * b;
      lim0 += Load(&level_im_[i]) * a;
      lim1 += Load(&level_im_[i + 4]) * b;
    }
    const V4 re = re0 + re1, im = im0 + im1, lre = lre0 + lre1, lim = lim0 + lim1;
    Output({(re[0] + re[1]) + (re[2] + re[3]), (im[0] + im[1]) + (im[2] + im[3])},
           {(lre[0] + lre[1]) + (lre[2] + lre[3]), (lim[0] + lim[1]) + (lim[2] + lim[3])});
    // The narrow band only while the signal is near or below the ratio where it is mixed in.
    if (settings_.am || !Below(kQuietFrom)) {
      quiet_fresh_ = 0;
      continue;
    }
    V4 qre0{}, qre1{}, qim0{}, qim1{};
    for (std::size_t i = 0; i < taps; i += 8) {
      const V4 a = Load(x + i), b = Load(x + i + 4);
      qre0 += Load(&quiet_re_[i]) * a;
      qre1 += Load(&quiet_re_[i + 4]) * b;
      qim0 += Load(&quiet_im_[i]) * a;
      qim1 += Load(&quiet_im_[i + 4]) * b;
    }
    const V4 qre = qre0 + qre1, qim = qim0 + qim1;
    zq_[(k_ - 1) % kHistory] = {(qre[0] + qre[1]) + (qre[2] + qre[3]), (qim[0] + qim[1]) + (qim[2] + qim[3])};
    quiet_fresh_ = std::min(quiet_fresh_ + 1, static_cast<int>(kHistory));
  }
}

// z: the analytic signal of the sync detector's band; level_z: that of the level's band.
void Demodulator::Output(std::complex<float> z, std::complex<float> level_z) {
  z_[k_ % kHistory] = level_z;
  // The envelope's moments over the noise window.
  const std::size_t e = k_ % kNoiseHistory;
  const std::size_t e_old = (k_ + kNoiseHistory - static_cast<std::size_t>(noise_window_)) % kNoiseHistory;
  const double e2 = std::norm(std::complex<double>(level_z));
  sum_e2_ += e2 - e2_[e_old];
  sum_e4_ += e2 * e2 - e2_[e_old] * e2_[e_old];
  e2_[e] = e2;
  // The sync band: the analytic signal turned down by the sync frequency, summed over the sync
  // window (a narrow low-pass), against the power of the whole band over the same window. A
  // sync tone puts nearly all of its power into the sum; picture tones (1500 Hz and up) and
  // noise put little there. The ratio does not depend on the input's level.
  const std::size_t k = k_ % kSyncHistory;
  const std::size_t old = (k_ + kSyncHistory - static_cast<std::size_t>(sync_window_)) % kSyncHistory;
  const std::complex<double> zd = z;
  mixed_[k] = zd * phasor_;
  pow_[k] = std::norm(zd);
  phasor_ *= turn_;
  sum_mixed_ += mixed_[k] - mixed_[old];
  sum_pow_ += pow_[k] - pow_[old];
  ++k_;
  if (k_ % 4096 == 0) {  // start the sums afresh now and then, so rounding cannot pile up
    phasor_ /= std::abs(phasor_);
    sum_mixed_ = {};
    sum_pow_ = 0.0;
    for (int j = 0; j < sync_window_; ++j) {
      const std::size_t i = (k_ - 1 - static_cast<std::size_t>(j)) % kSyncHistory;
      sum_mixed_ += mixed_[i];
      sum_pow_ += pow_[i];
    }
    sum_e2_ = sum_e4_ = 0.0;
    for (int j = 0; j < noise_window_; ++j) {
      const double v = e2_[(k_ - 1 - static_cast<std::size_t>(j)) % kNoiseHistory];
      sum_e2_ += v;
      sum_e4_ += v * v;
    }
  }
  const bool heard = !settings_.am && sum_pow_ > min_power_ * sync_window_ &&
                     std::norm(sum_mixed_) > kSyncShare * sync_window_ * sum_pow_;
  sync_count_ = heard ? std::min(sync_count_ + 1, 1 << 20) : 0;
  const bool present = !settings_.am && sum_pow_ > min_power_ * sync_window_;
  const double coherent = std::norm(sum_mixed_);
  sync_ = rhythm_.Step(coherent, sync_window_ * sum_pow_, present, sync_count_ >= sync_hold_);
}

namespace {

// The line periods of the standard modes with a line sync: M1, S1, SC2-180, DX.
constexpr double kLinePeriodsS[] = {0.446446, 0.42822, 0.7110225, 1.0503};
// The noise floor: the mean of the coherent power over about a second, each value counted at
// most kFloorClip times the floor (so that the syncs raise it little), the first quarter second
// of signal a plain mean.
constexpr double kFloorS = 1.0;
constexpr double kFloorStartS = 0.25;
constexpr double kFloorClip = 3.0;
// A pulse of the rhythm: the ratio to the floor at least kRatioNow now, with at least kShareNow of
// the band's power in the sync band (picture tones leak far less), at least kRatioPast at all
// but one of the five lines before, and on average at least kRatioMean over the six lines with
// each counted at most kRatioCap. Noise's ratio is about exponential with mean 1; an M1 sync at
// -5 dB stands at about 9.
constexpr double kRatioNow = 2.5;
constexpr double kShareNow = 0.2;
constexpr double kRatioPast = 2.5;
constexpr int kPastShort = 1;
constexpr double kRatioMean = 5.0;
constexpr double kRatioCap = 12.0;
// A pulse of the rhythm counts as the tone decoder's too when the decoder's pulse began within
// kMatchS of it; the rhythm takes over once kMissesToTake of the last kRemembered came alone and
// gives the sync line back once kRemembered in a row came with the decoder's, or after kForgetS
// without one.
constexpr double kMatchS = 8e-3;
constexpr int kMissesToTake = 3;
constexpr int kRemembered = 16;
constexpr double kForgetS = 5.0;
// The rhythm's pulses on the sync line.
constexpr double kMinOnS = 3e-3;
constexpr double kRefractoryS = 20e-3;

long Samples(double seconds, double rate) { return std::lround(seconds * rate); }

}  // namespace

void SyncRhythm::Configure(double rate) {
  floor_ = inverse_ = 0.0;
  floor_rate_ = 1.0 / (kFloorS * rate);
  floor_count_ = 0;
  floor_start_ = Samples(kFloorStartS, rate);
  std::size_t longest = 0;
  for (int m = 0; m < kPeriods; ++m) {
    for (int j = 0; j < kLines; ++j) {
      lags_[m][j] = static_cast<std::size_t>(Samples(j * kLinePeriodsS[m], rate));
      longest = std::max(longest, lags_[m][j]);
    }
  }
  ratio_.assign(longest + 1, 0.0f);
  at_ = 0;
  k_ = 0;
  window_ = Samples(kMatchS, rate);
  refractory_ = Samples(kRefractoryS, rate);
  min_on_ = Samples(kMinOnS, rate);
  forget_ = Samples(kForgetS, rate);
  tone_on_ = rhythm_on_ = -forget_;
  pending_ = -1;
  tone_was_ = rhythm_was_ = false;
  misses_ = 0;
  taken_ = false;
  out_ = false;
  on_for_ = 0;
  off_for_ = refractory_ + 1;
}

// The ratios at the same instant of the lines before, for one of the periods.
bool SyncRhythm::Rhythm() const {
  const std::size_t n = ratio_.size();
  for (int m = 0; m < kPeriods; ++m) {
    double sum = 0.0;
    int short_lines = 0;
    for (int j = 0; j < kLines && short_lines <= kPastShort; ++j) {
      const std::size_t lag = lags_[m][j];
      const double r = ratio_[at_ >= lag ? at_ - lag : at_ + n - lag];
      sum += std::min(r, kRatioCap);
      if (j > 0 && r < kRatioPast) ++short_lines;
    }
    if (short_lines <= kPastShort && sum >= kRatioMean * kLines) return true;
  }
  return false;
}

bool SyncRhythm::Step(double coherent, double band, bool present, bool tone) {
  // The floor's reciprocal: divided afresh while the floor starts, then followed by a step of
  // Newton's iteration a sample (the floor moves by less than a thousandth a sample then), so
  // that a sample costs no division.
  if (!present) {
    floor_count_ = 0;
  } else if (floor_count_ < floor_start_) {
    ++floor_count_;
    floor_ += (coherent - floor_) / static_cast<double>(floor_count_);
    inverse_ = floor_ > 0.0 ? 1.0 / floor_ : 0.0;
  } else {
    floor_ += floor_rate_ * (std::min(coherent, kFloorClip * floor_) - floor_);
    inverse_ = floor_ > 0.0 ? inverse_ * (2.0 - floor_ * inverse_) : 0.0;
  }
  const double ratio = present ? coherent * inverse_ : 0.0;
  at_ = at_ + 1 == ratio_.size() ? 0 : at_ + 1;
  ratio_[at_] = static_cast<float>(ratio);
  ++k_;
  const bool rhythm = ratio >= kRatioNow && coherent >= kShareNow * band && Rhythm();

  // Which of the rhythm's pulses the tone decoder heard too.
  if (tone && !tone_was_) tone_on_ = k_;
  tone_was_ = tone;
  if (rhythm && !rhythm_was_ && k_ - rhythm_on_ > refractory_) {
    rhythm_on_ = k_;
    if (pending_ < 0) pending_ = k_;
  }
  rhythm_was_ = rhythm;
  if (pending_ >= 0 && k_ - pending_ >= window_) {
    const bool heard = k_ - tone_on_ <= 2 * window_;
    misses_ = ((misses_ << 1) | (heard ? 0u : 1u)) & ((1u << kRemembered) - 1);
    pending_ = -1;
    if (std::popcount(misses_) >= kMissesToTake) taken_ = true;
    if (misses_ == 0) taken_ = false;
  }
  if (misses_ != 0 && k_ - rhythm_on_ > forget_) {
    misses_ = 0;
    taken_ = false;
  }

  // The rhythm's pulses, kept up to date so that they take over without a break. The tone
  // decoder's own pulses do not pass then: in such noise it also hears a stray pulse now and then.
  if (out_) {
    if (++on_for_ >= min_on_) {
      out_ = false;
      off_for_ = 0;
    }
  } else if (++off_for_ > refractory_ && rhythm) {
    out_ = true;
    on_for_ = 0;
  }
  return taken_ ? out_ : tone;
}

double Demodulator::SignalToNoise() const {
  // A tone of power S in circular Gaussian noise of power N: E|z|^2 = S + N, E|z|^4 = S^2 + 4SN + 2N^2.
  const double m2 = sum_e2_ / noise_window_, m4 = sum_e4_ / noise_window_;
  const double s2 = 2.0 * m2 * m2 - m4;
  if (!(m2 > 0.0) || !(s2 > 0.0)) return 0.0;
  const double s = std::sqrt(s2), n = m2 - s;
  return n > 0.0 ? s / n : kNoNoise;
}

bool Demodulator::Below(double ratio) const {
  // s / (m2 - s) < ratio, that is s < m2 ratio / (1 + ratio), without the root of s^2.
  const double m2 = sum_e2_ / noise_window_, m4 = sum_e4_ / noise_window_;
  const double s2 = 2.0 * m2 * m2 - m4, limit = m2 * ratio / (1.0 + ratio);
  return !(s2 > 0.0) || s2 < limit * limit;
}

double Demodulator::NoiseDb() const { return 10.0 * std::log10(SignalToNoise()); }

// The discriminator's frequency over the window that ends at `end` in the history h.
double Demodulator::Discriminate(const std::complex<float>* h, std::size_t end) const {
  std::complex<double> lag1{};
  for (int j = 0; j < level_window_; ++j) {
    lag1 += std::complex<double>(h[(end - 1 - j) % kHistory]) *
            std::conj(std::complex<double>(h[(end - 2 - j) % kHistory]));
  }
  return std::arg(lag1) * (static_cast<double>(rate_) / decimation_) / (2.0 * kPi);
}

// The level's measure over the window that ends `back` internal samples before the newest.
double Demodulator::WindowValue(std::size_t back) const {
  const std::size_t end = k_ - back;
  if (settings_.am) {
    double sum = 0.0;
    for (int j = 0; j < level_window_; ++j) sum += std::abs(z_[(end - 1 - j) % kHistory]);
    return 2.0 * sum / level_window_;  // the analytic signal of a tone has half its amplitude
  }
  // The narrow band once its window holds only samples it has filtered.
  if (quiet_fresh_ < level_window_ + 1 + static_cast<int>(back) || !Below(kWideAbove)) return Discriminate(z_, end);
  const double quiet = Discriminate(zq_, end);
  const double snr = NoiseDb();
  if (!(snr > kNarrowBelowDb)) return quiet;
  const double w = (snr - kNarrowBelowDb) / (kWideAboveDb - kNarrowBelowDb);
  return w * Discriminate(z_, end) + (1.0 - w) * quiet;
}

double Demodulator::Value() const { return WindowValue(0); }

double Demodulator::ValueAt(double input_fraction) const {
  // Time since the newest internal sample, in internal samples: the input samples pushed since
  // it and the fraction of an input period since the last of them.
  const double f = std::clamp((phase_ + input_fraction) / decimation_, 0.0, 1.0);
  return WindowValue(1) * (1.0 - f) + WindowValue(0) * f;
}

int Demodulator::LevelOf(double v) const {
  double level;
  if (settings_.am) {
    level = 31.0 * v / settings_.am_full;
  } else {
    level = 31.0 * (v - settings_.low_hz) / (settings_.high_hz - settings_.low_hz);
  }
  // The converter truncates, like the top bits of an 8-bit converter.
  if (!(level > 0.0)) return 0;
  return std::min(31, static_cast<int>(level));
}

int Demodulator::Level() const { return LevelOf(Value()); }
int Demodulator::LevelAt(double input_fraction) const { return LevelOf(ValueAt(input_fraction)); }

}  // namespace pc
