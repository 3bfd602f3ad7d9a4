// The interface's signal path: analytic band-pass filter, discriminator, converter, sync detector.
#include <algorithm>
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
  double beta;       // Kaiser window
};

// FM: passes about 700..2900 Hz and rejects the negative frequencies, so a tone from 1000 Hz up
// gives a clean analytic signal. AM: the 2400 Hz subcarrier with its picture sidebands.
constexpr FilterShape kFmFilter{1900.0, 1600.0, 1.6e-3, 7.0};
constexpr FilterShape kAmFilter{2400.0, 1700.0, 1.0e-3, 5.0};

constexpr double kLevelWindowS = 0.18e-3;   // the level averages the last quarter millisecond
constexpr double kSyncWindowS = 0.5e-3;     // the sync frequency and coherence windows
constexpr double kCoherenceLagS = 0.5e-3;
constexpr double kSyncHoldS = 0.2e-3;       // the conditions must hold this long
constexpr double kSyncCoherence = 0.9;
constexpr float kSyncEnvelopeRatio = 1.3f;
constexpr double kMinAmplitude = 0.01;      // -40 dB of full scale

// Four floats in one SSE register; loads may be unaligned.
typedef float V4 __attribute__((vector_size(16)));
inline V4 Load(const float* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

int AtLeastOne(double v) { return std::max(1, static_cast<int>(std::lround(v))); }

}  // namespace

void Demodulator::Configure(int rate, const DemodSettings& settings) {
  settings_ = settings;
  rate_ = rate;
  decimation_ = std::max(1, rate / 11025);
  const FilterShape& shape = settings.am ? kAmFilter : kFmFilter;
  int n = static_cast<int>(std::lround(shape.length_s * rate)) | 1;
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
  // Stored reversed, so that the filter is a forward dot product over the newest n samples.
  const std::size_t padded = (static_cast<std::size_t>(n) + 7) / 8 * 8;
  const std::size_t pad = padded - static_cast<std::size_t>(n);
  taps_re_.assign(padded, 0.0f);
  taps_im_.assign(padded, 0.0f);
  const double w0 = 2.0 * kPi * shape.centre_hz / rate;
  for (int m = 0; m < n; ++m) {
    const double h = lp[static_cast<std::size_t>(m)] / sum;
    const std::size_t i = pad + static_cast<std::size_t>(n - 1 - m);
    taps_re_[i] = static_cast<float>(h * std::cos(w0 * (m - c)));
    taps_im_[i] = static_cast<float>(h * std::sin(w0 * (m - c)));
  }
  ring_size_ = padded;
  filter_length_ = static_cast<std::size_t>(n);
  ring_.assign(2 * ring_size_, 0.0f);
  ring_pos_ = 0;
  phase_ = 0;
  const double fi = static_cast<double>(rate) / decimation_;
  level_window_ = std::min<int>(AtLeastOne(kLevelWindowS * fi), kHistory / 4);
  sync_window_ = std::min<int>(AtLeastOne(kSyncWindowS * fi), kHistory / 4);
  coherence_lag_ = std::min<int>(AtLeastOne(kCoherenceLagS * fi), kHistory / 4);
  sync_hold_ = AtLeastOne(kSyncHoldS * fi);
  min_power_ = (kMinAmplitude / 2) * (kMinAmplitude / 2);
  std::fill(std::begin(z_), std::end(z_), std::complex<float>{});
  std::fill(std::begin(amp_), std::end(amp_), 0.0f);
  std::fill(std::begin(lag1_), std::end(lag1_), std::complex<double>{});
  std::fill(std::begin(lagl_), std::end(lagl_), std::complex<double>{});
  std::fill(std::begin(pow_), std::end(pow_), 0.0);
  std::fill(std::begin(norm_), std::end(norm_), 0.0);
  sum_lag1_ = sum_lagl_ = {};
  sum_pow_ = sum_norm_ = 0.0;
  const double centre = 2.0 * kPi * settings.sync_hz / fi;
  band_rotate_ = std::polar(1.0, -centre);
  band_tan_ = std::tan(std::min(kPi / 2 - 1e-6, kPi * settings.sync_width_hz / fi));
  k_ = 0;
  sync_count_ = 0;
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
    V4 re0{}, re1{}, im0{}, im1{};
    for (std::size_t i = 0; i < taps; i += 8) {
      const V4 a = Load(x + i), b = Load(x + i + 4);
      re0 += Load(&taps_re_[i]) * a;
      re1 += Load(&taps_re_[i + 4]) * b;
      im0 += Load(&taps_im_[i]) * a;
      im1 += Load(&taps_im_[i + 4]) * b;
    }
    const V4 re = re0 + re1, im = im0 + im1;
    Output({(re[0] + re[1]) + (re[2] + re[3]), (im[0] + im[1]) + (im[2] + im[3])});
  }
}

void Demodulator::Output(std::complex<float> z) {
  const std::size_t k = k_ % kHistory;
  z_[k] = z;
  amp_[k] = std::sqrt(std::norm(z));
  // Sliding sums over the sync window: the lag-one products (frequency), the products over the
  // coherence lag with their magnitudes (coherence), and the power.
  const std::complex<double> zd = z;
  lag1_[k] = zd * std::conj(std::complex<double>(z_[(k_ - 1) % kHistory]));
  lagl_[k] = zd * std::conj(std::complex<double>(z_[(k_ - coherence_lag_) % kHistory]));
  pow_[k] = std::norm(zd);
  norm_[k] = static_cast<double>(amp_[k]) * amp_[(k_ - coherence_lag_) % kHistory];
  const std::size_t old = (k_ - sync_window_) % kHistory;
  sum_lag1_ += lag1_[k] - lag1_[old];
  sum_lagl_ += lagl_[k] - lagl_[old];
  sum_pow_ += pow_[k] - pow_[old];
  sum_norm_ += norm_[k] - norm_[old];
  ++k_;
  if (k_ % 4096 == 0) {  // start the sums afresh now and then, so rounding cannot pile up
    sum_lag1_ = sum_lagl_ = {};
    sum_pow_ = sum_norm_ = 0.0;
    for (int j = 0; j < sync_window_; ++j) {
      const std::size_t i = (k_ - 1 - j) % kHistory;
      sum_lag1_ += lag1_[i];
      sum_lagl_ += lagl_[i];
      sum_pow_ += pow_[i];
      sum_norm_ += norm_[i];
    }
  }
  bool heard = !settings_.am && sum_pow_ > min_power_ * sync_window_ && sum_norm_ > 0.0 &&
               std::norm(sum_lagl_) > kSyncCoherence * kSyncCoherence * sum_norm_ * sum_norm_;
  if (heard) {
    // Inside the band when the rotated phase advance lies within its half width.
    const std::complex<double> r = sum_lag1_ * band_rotate_;
    heard = r.real() > 0.0 && std::abs(r.imag()) <= band_tan_ * r.real();
  }
  if (heard) {
    // A tone keeps its envelope; noise of this bandwidth swings it within half a millisecond.
    float env_min = amp_[k], env_max = amp_[k];
    for (int j = 1; j < sync_window_ + coherence_lag_; ++j) {
      const float e = amp_[(k_ - 1 - j) % kHistory];
      env_min = std::min(env_min, e);
      env_max = std::max(env_max, e);
    }
    heard = env_max < kSyncEnvelopeRatio * env_min;
  }
  sync_count_ = heard ? std::min(sync_count_ + 1, 1 << 20) : 0;
  sync_ = sync_count_ >= sync_hold_;
}

double Demodulator::Value() const {
  if (settings_.am) {
    double sum = 0.0;
    for (int j = 0; j < level_window_; ++j) sum += std::abs(z_[(k_ - 1 - j) % kHistory]);
    return 2.0 * sum / level_window_;  // the analytic signal of a tone has half its amplitude
  }
  std::complex<double> lag1{};
  for (int j = 0; j < level_window_; ++j) {
    lag1 += std::complex<double>(z_[(k_ - 1 - j) % kHistory]) * std::conj(std::complex<double>(z_[(k_ - 2 - j) % kHistory]));
  }
  return std::arg(lag1) * (static_cast<double>(rate_) / decimation_) / (2.0 * kPi);
}

int Demodulator::Level() const {
  const double v = Value();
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

}  // namespace pc
