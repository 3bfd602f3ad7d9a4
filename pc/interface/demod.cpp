// The interface's signal path: analytic band-pass filter, discriminator, converter, sync detector.
#include <algorithm>
#include <cmath>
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
constexpr FilterShape kFmFilter{1800.0, 1100.0, 1.6e-3, 7.0};
constexpr FilterShape kAmFilter{2400.0, 1700.0, 1.0e-3, 5.0};

constexpr double kLevelWindowS = 0.25e-3;   // the level averages the last quarter millisecond
constexpr double kSyncWindowS = 0.5e-3;     // the sync frequency and coherence windows
constexpr double kCoherenceLagS = 0.5e-3;
constexpr double kSyncHoldS = 0.3e-3;       // the conditions must hold this long
constexpr double kSyncCoherence = 0.9;
constexpr float kSyncEnvelopeRatio = 1.3f;
constexpr double kMinAmplitude = 0.01;      // -40 dB of full scale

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
  taps_re_.assign(static_cast<std::size_t>(n), 0.0f);
  taps_im_.assign(static_cast<std::size_t>(n), 0.0f);
  const double w0 = 2.0 * kPi * shape.centre_hz / rate;
  for (int m = 0; m < n; ++m) {
    const double h = lp[static_cast<std::size_t>(m)] / sum;
    const std::size_t i = static_cast<std::size_t>(n - 1 - m);
    taps_re_[i] = static_cast<float>(h * std::cos(w0 * (m - c)));
    taps_im_[i] = static_cast<float>(h * std::sin(w0 * (m - c)));
  }
  ring_size_ = static_cast<std::size_t>(n);
  ring_.assign(2 * ring_size_, 0.0f);
  ring_pos_ = 0;
  phase_ = 0;
  const double fi = static_cast<double>(rate) / decimation_;
  centre_rad_ = 2.0 * kPi * shape.centre_hz / fi;
  level_window_ = std::min<int>(AtLeastOne(kLevelWindowS * fi), kHistory / 4);
  sync_window_ = std::min<int>(AtLeastOne(kSyncWindowS * fi), kHistory / 4);
  coherence_lag_ = std::min<int>(AtLeastOne(kCoherenceLagS * fi), kHistory / 4);
  sync_hold_ = AtLeastOne(kSyncHoldS * fi);
  min_power_ = (kMinAmplitude / 2) * (kMinAmplitude / 2);
  std::fill(std::begin(z_), std::end(z_), std::complex<float>{});
  k_ = 0;
  sync_count_ = 0;
  sync_ = false;
}

double Demodulator::DelaySeconds() const {
  const double fi = static_cast<double>(rate_) / decimation_;
  return (ring_size_ - 1) / 2.0 / rate_ + (level_window_ - 1) / 2.0 / fi;
}

void Demodulator::Push(const float* samples, std::size_t count) {
  const std::size_t n = ring_size_;
  for (std::size_t s = 0; s < count; ++s) {
    ring_[ring_pos_] = samples[s];
    ring_[ring_pos_ + n] = samples[s];
    ring_pos_ = ring_pos_ + 1 == n ? 0 : ring_pos_ + 1;
    if (++phase_ < decimation_) continue;
    phase_ = 0;
    // The newest n samples lie contiguously from ring_pos_ on.
    const float* x = &ring_[ring_pos_];
    float re0 = 0, re1 = 0, re2 = 0, re3 = 0, im0 = 0, im1 = 0, im2 = 0, im3 = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      re0 += taps_re_[i] * x[i];
      re1 += taps_re_[i + 1] * x[i + 1];
      re2 += taps_re_[i + 2] * x[i + 2];
      re3 += taps_re_[i + 3] * x[i + 3];
      im0 += taps_im_[i] * x[i];
      im1 += taps_im_[i + 1] * x[i + 1];
      im2 += taps_im_[i + 2] * x[i + 2];
      im3 += taps_im_[i + 3] * x[i + 3];
    }
    for (; i < n; ++i) {
      re0 += taps_re_[i] * x[i];
      im0 += taps_im_[i] * x[i];
    }
    Output({(re0 + re1) + (re2 + re3), (im0 + im1) + (im2 + im3)});
  }
}

void Demodulator::Output(std::complex<float> z) {
  z_[k_ % kHistory] = z;
  ++k_;
  // Sync: frequency from the lag-one products, power, and coherence over a longer lag.
  std::complex<double> lag1{}, lagl{};
  double power = 0.0, norm = 0.0;
  for (int j = 0; j < sync_window_; ++j) {
    const std::complex<double> a = z_[(k_ - 1 - j) % kHistory];
    const std::complex<double> b = z_[(k_ - 2 - j) % kHistory];
    const std::complex<double> c = z_[(k_ - 1 - j - coherence_lag_) % kHistory];
    lag1 += a * std::conj(b);
    lagl += a * std::conj(c);
    power += std::norm(a);
    norm += std::abs(a) * std::abs(c);
  }
  // A tone keeps its envelope; noise of this bandwidth swings it within half a millisecond.
  float env_min = 1e30f, env_max = 0.0f;
  for (int j = 0; j < sync_window_ + coherence_lag_; ++j) {
    const float e = std::abs(z_[(k_ - 1 - j) % kHistory]);
    env_min = std::min(env_min, e);
    env_max = std::max(env_max, e);
  }
  const double fi = static_cast<double>(rate_) / decimation_;
  const double f = std::arg(lag1) * fi / (2.0 * kPi);
  const double half = settings_.sync_width_hz / 2.0;
  const bool heard = !settings_.am && power / sync_window_ > min_power_ && norm > 0.0 &&
                     std::abs(lagl) > kSyncCoherence * norm && env_max < kSyncEnvelopeRatio * env_min && f >= settings_.sync_hz - half &&
                     f <= settings_.sync_hz + half;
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
