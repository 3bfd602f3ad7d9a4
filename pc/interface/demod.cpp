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

// FM: the sync detector's band passes about 300..3500 Hz and rejects the negative frequencies, so
// a tone from 1000 Hz up gives a clean analytic signal; the level's band, as long, passes about
// 600..3200 Hz (1200 Hz 1.1 dB down, 1500 and 2300 Hz 0.3 dB, 400 and 3400 Hz 9 dB), which keeps
// the picture's sidebands and leaves out much of the noise outside them; narrower, it would
// smear the sharp steps of a sender's slots further. AM: the 2400 Hz subcarrier with its
// picture sidebands, one band for both.
constexpr FilterShape kFmFilter{1900.0, 1600.0, 1.6e-3, 7.0};
constexpr FilterShape kFmLevelFilter{1900.0, 1300.0, 1.6e-3, 7.0};
constexpr FilterShape kAmFilter{2400.0, 1700.0, 1.0e-3, 5.0};

constexpr double kLevelWindowS = 0.45e-3;   // the level is the mean frequency over about a slot
// The sync detector's window: a tone at the band's edge puts half of its power into the window's
// coherent sum (the first lobe of sinc squared falls to one half at 0.443 / window).
constexpr double kSyncBandEdge = 0.886;
constexpr double kSyncShare = 0.5;          // share of the power that must lie in the sync band
constexpr double kSyncHoldS = 0.3e-3;       // for this long on end, so that noise does not flicker
constexpr double kMinAmplitude = 0.01;      // -40 dB of full scale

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
  ring_size_ = taps_re_.size();
  filter_length_ = static_cast<std::size_t>(std::lround(shape.length_s * rate)) | 1;
  ring_.assign(2 * ring_size_, 0.0f);
  ring_pos_ = 0;
  phase_ = 0;
  const double fi = static_cast<double>(rate) / decimation_;
  level_window_ = std::min<int>(AtLeastOne(kLevelWindowS * fi), kHistory / 4);
  sync_window_ = std::clamp(AtLeastOne(kSyncBandEdge / settings.sync_width_hz * fi), 2,
                            static_cast<int>(kSyncHistory) - 1);
  sync_hold_ = AtLeastOne(kSyncHoldS * fi);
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
  }
}

// z: the analytic signal of the sync detector's band; level_z: that of the level's band.
void Demodulator::Output(std::complex<float> z, std::complex<float> level_z) {
  z_[k_ % kHistory] = level_z;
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
  }
  const bool heard = !settings_.am && sum_pow_ > min_power_ * sync_window_ &&
                     std::norm(sum_mixed_) > kSyncShare * sync_window_ * sum_pow_;
  sync_count_ = heard ? std::min(sync_count_ + 1, 1 << 20) : 0;
  sync_ = sync_count_ >= sync_hold_;
}

// The level's measure over the window that ends `back` internal samples before the newest.
double Demodulator::WindowValue(std::size_t back) const {
  const std::size_t end = k_ - back;
  if (settings_.am) {
    double sum = 0.0;
    for (int j = 0; j < level_window_; ++j) sum += std::abs(z_[(end - 1 - j) % kHistory]);
    return 2.0 * sum / level_window_;  // the analytic signal of a tone has half its amplitude
  }
  std::complex<double> lag1{};
  for (int j = 0; j < level_window_; ++j) {
    lag1 += std::complex<double>(z_[(end - 1 - j) % kHistory]) * std::conj(std::complex<double>(z_[(end - 2 - j) % kHistory]));
  }
  return std::arg(lag1) * (static_cast<double>(rate_) / decimation_) / (2.0 * kPi);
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
