// Simple, independent measurements of recorded audio for the generator's tests: zero-crossing
// frequency, an FM discriminator and runs of a frequency band.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace analysis {

// Times (seconds) of the upward zero crossings, interpolated between samples.
inline std::vector<double> Crossings(const std::vector<double>& x, int rate, double t0 = 0, double t1 = 1e30) {
  std::vector<double> out;
  const size_t a = static_cast<size_t>(std::max(0.0, t0 * rate));
  for (size_t n = a + 1; n < x.size() && n < t1 * rate; ++n)
    if (x[n - 1] < 0 && x[n] >= 0) out.push_back((n - 1 + x[n - 1] / (x[n - 1] - x[n])) / rate);
  return out;
}

// Mean frequency from the crossings between t0 and t1.
inline double MeanHz(const std::vector<double>& x, int rate, double t0, double t1) {
  const std::vector<double> c = Crossings(x, rate, t0, t1);
  if (c.size() < 2) return 0;
  return (c.size() - 1) / (c.back() - c.front());
}

// Instantaneous frequency of every sample: the signal mixed down by 1700 Hz, smoothed by three
// boxcars of about 0.5 ms, and the phase step between samples. Output is aligned to the input
// (the filter's delay taken out); a steady tone reads within a few hertz.
inline std::vector<double> Discriminate(const std::vector<double>& x, int rate) {
  constexpr double kPi = 3.14159265358979323846;
  const int len = std::max(3, rate / 2000);
  std::vector<std::complex<double>> z(x.size());
  const std::complex<double> step = std::polar(1.0, -2 * kPi * 1700.0 / rate);
  std::complex<double> lo = 1.0;  // the local oscillator, advanced by one step a sample
  for (size_t n = 0; n < x.size(); ++n) {
    z[n] = x[n] * lo;
    lo *= step;
    if (n % 1024 == 0) lo /= std::abs(lo);
  }
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<std::complex<double>> y(z.size());
    std::complex<double> sum = 0;
    for (size_t n = 0; n < z.size(); ++n) {
      sum += z[n];
      if (n >= static_cast<size_t>(len)) sum -= z[n - len];
      y[n] = sum / static_cast<double>(len);
    }
    z.swap(y);
  }
  const size_t delay = static_cast<size_t>(3 * (len - 1) / 2);
  std::vector<double> f(x.size(), 0.0);
  for (size_t n = 1; n < z.size(); ++n) {
    const double hz = 1700.0 + std::arg(z[n] * std::conj(z[n - 1])) * rate / (2 * kPi);
    if (n >= delay) f[n - delay] = hz;
  }
  return f;
}

struct Run {
  double start, end;  // seconds, interpolated at the band edge crossed
  double length() const { return end - start; }
};

// Stretches where the discriminated frequency lies within [lo, hi] for at least min_seconds.
inline std::vector<Run> Runs(const std::vector<double>& f, int rate, double lo, double hi, double min_seconds) {
  std::vector<Run> out;
  auto inside = [&](size_t n) { return f[n] >= lo && f[n] <= hi; };
  // Where the frequency crosses the band edge between samples n-1 and n.
  auto edge = [&](size_t n) {
    const double a = f[n - 1], b = f[n];
    const double outside = inside(n - 1) ? b : a;
    const double level = outside < lo ? lo : hi;
    return (n - 1 + (level - a) / (b - a)) / rate;
  };
  size_t n = 1;
  while (n < f.size()) {
    if (!inside(n - 1) && inside(n)) {
      const double start = edge(n);
      size_t m = n;
      while (m < f.size() && inside(m)) ++m;
      const double end = m < f.size() ? edge(m) : static_cast<double>(m) / rate;
      if (end - start >= min_seconds) out.push_back({start, end});
      n = m + 1;
    } else {
      ++n;
    }
  }
  return out;
}

// Stretches of a steady tone hz (at least min_seconds) between stretches of the tone other_hz,
// from the zero crossings alone. A phase-continuous change of frequency inside a half cycle
// shows in the length of that half cycle, which gives the time of the change exactly:
// f1 (te - c0) + f2 (c1 - te) = 1/2.
inline std::vector<Run> ToneRuns(const std::vector<double>& x, int rate, double hz, double other_hz,
                                 double min_seconds) {
  std::vector<double> c;  // all crossings, up and down
  for (size_t n = 1; n < x.size(); ++n)
    if ((x[n - 1] < 0) != (x[n] < 0)) c.push_back((n - 1 + x[n - 1] / (x[n - 1] - x[n])) / rate);
  auto pure = [&](size_t i) { return std::abs(0.5 / (c[i + 1] - c[i]) - hz) < 0.003 * hz; };
  auto change = [&](size_t i, double f1, double f2) {  // inside half cycle i, from f1 to f2
    return (0.5 + f1 * c[i] - f2 * c[i + 1]) / (f1 - f2);
  };
  std::vector<Run> out;
  for (size_t i = 1; i + 2 < c.size(); ++i) {
    if (!pure(i) || pure(i - 1)) continue;
    size_t j = i;
    while (j + 2 < c.size() && pure(j + 1)) ++j;
    const Run r{change(i - 1, other_hz, hz), change(j + 1, hz, other_hz)};
    if (r.length() >= min_seconds) out.push_back(r);
    i = j;
  }
  return out;
}

// Decodes a VIS code from the mean frequency over stretches (robust against noise): the start
// bit is the first 1200 Hz stretch of 30 ms after 300 ms of 1900 Hz; its leading edge is taken
// where the frequency crosses 1550 Hz, and every bit is read over the middle 20 ms of its 30 ms.
// Returns -1 when no header is found, -2 on a parity or stop bit error.
inline int DecodeVis(const std::vector<double>& x, int rate, double from = 0.0, double* start_bit = nullptr) {
  const std::vector<double> f = Discriminate(x, rate);
  std::vector<double> sum(f.size() + 1, 0.0);
  for (size_t n = 0; n < f.size(); ++n) sum[n + 1] = sum[n] + f[n];
  auto mean = [&](double t0, double t1) {
    const size_t a = static_cast<size_t>(std::clamp(t0 * rate, 0.0, static_cast<double>(f.size())));
    const size_t b = static_cast<size_t>(std::clamp(t1 * rate, 0.0, static_cast<double>(f.size())));
    return b > a ? (sum[b] - sum[a]) / (b - a) : 0.0;
  };
  const double last = static_cast<double>(f.size()) / rate - 0.300;
  for (double t = std::max(from, 0.0) + 0.29; t < last; t += 0.001) {
    if (std::abs(mean(t + 0.003, t + 0.027) - 1200) > 40 || std::abs(mean(t - 0.28, t - 0.01) - 1900) > 40) continue;
    // The edge: where the mean over 2 ms falls through 1550 Hz, near t.
    double edge = t;
    for (double u = t - 0.006; u < t + 0.006; u += 1.0 / rate)
      if (mean(u - 0.001, u + 0.001) < 1550) {
        edge = u;
        break;
      }
    int code = 0, ones = 0;
    for (int bit = 0; bit < 8; ++bit) {
      const double t0 = edge + 0.030 * (bit + 1);
      const bool one = mean(t0 + 0.005, t0 + 0.025) < 1200;
      ones += one;
      if (bit < 7) code |= one << bit;
    }
    const double stop = mean(edge + 0.275, edge + 0.295);
    if (start_bit) *start_bit = edge;
    return (ones % 2 == 0 && std::abs(stop - 1200) < 50) ? code : -2;
  }
  return -1;
}

}  // namespace analysis
