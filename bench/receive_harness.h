// What the receive benchmarks share: a station folder with the driver and the recording
// "in.wav", a timed headless run of a receiver as VELDO30.EXE that takes the screen at a virtual
// time and then presses Esc, repeated runs with their median speed, the receivers' screen and
// converter, and the picture error sums.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include <vector>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/machine_run.h"
#include "tests/support/receiver_screen.h"
#include "tests/support/station_folder.h"

namespace bench {

// Takes the screen at a virtual time, then presses Esc.
class Grab : public pc::EventSource {
 public:
  double at = 0;
  bool done = false;
  pc::Frame frame;
  pc::Time NextEvent() const override { return done ? pc::kNever : pc::FromSeconds(at); }
  void Fire(pc::Time) override {
    frame = pc::CaptureFrame();
    pc::PushKey(27, 1);
    done = true;
  }
};

// Presses an extended key a number of times at a virtual time, half a second apart.
class Presses : public pc::EventSource {
 public:
  double at = 0;
  std::uint8_t code = 0;
  int count = 0;
  pc::Time NextEvent() const override { return count > 0 ? pc::FromSeconds(at) : pc::kNever; }
  void Fire(pc::Time) override {
    pc::PushKey(0, code);
    at += 0.5;
    --count;
  }
};

// The grab of the run under way, for the program body to add as an event source, and the key
// presses before it (none when null).
inline Grab* g_grab = nullptr;
inline Presses* g_presses = nullptr;

// Installs the driver and a stand-in program file and records the signal as "in.wav".
inline void PrepareFolder(const testsupport::TempStationFolder& folder, const signalgen::Signal& signal,
                          const signalgen::RecordOptions& record) {
  folder.Install("HICOL32.BGI");
  folder.WriteFile("VELDO30.EXE", "program");
  signalgen::WriteWav(folder / "in.wav", signalgen::Record(signal, record), signal.rate());
}

// Runs body as VELDO30.EXE headless in the folder on "in.wav", the screen grabbed at grab.at,
// with the further options; returns the host seconds taken.
inline double TimedRun(const testsupport::TempStationFolder& folder, Grab& grab, double max_seconds, void (*body)(),
                       const testsupport::MachineOptions& options = {}) {
  g_grab = &grab;
  testsupport::MachineOptions opts = {{"max-seconds", std::to_string(max_seconds)},
                                      {"audio-in", "wav:" + (folder / "in.wav").string()}};
  opts.insert(opts.end(), options.begin(), options.end());
  const auto start = std::chrono::steady_clock::now();
  testsupport::RunHeadless(folder, body, opts);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Timed runs repeated on a shared machine (kRuns unless told): each run gives its speed
// (simulated seconds per host second) and the screen it took. The counters speed_ratio (the
// median), speed_min and speed_max describe the speeds; identical is 1 when every run took the
// same screen bit for bit, as simulated time promises. Returns the first run's screen.
constexpr int kRuns = 7;

template <typename Run>  // Run() -> std::pair<double speed, pc::Frame screen>
pc::Frame RepeatedRuns(benchmark::State& state, Run run, int runs = kRuns) {
  std::vector<double> speeds;
  pc::Frame first;
  bool identical = true;
  for (int i = 0; i < runs; ++i) {
    auto [speed, frame] = run();
    speeds.push_back(speed);
    if (i == 0) {
      first = std::move(frame);
    } else {
      identical = identical && frame.rgb == first.rgb;
    }
  }
  std::sort(speeds.begin(), speeds.end());
  state.counters["speed_ratio"] = speeds[speeds.size() / 2];
  state.counters["speed_min"] = speeds.front();
  state.counters["speed_max"] = speeds.back();
  state.counters["identical"] = identical ? 1 : 0;
  return first;
}

struct Fidelity {
  double mae = 0;
  double within = 0;
};

// Absolute errors of screen pixels against card pixels, per component.
struct ErrorSum {
  double sum = 0;
  long n = 0, close = 0;
  void Add(const pc::Frame& f, int x, int y, const std::uint8_t* c) {
    const std::uint32_t px = f.rgb[static_cast<std::size_t>(y) * f.width + x];
    for (int k = 0; k < 3; ++k) {
      const int got = static_cast<int>((px >> (16 - 8 * k)) & 0xFF);
      const int e = std::abs(got - c[k]);
      sum += e;
      close += e <= 32 ? 1 : 0;
      ++n;
    }
  }
  // Keeps this sum in best if its mean error is lower.
  void KeepBetter(Fidelity& best) const {
    if (n > 0 && sum / n < best.mae) best = {sum / n, static_cast<double>(close) / n};
  }
};

// The errors of screen columns x0..x1-1 of rows y0..y1-1 against the card, screen column x
// showing card column (x + dx) * scale and screen row y card row y - dy; pixels off the card are
// left out.
inline ErrorSum ShiftedErrors(const pc::Frame& f, const signalgen::Picture& card, double scale, int dx, int dy, int x0,
                              int x1, int y0, int y1) {
  ErrorSum errors;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const int cx = static_cast<int>((x + dx) * scale);
      const int cy = y - dy;
      if (cx < 0 || cx >= card.width || cy < 0 || cy >= card.height) continue;
      errors.Add(f, x, y, card.at(cx, cy));
    }
  }
  return errors;
}

// The free-running colour SSTV modes: station mode, the signal, the timer divisor, line ticks
// and slot divisor.
struct ColourMode {
  const char* name;
  int station_mode;
  signalgen::SstvMode signal;
  std::uint16_t divisor;
  int ticks;
  std::uint16_t slot_divisor;
};
inline constexpr ColourMode kColourModes[] = {
    {"M1", 27, signalgen::SstvMode::kMartinM1, 33294, 16, 1090},
    {"S1", 28, signalgen::SstvMode::kScottieS1, 31935, 16, 1036},
    {"WR", 29, signalgen::SstvMode::kWraaseSC2_180, 53027, 16, 1800},
    {"DX", 30, signalgen::SstvMode::kScottieDX, 39164, 32, 2541},
};

// Card columns per received column: one received column is one slot of the slot clock (each
// half period of timer channel 0 holds the whole number of slots its count range spans), one
// card column one pixel of the sender, whose clock runs ppm fast.
inline double ColumnScale(const ColourMode& m, int offset, double ppm) {
  const signalgen::SstvTiming& t = signalgen::Timing(m.signal);
  const int divisor = m.divisor + offset;
  const double line_ms = 1000.0 * m.ticks * divisor / 1193181.0;
  const int per_half = (divisor + m.slot_divisor - 1) / m.slot_divisor;
  return line_ms / (2.0 * m.ticks * per_half) / (t.scan_ms / t.width * (1.0 + ppm / 1e6));
}

// The picture area compared: rows 1..238, columns 24..295.
constexpr int kAreaTop = 1, kAreaBottom = 238, kAreaLeft = 24, kAreaRight = 296;

inline double Component(const pc::Frame& f, int x, int y, int k) {
  return static_cast<double>((f.rgb[static_cast<std::size_t>(y) * f.width + x] >> (16 - 8 * k)) & 0xFF);
}

// Mean squared error of the area against the card, received column x showing card columns
// round(x * scale) - dx, received row y card row y + dy.
inline double NearestError(const pc::Frame& f, const signalgen::Picture& card, double scale, int dx, int dy) {
  double se = 0;
  long n = 0;
  for (int y = kAreaTop; y <= kAreaBottom && y + dy < card.height; ++y) {
    for (int x = kAreaLeft; x < kAreaRight; ++x) {
      const int cx = std::clamp(static_cast<int>(std::lround(x * scale)) - dx, 0, card.width - 1);
      const std::uint8_t* c = card.at(cx, y + dy);
      for (int k = 0; k < 3; ++k) {
        const double e = Component(f, x, y, k) - c[k];
        se += e * e;
        ++n;
      }
    }
  }
  return se / n;
}

// The same with the card resampled to the received columns: received column x stands for the
// card's span from (x - 1/2) * scale - dx to (x + 1/2) * scale - dx, averaged by area, for a
// shift dx in any fraction. The received columns are samples of the sender's pixels on a grid
// of its own (a slot is not a pixel), so this is the picture an ideal receiver on that grid
// would show. With a slant the shift grows by that many card columns from the top of the area to
// its bottom (dx holds in its middle row).
inline double ResampledError(const pc::Frame& f, const signalgen::Picture& card, double scale, double dx, int dy,
                             double slant = 0) {
  double se = 0;
  long n = 0;
  for (int y = kAreaTop; y <= kAreaBottom && y + dy < card.height; ++y) {
    const double shift = dx + slant * (y - (kAreaTop + kAreaBottom) / 2.0) / (kAreaBottom - kAreaTop);
    for (int x = kAreaLeft; x < kAreaRight; ++x) {
      const double a = (x - 0.5) * scale - shift, b = (x + 0.5) * scale - shift;
      double v[3] = {0, 0, 0};
      for (int p = static_cast<int>(std::floor(a)); p <= static_cast<int>(std::floor(b)); ++p) {
        const double w = std::min(b, p + 1.0) - std::max(a, static_cast<double>(p));
        if (w <= 0) continue;
        const std::uint8_t* c = card.at(std::clamp(p, 0, card.width - 1), y + dy);
        for (int k = 0; k < 3; ++k) v[k] += w * c[k];
      }
      for (int k = 0; k < 3; ++k) {
        const double e = Component(f, x, y, k) - v[k] / (b - a);
        se += e * e;
        ++n;
      }
    }
  }
  return se / n;
}

inline double PsnrOf(double mse) { return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99; }

// The best alignment of the received picture with the card: received column x shows card
// column x * scale - dx, received row y card row y + dy.
struct Placement {
  double psnr = 0;          // against the resampled card at the best fractional dx
  double psnr_nearest = 0;  // against the nearest card column at the best whole dx
  double dx = 0;
  int dy = 0;
};

// The same picture also straightened: the best slant besides the shift (a line that the
// station's timer cannot fit to a whole count of its divisor slants by design).
struct StraightPlacement {
  double psnr = 0;
  double dx = 0;
  double slant = 0;  // card columns from the top of the area to its bottom
};

// The whole dx in -16..16 and dy in 0..16 with the least nearest-column error, then dx refined
// in tenths of a column within one column of it against the resampled card. One shift for the
// whole picture, no slant correction.
inline Placement Place(const pc::Frame& f, const signalgen::Picture& card, double scale) {
  double best = std::numeric_limits<double>::max();
  Placement place;
  for (int dy = 0; dy <= 16; ++dy) {
    for (int dx = -16; dx <= 16; ++dx) {
      const double e = NearestError(f, card, scale, dx, dy);
      if (e < best) {
        best = e;
        place.dx = dx;
        place.dy = dy;
      }
    }
  }
  place.psnr_nearest = PsnrOf(best);
  const double whole = place.dx;
  best = std::numeric_limits<double>::max();
  for (int tenth = -10; tenth <= 10; ++tenth) {
    const double e = ResampledError(f, card, scale, whole + tenth / 10.0, place.dy);
    if (e < best) {
      best = e;
      place.dx = whole + tenth / 10.0;
    }
  }
  place.psnr = PsnrOf(best);
  return place;
}
// The slant in -8..8 columns and the shift within a column of place.dx, first in coarse steps,
// then finer about the best, at place.dy.
inline StraightPlacement PlaceStraight(const pc::Frame& f, const signalgen::Picture& card, double scale,
                                       const Placement& place) {
  StraightPlacement best{0, place.dx, 0};
  double least = ResampledError(f, card, scale, place.dx, place.dy);
  const auto search = [&](double slant0, double slant_step, int slant_steps, double dx0, double dx_step, int dx_steps) {
    StraightPlacement found = best;
    for (int i = -slant_steps; i <= slant_steps; ++i) {
      for (int j = -dx_steps; j <= dx_steps; ++j) {
        const double slant = slant0 + i * slant_step, dx = dx0 + j * dx_step;
        const double e = ResampledError(f, card, scale, dx, place.dy, slant);
        if (e < least) {
          least = e;
          found = {0, dx, slant};
        }
      }
    }
    best = found;
  };
  search(0, 0.5, 16, place.dx, 0.25, 4);
  search(best.slant, 0.1, 4, best.dx, 0.05, 4);
  best.psnr = PsnrOf(least);
  return best;
}

inline double Psnr(const pc::Frame& f, const signalgen::Picture& card, double scale) {
  return Place(f, card, scale).psnr;
}

// The scatter of edge positions from line to line, in received columns: in the card's colour
// bars (eight bars of width / 8) each of the seven edges is found in every row, in the component
// that changes most there, where the row crosses half way between the levels on either side
// (interpolated between columns); the standard deviation of each edge's positions about a line
// fitted through them (which takes out a slant), as the root mean square over the edges.
inline double EdgeScatter(const pc::Frame& f, const signalgen::Picture& card, double scale, const Placement& place) {
  const int bar = card.width / 8;
  // The bar band: the card rows that equal the first row at every bar centre.
  const auto in_bars = [&](int r) {
    if (r < 0 || r >= card.height) return false;
    for (int k = 0; k < 8; ++k) {
      if (!std::equal(card.at(k * bar + bar / 2, r), card.at(k * bar + bar / 2, r) + 3, card.at(k * bar + bar / 2, 0)))
        return false;
    }
    return true;
  };
  const auto value = [&](int x, int y, int c) { return Component(f, x, y, c); };
  double sum_var = 0;
  int edges = 0;
  for (int k = 1; k < 8; ++k) {
    const std::uint8_t* a = card.at(k * bar - 3, 0);
    const std::uint8_t* b = card.at(k * bar + 2, 0);
    int c = 0;
    for (int i = 1; i < 3; ++i) {
      if (std::abs(a[i] - b[i]) > std::abs(a[c] - b[c])) c = i;
    }
    const double contrast = std::abs(a[c] - b[c]);
    if (contrast < 100) continue;
    const double xe = (k * bar - 0.5 + place.dx) / scale;
    const int x0 = static_cast<int>(std::lround(xe));
    if (x0 - 8 < 0 || x0 + 9 >= f.width) continue;
    double sy = 0, sp = 0, syy = 0, syp = 0, spp = 0;
    int n = 0;
    for (int y = 1; y <= 238; ++y) {
      if (!in_bars(y + place.dy - 3) || !in_bars(y + place.dy + 3)) continue;
      double left = 0, right = 0;
      for (int j = 5; j <= 8; ++j) {
        left += value(x0 - j, y, c) / 4;
        right += value(x0 + j, y, c) / 4;
      }
      if (std::abs(right - left) < contrast / 2) continue;
      const double mid = (left + right) / 2;
      double pos = 0, nearest = 1e9;
      for (int x = x0 - 6; x < x0 + 6; ++x) {
        const double u = value(x, y, c) - mid, v = value(x + 1, y, c) - mid;
        if ((u <= 0) == (v <= 0)) continue;
        const double p = x + u / (u - v);
        if (std::abs(p - xe) < nearest) {
          nearest = std::abs(p - xe);
          pos = p;
        }
      }
      if (nearest > 6) continue;
      sy += y;
      sp += pos;
      syy += double(y) * y;
      syp += y * pos;
      spp += pos * pos;
      ++n;
    }
    if (n < 20) continue;
    // Residual variance about the least-squares line.
    const double vy = syy - sy * sy / n, vp = spp - sp * sp / n, cyp = syp - sy * sp / n;
    sum_var += std::max(0.0, (vp - (vy > 0 ? cyp * cyp / vy : 0)) / (n - 2));
    ++edges;
  }
  return edges > 0 ? std::sqrt(sum_var / edges) : 0;
}

// " snr N dB" for a noisy run, " clean" for snr 0.
inline std::string SnrLabel(double snr) {
  return snr > 0 ? " snr " + std::to_string(static_cast<int>(snr)) + " dB" : " clean";
}

}  // namespace bench
