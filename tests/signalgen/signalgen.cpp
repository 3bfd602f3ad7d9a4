#include "tests/signalgen/signalgen.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <stdexcept>

namespace signalgen {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kSyncHz = 1200.0;
constexpr double kBlackHz = 1500.0;
constexpr double kWhiteHz = 2300.0;

int Luma(const std::uint8_t* p) { return static_cast<int>(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2])); }

}  // namespace

double LevelHz(int level) { return kBlackHz + (kWhiteHz - kBlackHz) * std::clamp(level, 0, 255) / 255.0; }

Picture Scaled(const Picture& picture, int width, int height) {
  if (picture.width == width && picture.height == height) return picture;
  if (picture.width <= 0 || picture.height <= 0) throw std::invalid_argument("empty picture");
  Picture out(width, height);
  for (int y = 0; y < height; ++y) {
    const int sy = static_cast<int>(static_cast<long long>(y) * picture.height / height);
    for (int x = 0; x < width; ++x) {
      const int sx = static_cast<int>(static_cast<long long>(x) * picture.width / width);
      std::copy_n(picture.at(sx, sy), 3, out.at(x, y));
    }
  }
  return out;
}

// ---- Oscillator ----

Signal::Signal(int sample_rate, double amplitude, double time_scale_ppm)
    : rate_(sample_rate), amplitude_(amplitude), scale_(1.0 + time_scale_ppm * 1e-6) {
  if (sample_rate <= 0) throw std::invalid_argument("sample rate must be positive");
}

void Signal::Segment(double hz0, double hz1, double env, double seconds) {
  if (seconds <= 0) return;
  const double t0 = time_;
  const double length = seconds * scale_;
  const double t1 = t0 + length;
  const double slope = (hz1 - hz0) / length;  // Hz per second
  const double a = amplitude_ * env;
  // Sample n belongs to this segment when t0 <= n / rate < t1.
  const auto end = static_cast<size_t>(std::max(0.0, std::ceil(t1 * rate_)));
  for (size_t n = samples_.size(); n < end; ++n) {
    const double dt = static_cast<double>(n) / rate_ - t0;
    const double cycles = phase_ + hz0 * dt + 0.5 * slope * dt * dt;
    const double x = a * std::sin(kTwoPi * (cycles - std::floor(cycles)));
    samples_.push_back(x);
    if (env > 0) {
      power_sum_ += x * x;
      ++active_;
    }
  }
  const double advance = hz0 * length + 0.5 * slope * length * length;
  phase_ = phase_ + advance - std::floor(phase_ + advance);
  time_ = t1;
}

void Signal::Tone(double hz, double seconds) { Segment(hz, hz, 1.0, seconds); }
void Signal::Sweep(double hz0, double hz1, double seconds) { Segment(hz0, hz1, 1.0, seconds); }
void Signal::AmTone(double carrier_hz, double envelope, double seconds) {
  Segment(carrier_hz, carrier_hz, std::clamp(envelope, 0.0, 1.0), seconds);
}
void Signal::Silence(double seconds) { Segment(0.0, 0.0, 0.0, seconds); }

void Signal::Append(const Signal& other) {
  if (other.rate_ != rate_) throw std::invalid_argument("signals of different sample rates");
  // The other signal's samples start at its own time 0; placed here they start at the next
  // sample of this one, so the seam is rounded to a sample (its own content stays exact).
  samples_.insert(samples_.end(), other.samples_.begin(), other.samples_.end());
  power_sum_ += other.power_sum_;
  active_ += other.active_;
  time_ = static_cast<double>(samples_.size()) / rate_;
}

// ---- SSTV ----

namespace {

constexpr std::array<SstvTiming, 8> kTimings = {{
    {"m1", 44, 320, 256, 446.446, 4.862, 0.572, 146.432, 0.572},
    {"s1", 60, 320, 256, 428.22, 9.0, 1.5, 138.24, 1.5},
    {"dx", 76, 320, 256, 1050.3, 9.0, 1.5, 345.6, 1.5},
    {"sc2-180", 55, 320, 256, 711.0225, 5.5225, 0.5, 235.0, 0.0},
    {"bw8", 0, 160, 120, 1000.0 / 15.0, 5.0, 0.0, 1000.0 / 15.0 - 5.0, 0.0},
    {"bw32", 0, 320, 256, 125.0, 5.0, 0.0, 120.0, 0.0},
    {"avt94", 72, 320, 200, 468.75, 0.0, 0.0, 156.25, 0.0},
    {"avt188", 76, 320, 400, 468.75, 0.0, 0.0, 156.25, 0.0},
}};

void Scan(Signal& s, const Picture& pic, int row, int channel, double ms) {
  const double pixel = ms / 1000.0 / pic.width;
  for (int x = 0; x < pic.width; ++x) {
    const std::uint8_t* p = pic.at(x, row);
    s.Tone(LevelHz(channel < 0 ? Luma(p) : p[channel]), pixel);
  }
}

double Ms(double ms) { return ms / 1000.0; }

}  // namespace

const SstvTiming& Timing(SstvMode mode) { return kTimings.at(static_cast<size_t>(mode)); }

std::optional<SstvMode> SstvModeByName(const std::string& name) {
  if (name == "wr") return SstvMode::kWraaseSC2_180;
  for (size_t i = 0; i < kTimings.size(); ++i)
    if (name == kTimings[i].name) return static_cast<SstvMode>(i);
  return std::nullopt;
}

void AppendVis(Signal& s, int code) {
  s.Tone(1900, 0.300);
  s.Tone(kSyncHz, 0.010);
  s.Tone(1900, 0.300);
  s.Tone(kSyncHz, 0.030);
  int ones = 0;
  for (int bit = 0; bit < 7; ++bit) {
    const bool one = (code >> bit) & 1;
    ones += one;
    s.Tone(one ? 1100 : 1300, 0.030);
  }
  s.Tone((ones & 1) ? 1100 : 1300, 0.030);  // even parity
  s.Tone(kSyncHz, 0.030);
}

void AppendSstv(Signal& s, SstvMode mode, const Picture& picture, const SstvOptions& o) {
  const SstvTiming& t = Timing(mode);
  const int lines = o.lines > 0 ? std::min(o.lines, t.lines) : t.lines;
  const Picture pic = Scaled(picture, t.width, t.lines);
  if (o.attention_tones)
    for (int i = 0; i < 2; ++i) {
      s.Tone(1600, 0.100);
      s.Tone(2200, 0.100);
    }
  const int code = o.vis_code >= 0 ? o.vis_code : t.vis;
  if (o.vis && (o.vis_code >= 0 || t.vis > 0)) AppendVis(s, code);
  constexpr int R = 0, G = 1, B = 2, kGrey = -1;

  switch (mode) {
    case SstvMode::kMartinM1:
      for (int y = 0; y < lines; ++y) {
        s.Tone(kSyncHz, Ms(t.sync_ms));
        s.Tone(kBlackHz, Ms(t.porch_ms));
        for (int c : {G, B, R}) {
          Scan(s, pic, y, c, t.scan_ms);
          s.Tone(kBlackHz, Ms(t.gap_ms));
        }
      }
      break;
    case SstvMode::kScottieS1:
    case SstvMode::kScottieDX:
      if (o.scottie_start_sync) s.Tone(kSyncHz, Ms(t.sync_ms));
      for (int y = 0; y < lines; ++y) {
        s.Tone(kBlackHz, Ms(t.gap_ms));
        Scan(s, pic, y, G, t.scan_ms);
        s.Tone(kBlackHz, Ms(t.gap_ms));
        Scan(s, pic, y, B, t.scan_ms);
        s.Tone(kSyncHz, Ms(t.sync_ms));
        s.Tone(kBlackHz, Ms(t.porch_ms));
        Scan(s, pic, y, R, t.scan_ms);
      }
      break;
    case SstvMode::kWraaseSC2_180:
      for (int y = 0; y < lines; ++y) {
        s.Tone(kSyncHz, Ms(t.sync_ms));
        s.Tone(kBlackHz, Ms(t.porch_ms));
        for (int c : {R, G, B}) Scan(s, pic, y, c, t.scan_ms);
      }
      break;
    case SstvMode::kBw8:
    case SstvMode::kBw32:
      // The frame sync takes the place of the first line's sync.
      for (int y = 0; y < lines; ++y) {
        s.Tone(kSyncHz, Ms(y == 0 ? o.bw_frame_sync_ms : t.sync_ms));
        Scan(s, pic, y, kGrey, t.scan_ms);
      }
      break;
    case SstvMode::kAvt94:
    case SstvMode::kAvt188:
      for (int i = 0; i < o.avt_pulses; ++i) {
        s.Tone(kBlackHz, Ms(o.avt_pulse_gap_ms));
        s.Tone(kSyncHz, Ms(o.avt_pulse_ms));
      }
      s.Tone(kBlackHz, o.avt_start_lines * Ms(t.line_ms));
      for (int y = 0; y < lines; ++y)
        for (int c : {R, G, B}) Scan(s, pic, y, c, t.scan_ms);
      break;
  }
}

// ---- FAX ----

void AppendFax(Signal& s, const Picture& picture, const FaxOptions& o) {
  if (o.lines_per_minute <= 0 || o.pixels_per_line <= 0) throw std::invalid_argument("bad FAX line");
  const double line = 60.0 / o.lines_per_minute;
  const Picture pic = Scaled(picture, o.pixels_per_line, picture.height);
  // One level for the given share of a line, as frequency or as carrier amplitude.
  auto level = [&](int v, double seconds) {
    if (o.am)
      s.AmTone(o.am_carrier_hz, 0.05 + 0.95 * std::clamp(v, 0, 255) / 255.0, seconds);
    else
      s.Tone(LevelHz(v), seconds);
  };
  auto alternate = [&](double rate_hz, double seconds) {
    if (rate_hz <= 0) return;
    const long pairs = std::lround(seconds * rate_hz);
    for (long i = 0; i < pairs; ++i) {
      level(255, 0.5 / rate_hz);
      level(0, 0.5 / rate_hz);
    }
  };
  alternate(o.start_rate_hz, o.start_seconds);
  for (int i = 0; i < o.phasing_lines; ++i) {
    level(255, o.phasing_pulse * line);
    level(0, (1.0 - o.phasing_pulse) * line);
  }
  const double pixel = line / pic.width;
  for (int y = 0; y < pic.height; ++y) {
    for (int c = o.colour ? 0 : -1; c < (o.colour ? 3 : 0); ++c)
      for (int x = 0; x < pic.width; ++x) {
        const std::uint8_t* p = pic.at(x, y);
        level(c < 0 ? Luma(p) : p[c], pixel);
      }
  }
  alternate(o.stop_rate_hz, o.stop_seconds);
  if (o.stop_black_seconds > 0) level(0, o.stop_black_seconds);
}

// ---- Recording ----

double SignalPower(const Signal& s) { return s.active_samples() ? s.power_sum() / s.active_samples() : 0.0; }

std::vector<double> Noise(size_t count, double power, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  auto uniform = [&] { return (static_cast<double>(rng() >> 11) + 0.5) * 0x1.0p-53; };  // (0, 1)
  const double sigma = std::sqrt(power);
  std::vector<double> out(count);
  for (size_t i = 0; i < count; i += 2) {
    // Box-Muller: two independent normal values from two uniform ones.
    const double r = sigma * std::sqrt(-2.0 * std::log(uniform()));
    const double a = kTwoPi * uniform();
    out[i] = r * std::cos(a);
    if (i + 1 < count) out[i + 1] = r * std::sin(a);
  }
  return out;
}

std::vector<double> PinkNoise(size_t count, double power, std::uint64_t seed) {
  const std::vector<double> white = Noise(count, 1.0, seed);
  std::vector<double> out(count);
  double b0 = 0, b1 = 0, b2 = 0, sum = 0;
  for (size_t i = 0; i < count; ++i) {
    b0 = 0.99765 * b0 + white[i] * 0.0990460;
    b1 = 0.96300 * b1 + white[i] * 0.2965164;
    b2 = 0.57000 * b2 + white[i] * 1.0526913;
    out[i] = b0 + b1 + b2 + white[i] * 0.1848;
    sum += out[i] * out[i];
  }
  const double gain = std::sqrt(power * static_cast<double>(count) / sum);
  for (double& v : out) v *= gain;
  return out;
}

std::vector<double> Record(const Signal& s, const RecordOptions& o) {
  const auto lead = static_cast<size_t>(std::lround(std::max(0.0, o.lead_silence) * s.rate()));
  const auto trail = static_cast<size_t>(std::lround(std::max(0.0, o.trail_silence) * s.rate()));
  std::vector<double> out(lead, 0.0);
  out.insert(out.end(), s.samples().begin(), s.samples().end());
  out.resize(out.size() + trail, 0.0);
  if (o.snr_db) {
    const double power = SignalPower(s) / std::pow(10.0, *o.snr_db / 10.0);
    const std::vector<double> noise = Noise(out.size(), power, o.seed);
    for (size_t i = 0; i < out.size(); ++i) out[i] += noise[i];
  }
  return out;
}

void WriteWav(const std::filesystem::path& path, const std::vector<double>& samples, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) throw std::runtime_error(path.string() + ": " + sf_strerror(nullptr));
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const auto written = sf_write_double(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  const int rc = sf_close(f);
  if (written != static_cast<sf_count_t>(samples.size()) || rc != 0)
    throw std::runtime_error(path.string() + ": write error");
}

std::vector<double> ReadWav(const std::filesystem::path& path, int* rate, double max_seconds) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) throw std::runtime_error(path.string() + ": " + sf_strerror(nullptr));
  sf_count_t count = info.frames;
  if (max_seconds > 0) count = std::min(count, static_cast<sf_count_t>(max_seconds * info.samplerate));
  std::vector<double> frames(static_cast<size_t>(count) * info.channels);
  const sf_count_t got = sf_readf_double(f, frames.data(), count);
  sf_close(f);
  std::vector<double> out(static_cast<size_t>(got));
  for (sf_count_t i = 0; i < got; ++i) out[i] = frames[static_cast<size_t>(i) * info.channels];
  if (rate) *rate = info.samplerate;
  return out;
}

}  // namespace signalgen
