#include "tests/programs/rxsstv/rxsstv_run.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/support/receive_run.h"

namespace rxsstv {

namespace fs = std::filesystem;

int TimingRow(int mode) { return mode - 16; }

RunOutput ReceiveFile(const testsupport::TempStationFolder& folder, const fs::path& wav, const Reception& r) {
  testsupport::SetupFile setup = testsupport::ReceiverSetup(static_cast<std::uint8_t>(r.start_mode), r.edition);
  setup.data.RxAutostart = r.autostart ? 1 : 0;
  for (int mode = 27; mode <= 30; ++mode)
    setup.data.ModeTimingTable[TimingRow(mode)][7] = static_cast<std::int16_t>(r.rx_offset);
  setup.WriteTo(folder, r.edition.setup_file);
  folder.Install(r.edition.driver_file);

  std::vector<std::string> options = {
      "--audio-in=wav:" + wav.string(),
      "--max-seconds=" + std::to_string(r.seconds),
      "--snap-at-exit=" + (folder / "screen.png").string(),
      "--if-low-hz=1500",
      "--if-high-hz=2300",
  };
  options.insert(options.end(), r.options.begin(), r.options.end());
  if (!r.script.empty()) {
    folder.WriteFile("keys.txt", r.script);
    options.push_back("--script=" + (folder / "keys.txt").string());
  }
  RunOutput out;
  const testsupport::RunResult result = testsupport::RunDeliverable(folder, r.edition.program, options);
  out.exit_code = result.exit_code;
  out.output = result.output;
  if (fs::exists(folder / "screen.png")) out.screen = testsupport::ReadPng(folder / "screen.png");
  return out;
}

RunOutput Receive(const testsupport::TempStationFolder& folder, const std::vector<double>& wav, int rate,
                  const Reception& reception) {
  const fs::path path = folder / "signal.wav";
  signalgen::WriteWav(path, wav, rate);
  return ReceiveFile(folder, path, reception);
}

std::vector<double> Recording(signalgen::SstvMode mode, const signalgen::Picture& picture, double ppm, double snr_db,
                              double lead, double trail) {
  signalgen::Signal signal(11025, 0.5, ppm);
  signalgen::SstvOptions options;
  options.vis = false;
  signalgen::AppendSstv(signal, mode, picture, options);
  signalgen::RecordOptions record;
  record.lead_silence = lead;
  record.trail_silence = trail;
  if (snr_db != 0) record.snr_db = snr_db;
  return signalgen::Record(signal, record);
}

testsupport::RgbImage PictureArea(const testsupport::RgbImage& screen, int top) {
  testsupport::RgbImage area(320, 240);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) std::copy_n(screen.at(x, y + top), 3, area.at(x, y));
  }
  return area;
}

namespace {

constexpr int kMaxShift = 30;
constexpr int kMargin = 32;
constexpr double kMinContrast = 1.5;
// A row whose brightness error at its best shift stays below this matches the source row.
constexpr double kGoodMatch = 50;

// Mean absolute brightness error (sum of the three components) of received row ry against
// source row sy shifted right by s columns. The brightness does not mind the colour fringes of
// segments that start a pixel apart.
double RowError(const testsupport::RgbImage& a, int ry, const testsupport::RgbImage& src, int sy, int s) {
  double sum = 0;
  int n = 0;
  for (int x = kMargin; x < 320 - kMargin; ++x) {
    const std::uint8_t* p = a.at(x, ry);
    const std::uint8_t* q = src.at(x - s, sy);
    sum += std::abs(int(p[0]) + p[1] + p[2] - q[0] - q[1] - q[2]);
    ++n;
  }
  return sum / n / 3;
}

// True where the source is one colour over +-3 columns and +-1 rows.
bool Flat(const testsupport::RgbImage& src, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) {
      const int yy = std::clamp(y + dy, 0, src.height - 1), xx = std::clamp(x + dx, 0, src.width - 1);
      if (!std::equal(src.at(xx, yy), src.at(xx, yy) + 3, src.at(x, y))) return false;
    }
  }
  return true;
}

struct RowFit {
  double shift = 0;
  double error = 0;
  double contrast = 0;  // how much a wrong shift costs: rows without detail say nothing
};

// The best shift of a row within centre +- reach, refined between columns.
RowFit FitRow(const testsupport::RgbImage& a, int ry, const testsupport::RgbImage& src, int sy, int centre, int reach) {
  const int low = std::max(centre - reach, -kMaxShift), high = std::min(centre + reach, kMaxShift);
  std::vector<double> e;
  int best = low;
  double worst = 0;
  for (int s = low; s <= high; ++s) {
    e.push_back(RowError(a, ry, src, sy, s));
    worst = std::max(worst, e.back());
    if (e.back() < e[best - low]) best = s;
  }
  RowFit fit{double(best), e[best - low], worst - e[best - low]};
  if (best > low && best < high) {
    const double l = e[best - low - 1], m = e[best - low], r = e[best - low + 1];
    const double d = l - 2 * m + r;
    if (d > 0) fit.shift += 0.5 * (l - r) / d;
  }
  return fit;
}

struct Line {
  double intercept = 0, slope = 0;
  double At(int y) const { return intercept + slope * y; }
};

// The shift of each row, followed from a row of the top bands down and up (a slanted picture
// moves by a fraction of a pixel from row to row), and a line through the shifts of the rows
// that match well.
Line TrackShifts(const testsupport::RgbImage& area, const testsupport::RgbImage& src, int row_offset, int first,
                 int last) {
  constexpr int start = 30;
  std::vector<double> shifts(last + 1, 0);
  std::vector<bool> good(last + 1, false);
  double at_start = 0;
  for (int direction : {1, -1}) {
    double track = at_start;
    for (int y = direction > 0 ? start : start - 1; y >= first && y <= last; y += direction) {
      const bool wide = direction > 0 && y == start;
      const RowFit f = FitRow(area, y, src, y + row_offset, int(std::lround(track)), wide ? kMaxShift : 3);
      if (f.contrast >= kMinContrast && f.error < kGoodMatch) {
        track = f.shift;
        good[y] = true;
      }
      if (wide) at_start = track;
      shifts[y] = track;
    }
  }
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  int n = 0;
  for (int y = first; y <= last; ++y) {
    if (!good[y]) continue;
    sx += y;
    sy += shifts[y];
    sxx += double(y) * y;
    sxy += y * shifts[y];
    ++n;
  }
  Line line{at_start, 0};
  if (n >= 2) {
    line.slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    line.intercept = (sy - line.slope * sx) / n;
  }
  return line;
}

}  // namespace

Alignment Align(const testsupport::RgbImage& received, const testsupport::RgbImage& source, double scale) {
  const testsupport::RgbImage src = signalgen::Scaled(source, 320, source.height);
  // The received rows at the source's column scale.
  testsupport::RgbImage area(received.width, received.height);
  for (int y = 0; y < area.height; ++y) {
    for (int u = 0; u < area.width; ++u) {
      const double x = u / scale;
      const int x0 = std::clamp(int(std::floor(x)), 0, area.width - 1), x1 = std::min(x0 + 1, area.width - 1);
      const double w = std::clamp(x - x0, 0.0, 1.0);
      for (int c = 0; c < 3; ++c) {
        area.at(u, y)[c] =
            static_cast<std::uint8_t>(std::lround(received.at(x0, y)[c] * (1 - w) + received.at(x1, y)[c] * w));
      }
    }
  }
  constexpr int first = 1, kLast = 238;
  // Rows past the end of the source (a picture that started late) are left out; at least 150
  // rows are compared.
  const auto last_for = [&](int offset) { return std::min(kLast, src.height - 1 - offset); };
  Alignment best;
  // The shifts barely depend on the row offset (the bands of the card are tall); the row offset
  // is then the one that matches best along the line, and the shifts are followed again with it.
  Line line = TrackShifts(area, src, 8, first, last_for(8));
  double least = std::numeric_limits<double>::max();
  for (int offset = -4; offset <= 60 && last_for(offset) >= 150; ++offset) {
    if (offset + first < 0) continue;
    double sum = 0;
    int rows = 0;
    for (int y = first; y <= last_for(offset); y += 2, ++rows) {
      sum += RowError(area, y, src, y + offset, int(std::lround(line.At(y))));
    }
    sum /= rows;
    if (sum < least) {
      least = sum;
      best.row_offset = offset;
    }
  }
  const int last = last_for(best.row_offset);
  line = TrackShifts(area, src, best.row_offset, first, last);
  best.slant = line.slope * 240.0;
  best.column_shift = line.At((first + last) / 2);
  double se = 0, fe = 0;
  long count = 0, flat = 0;
  for (int y = first; y <= last; ++y) {
    const int s = static_cast<int>(std::lround(line.At(y)));
    for (int x = kMargin; x < 320 - kMargin; ++x) {
      const std::uint8_t* p = area.at(x, y);
      const std::uint8_t* q = src.at(std::clamp(x - s, 0, 319), y + best.row_offset);
      for (int c = 0; c < 3; ++c) {
        const double d = double(p[c]) - double(q[c]);
        se += d * d;
        ++count;
      }
      if (Flat(src, std::clamp(x - s, 0, 319), y + best.row_offset)) {
        for (int c = 0; c < 3; ++c) fe += std::abs(double(p[c]) - double(q[c]));
        flat += 3;
      }
    }
  }
  const double mse = se / count;
  best.flat_error = flat > 0 ? fe / flat : 0;
  best.psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
  return best;
}

}  // namespace rxsstv

namespace rxsstv {

double ColumnScale(signalgen::SstvMode mode, std::uint16_t divisor, int ticks, std::uint16_t slot_divisor, double ppm) {
  const signalgen::SstvTiming& t = signalgen::Timing(mode);
  // Timer channel 0 counts each half period down from the divisor in steps of 2; the slot is the
  // count divided by the slot divisor, so every half period holds the whole number of slots
  // that its count range spans (the last one short).
  const double line_ms = 1000.0 * ticks * divisor / 1193181.0;
  const int per_half = (divisor + slot_divisor - 1) / slot_divisor;
  const double sample_ms = line_ms / (2.0 * ticks * per_half);
  const double pixel_ms = t.scan_ms / t.width * (1.0 + ppm / 1e6);
  return sample_ms / pixel_ms;
}

}  // namespace rxsstv
