// FAX round trips: a composition chosen after F12 is sent by a FAX transmit screen (VELDO30's, and
// VELDO14's in colour to both editions) to a recording (stopped with S after its first rows), and
// another run of the station receives the recording in the same mode; the received rows are
// compared with the sent screen and with the picture label of the header.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/graph.h"
#include "pc/machine.h"
#include "station/core/buffers.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/transmit/faxtx.h"
#include "tests/support/correlation.h"
#include "tests/support/png_image.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/receive_run.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RgbImage;

constexpr int kWidth = 640;
constexpr const char* kStart = "2026-06-01 12:00:00";
constexpr const char* kCall = "TX1TST";

double Luma(const std::uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

// The label planes as the transmitter renders them in this mode at the start time.
std::uint16_t g_mode = 4;
std::vector<std::uint8_t> g_planes;  // four bytes a cell, byte p plane p
void CaptureLabel() {
  station::Settings.ScreenWidth = 640;
  station::Settings.ScreenHeight = 480;
  station::GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver("HICOL32", nullptr));
  station::GraphMode = 0;
  station::GraphicsOn(station::GraphDriver, station::GraphMode);
  station::ModeNumber = g_mode;
  station::Settings.OwnCall = kCall;
  station::RenderPictureLabel();
  const auto* bytes = &station::LineBuffer[0][0];
  g_planes.assign(bytes, bytes + 4 * 11 * 250);
  pc::Halt(0);
}

// A line as the grey levels of its slots (1500 Hz black .. 2300 Hz white).
using Line = std::vector<double>;
double Grey(double hz) { return std::min(255.0, std::max(0.0, (hz - 1500) * 255 / 800)); }

bool Set(int plane, int row, int column) {
  static const int stride[4] = {120, 120, 120, 250};
  return g_planes[static_cast<std::size_t>(4 * (row * stride[plane] + column) + plane)] != 0;
}

constexpr double kSkip = -1;  // a slot left out of the comparison

// The demodulator does not follow a tone change within one slot: the edges are smoothed.
Line Smooth(const Line& l) {
  Line smooth = l;
  for (std::size_t s = 1; s + 1 < l.size(); ++s) {
    if (l[s] != kSkip && l[s - 1] != kSkip && l[s + 1] != kSkip) smooth[s] = (l[s - 1] + 2 * l[s] + l[s + 1]) / 4;
  }
  return smooth;
}

// The black-and-white header line of label row r with only the text of plane `only` on its
// plain ground (any other plane, and the caption's grey ramp, left out).
Line HeaderLine(int r, int only) {
  Line l(36, kSkip);
  for (int c = 0; c <= 90; ++c) l.push_back(only == 0 ? Grey(Set(0, r, c) ? 2300 : 1800) : kSkip);
  for (int c = 0; c <= 118; ++c) l.push_back(only == 2 ? Grey(Set(2, r, c) ? 1500 : 2300) : kSkip);
  for (int k = 0; k <= 200; ++k) l.push_back(kSkip);
  for (int c = 0; c <= 100; ++c) l.push_back(only == 1 ? Grey(Set(1, r, c) ? 2300 : 1500) : kSkip);
  return Smooth(l);
}

// Pearson correlation of lines (slot s at received column s * scale + dx, cyclic) with the
// received rows from r0 on, channel c (3: luminance).
double Correlation(const std::vector<Line>& lines, const RgbImage& got, int r0, int dx, double scale, int c, int step) {
  testsupport::Correlation corr;
  for (std::size_t y = 0; y < lines.size(); ++y) {
    const int gy = r0 + static_cast<int>(y);
    if (gy < 0 || gy >= got.height) continue;
    for (std::size_t s = 0; s < lines[y].size(); s += static_cast<std::size_t>(step)) {
      const int gx = ((static_cast<int>(std::lround(static_cast<double>(s) * scale)) + dx) % kWidth + kWidth) % kWidth;
      const double a = lines[y][s];
      if (a == kSkip) continue;
      const double b = c == 3 ? Luma(got.at(gx, gy)) : got.at(gx, gy)[c];
      corr.Add(a, b);
    }
  }
  return corr.Value();
}

struct Fit {
  int r0 = 0, dx = 0;
  double r = -2;
};

Fit BestFit(const std::vector<Line>& lines, const RgbImage& got, int r_lo, int r_hi, int dx_lo, int dx_hi, double scale,
            int c) {
  Fit best;
  for (int r0 = r_lo; r0 <= r_hi; ++r0) {
    for (int dx = dx_lo; dx <= dx_hi; ++dx) {
      const double r = Correlation(lines, got, r0, dx, scale, c, 7);
      if (r > best.r) best = {r0, dx, r};
    }
  }
  best.r = Correlation(lines, got, best.r0, best.dx, scale, c, 1);
  return best;
}

struct Trip {
  RgbImage sent, received;
  std::string output;
  std::vector<double> sound;  // the recording sent
  int rate = 0;
};

// Sends CARD.STX in mode (F12, Enter, G, S at stop_at) by the edition tx and receives the
// recording in mode by the edition rx.
Trip RoundTrip(std::uint8_t mode, double stop_at, const testsupport::StationEdition& tx = testsupport::kVeldo30,
               const testsupport::StationEdition& rx = testsupport::kVeldo30) {
  Trip trip;
  testsupport::ReceiveStation station(mode, tx);
  fs::create_directory(station.folder / "TXF");
  station.setup.data.FaxBwTextFolder = station.setup.data.FaxColorTextFolder = "TXF\\";
  station.setup.data.OwnCall = kCall;
  station.setup.data.CwAtStart = 0;
  station.setup.data.CwAtEnd = 0;
  // White ground, black stripes of several widths across the first rows, a text beside them.
  station.folder.WriteFile("TXF/CARD.STX",
                           "255;0;0;639;470;@B\r\n0;40;0;60;70;@B\r\n0;100;0;180;70;@B\r\n84;200;0;215;70;@B\r\n"
                           "220;230;20;300;50;@B\r\n15;0;256;330;12;FAX TEST\r\n");
  station.setup.WriteTo(station.folder, tx.setup_file);
  const fs::path sent = station.folder / "sent.wav";
  const testsupport::RunResult sent_run = testsupport::RunReceiver(
      station.folder,
      "wait 2 key F12\nwait 1 key Enter\nwait 1 snap " + station.Snap("sent.png") + "\nkey G\nat " +
          std::to_string(stop_at) + " key S\nat " + std::to_string(stop_at + 8) + " end\n",
      stop_at + 20,
      {"--audio-in=silence", "--audio-out=wav:" + sent.string(), "--audio-rate=11025",
       std::string("--start-time=") + kStart},
      tx);
  EXPECT_EQ(sent_run.exit_code, pc::kExitPowerOff) << sent_run.output;
  trip.sent = station.Read("sent.png");
  trip.sound = signalgen::ReadWav(sent, &trip.rate);
  testsupport::ReceiveStation receiver(mode, rx);
  fs::rename(sent, receiver.folder / "in.wav");
  const int got = receiver.Run(
      "at " + std::to_string(stop_at + 6) + " snap " + receiver.Snap("received.png") + "\nkey Esc\n", stop_at + 20);
  EXPECT_EQ(got, 0) << receiver.result.output;
  trip.received = receiver.Read("received.png");
  trip.output = receiver.result.output;
  return trip;
}

void CaptureLabelFor(std::uint16_t mode) {
  g_mode = mode;
  testsupport::TempStationFolder folder;
  folder.Install("HICOL32.BGI");
  pc::Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  o.Set("start-time", kStart);
  ASSERT_EQ(pc::RunProgramWith(o, {"VELDO30.EXE"}, CaptureLabel), 0);
}

TEST(FaxRoundTrip, BlackAndWhite120LinesPerMinute) {
  CaptureLabelFor(4);
  const Trip trip = RoundTrip(4, 70);
  ASSERT_EQ(trip.received.width, kWidth) << trip.output;
  // The sent rows 0..59: 5 lead slots, then one slot a pixel.
  std::vector<Line> rows;
  for (int y = 0; y < 60; ++y) {
    Line l(5, 0.0);
    for (int x = 0; x < kWidth; ++x) l.push_back(Luma(trip.sent.at(x, y)));
    rows.push_back(l);
  }
  const double scale = 640.0 / 667.0;  // received columns per slot
  const Fit picture = BestFit(rows, trip.received, 20, 90, 0, kWidth - 1, scale, 3);
  std::printf("b/w picture: row %d, shift %d, r %.3f\n", picture.r0, picture.dx, picture.r);
  EXPECT_GT(picture.r, 0.85);
  // The header's 21 lines (each label row twice, the text from line 6 on) come shortly before
  // the picture; the timer restarts for the picture, so the header's lines start elsewhere in
  // the row. Each text of the label is looked for on its own: the program, the date and the
  // call sign.
  Fit label;
  for (int plane : {0, 2, 1}) {
    std::vector<Line> header;
    for (int n = 6; n <= 20; ++n) header.push_back(HeaderLine(n / 2, plane));
    const Fit found =
        plane == 0 ? BestFit(header, trip.received, picture.r0 - 40, picture.r0 - 10, 0, kWidth - 1, scale, 3)
                   : BestFit(header, trip.received, label.r0 - 1, label.r0 + 1, label.dx - 10, label.dx + 10, scale, 3);
    if (plane == 0) label = found;
    std::printf("b/w label plane %d: row %d, shift %d, r %.3f\n", plane, found.r0, found.dx, found.r);
    EXPECT_GT(found.r, 0.7) << "plane " << plane;
  }
}

}  // namespace

namespace {

// Colour FAX 120: each picture row is a red, a green and a blue line; the receiver counts its
// colour lines from where it started, so its colour order is looked for too.
struct ColourFit {
  Fit picture;
  double scale = 0.97;
  double weakest_component = -2;  // in the best colour order
};

ColourFit FitColourPicture(const Trip& trip) {
  std::vector<Line> rows[3];
  for (int c = 0; c < 3; ++c) {
    for (int y = 0; y < 30; ++y) {
      Line l;
      for (int x = 0; x < kWidth; ++x) l.push_back(trip.sent.at(x, y)[c]);
      rows[c].push_back(l);
    }
  }
  // The place judged on the luminance, then each component against each received channel.
  std::vector<Line> luma;
  for (int y = 0; y < 30; ++y) {
    Line l;
    for (int x = 0; x < kWidth; ++x) l.push_back(Luma(trip.sent.at(x, y)));
    luma.push_back(l);
  }
  // The receiver's colour line holds a little less than the sender's 640 slots: the scale is
  // looked for as well.
  Fit picture = BestFit(luma, trip.received, 10, 80, 0, kWidth - 1, 0.97, 3);
  double scale = 0.97;
  const Fit rough = picture;
  for (int step = -4; step <= 4; ++step) {
    const double sc = 0.97 + 0.005 * step;
    const Fit f = BestFit(luma, trip.received, rough.r0 - 2, rough.r0 + 2, rough.dx - 15, rough.dx + 15, sc, 3);
    if (f.r > picture.r) picture = f, scale = sc;
  }
  std::printf("colour picture: row %d, shift %d, scale %.3f, r %.3f\n", picture.r0, picture.dx, scale, picture.r);
  double best_order = -2;
  int order = 0;
  for (int p = 0; p < 3; ++p) {
    double worst = 2;
    for (int c = 0; c < 3; ++c) {
      worst = std::min(worst, Correlation(rows[c], trip.received, picture.r0, picture.dx, scale, (c + p) % 3, 1));
    }
    if (worst > best_order) best_order = worst, order = p;
  }
  std::printf("colour components: order %d, weakest r %.3f\n", order, best_order);
  return {picture, scale, best_order};
}

TEST(FaxRoundTrip, Colour120LinesPerMinute) {
  CaptureLabelFor(20);
  const Trip trip = RoundTrip(20, 125);
  ASSERT_EQ(trip.received.width, kWidth) << trip.output;
  const ColourFit fit = FitColourPicture(trip);
  const Fit& picture = fit.picture;
  const double scale = fit.scale;
  EXPECT_GT(picture.r, 0.85);
  EXPECT_GT(fit.weakest_component, 0.75);

  // The label: six header lines (two colour rows) a label row; the program's name is white on
  // red and the date black on dark blue, each readable in one of the received channels.
  for (int plane : {0, 2}) {
    std::vector<Line> header;
    for (int k = 6; k <= 19; ++k) {
      Line l(36, kSkip);
      for (int c = 0; c <= 90; ++c) l.push_back(plane == 0 ? (Set(0, k / 2, c) ? 255 : 0) : kSkip);
      for (int c = 0; c <= 118; ++c) l.push_back(plane == 2 ? (Set(2, k / 2, c) ? 0 : 255) : kSkip);
      header.push_back(Smooth(l));
    }
    Fit found;
    int channel = 0;
    for (int c = 0; c < 3; ++c) {
      const Fit f = BestFit(header, trip.received, picture.r0 - 30, picture.r0 - 5, 0, kWidth - 1, scale, c);
      if (f.r > found.r) found = f, channel = c;
    }
    std::printf("colour label plane %d: row %d, shift %d, channel %d, r %.3f\n", plane, found.r0, found.dx, channel,
                found.r);
    // Two received rows hold a label row's six lines split by the receiver's own colour count,
    // which blurs the text rows a little more than in black and white.
    EXPECT_GT(found.r, 0.6) << "plane " << plane;
  }
}

}  // namespace

namespace {

// The composition sent in colour FAX 120 by VELDO14 (its colours palette indexes) is received by
// both editions, each in its own colours.
class PaletteFaxRoundTrip : public ::testing::TestWithParam<testsupport::StationEdition> {};

// The tone of each 10 ms of a recording, from the first to the last rising zero crossing in it
// (interpolated); 0 where fewer than three crossings lie.
std::vector<double> WindowTones(const std::vector<double>& x, int rate) {
  std::vector<double> tones;
  const std::size_t window = static_cast<std::size_t>(rate / 100);
  for (std::size_t start = 0; start + window < x.size(); start += window) {
    std::vector<double> crossings;
    for (std::size_t n = start + 1; n < start + window; ++n) {
      if (x[n - 1] < 0 && x[n] >= 0) crossings.push_back(static_cast<double>(n - 1) + x[n - 1] / (x[n - 1] - x[n]));
    }
    tones.push_back(crossings.size() < 3 ? 0.0
                                         : (crossings.size() - 1) * rate / (crossings.back() - crossings.front()));
  }
  return tones;
}

int WindowsNear(const std::vector<double>& tones, double hz, double tolerance) {
  int n = 0;
  for (double t : tones) n += std::abs(t - hz) <= tolerance;
  return n;
}

TEST_P(PaletteFaxRoundTrip, Colour120SentByVeldo14) {
  const Trip trip = RoundTrip(20, 125, testsupport::kVeldo14, GetParam());
  ASSERT_EQ(trip.received.width, kWidth) << trip.output;
  const ColourFit fit = FitColourPicture(trip);
  EXPECT_GT(fit.picture.r, 0.85);
  EXPECT_GT(fit.weakest_component, 0.75);
  // The tones are 1500 + 12 v Hz of the palette entries' 6-bit components: the white ground
  // (entry 255 of the cube, 63, 63, 63) at 2256 Hz in all three lines; the bar of colour 220
  // (cube 55, 10, 44) at 2160, 1620 and 2028 Hz in its red, green and blue lines (a grey palette
  // would send one tone in all three).
  ASSERT_EQ(trip.rate, 11025);
  const std::vector<double> tones = WindowTones(trip.sound, trip.rate);
  std::printf("tone windows: 2256 Hz %d, 1620 Hz %d, 2028 Hz %d\n", WindowsNear(tones, 2256, 6),
              WindowsNear(tones, 1620, 6), WindowsNear(tones, 2028, 6));
  EXPECT_GT(WindowsNear(tones, 2256, 6), 2000);
  for (double hz : {1620.0, 2028.0}) EXPECT_GT(WindowsNear(tones, hz, 6), 50) << hz;
}

INSTANTIATE_TEST_SUITE_P(Receivers, PaletteFaxRoundTrip, ::testing::ValuesIn(testsupport::kBothEditions),
                         testsupport::EditionName);

}  // namespace
