// The station receiving colour FAX and black-and-white SSTV from recordings on the interface,
// headless in simulated time, in both editions (VELDO14 through its colour cube and grey ramp),
// judged from snapshots of the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "tests/signalgen/signalgen.h"
#include "tests/support/correlation.h"
#include "tests/support/png_image.h"
#include "tests/support/receive_run.h"

namespace {

using testsupport::RgbImage;

constexpr int kWidth = 640;

// A station whose FAX divisor runs 2 counts lower for 16-tick lines of 0.5 s (colour FAX
// receive offsets).
struct Station : testsupport::ReceiveStation {
  Station(std::uint8_t start_mode, const testsupport::StationEdition& e) : ReceiveStation(start_mode, e) {
    for (int row = 1; row <= 6; ++row) setup.data.ModeTimingTable[row][7] = -2;
  }
};

class ColourFaxReceive : public testing::TestWithParam<testsupport::StationEdition> {};
class BwSstvReceive : public testing::TestWithParam<testsupport::StationEdition> {};

// Pearson correlation of channel c of received rows r0.. against channel c of the source rows,
// received column x + dx against source column x.
double ChannelCorrelation(const RgbImage& got, const signalgen::Picture& src, int c, int r0, int dx) {
  testsupport::Correlation corr;
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int gx = x + dx;
      if (gx < 0 || gx >= kWidth) continue;
      const double a = src.at(x, y)[c];
      const double b = got.at(gx, r0 + y)[c];
      corr.Add(a, b);
    }
  }
  return corr.Value();
}

// Phasing from 5 s to 15 s, the picture from 15 s with a red, a green and a blue line per row.
// S phases the line clock on the fifth phasing line; C in the third-last phasing line starts the
// colour order at green there, so the picture's first line is taken as red.
TEST_P(ColourFaxReceive, At120LinesPerMinuteEachComponentMatchesItsSource) {
  Station station(20, GetParam());
  const signalgen::Picture card = signalgen::TestPicture(kWidth, 40);
  signalgen::FaxOptions o;
  o.lines_per_minute = 120;
  o.pixels_per_line = kWidth;
  o.colour = true;
  o.start_seconds = 5.0;
  o.phasing_lines = 20;
  o.stop_seconds = 2.0;
  signalgen::Signal signal;
  signalgen::AppendFax(signal, card, o);
  station.Record(signal);
  // VELDO14 starts at interlace 5: back to 1 first.
  ASSERT_EQ(station.Run(testsupport::InterlaceKeys(station.edition, 1, 2.0) +
                            "at 7.25 key S\nat 14.25 key c\nat 76 snap " + station.Snap("colour.png") + "\nkey Esc\n",
                        100),
            0)
      << station.result.output;
  const RgbImage got = station.Read("colour.png");
  ASSERT_EQ(got.width, kWidth);

  // The best place judged on green; the rows after C: two phasing lines, then the picture.
  int best_r0 = 0, best_dx = 0;
  double best = -2;
  for (int r0 = 0; r0 <= 3; ++r0) {
    for (int dx = -20; dx <= 20; ++dx) {
      const double r = ChannelCorrelation(got, card, 1, r0, dx);
      if (r > best) best = r, best_r0 = r0, best_dx = dx;
    }
  }
  EXPECT_EQ(best_r0, 1);
  for (int c = 0; c < 3; ++c) {
    EXPECT_GT(ChannelCorrelation(got, card, c, best_r0, best_dx), 0.9) << "component " << c << " dx " << best_dx;
  }
}

// Three 8-second pictures, each a uniform grey of its own with a white band across rows 40 to 59.
// Their frame syncs are 40 ms long, so that the sync still holds when the line after the
// first line end has reached column 80.
TEST_P(BwSstvReceive, EightSecondPicturesFillTheTilesFromTheLeft) {
  Station station(15, GetParam());
  const int levels[3] = {40, 130, 220};
  signalgen::Signal signal;
  signal.Tone(1900, 3.0);
  signalgen::SstvOptions o;
  o.bw_frame_sync_ms = 40;
  for (int level : levels) {
    signalgen::Picture p(160, 120);
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 160; ++x) {
        std::uint8_t* px = p.at(x, y);
        px[0] = px[1] = px[2] = static_cast<std::uint8_t>(y >= 40 && y < 60 ? 255 : level);
      }
    }
    signalgen::AppendSstv(signal, signalgen::SstvMode::kBw8, p, o);
  }
  signal.Tone(1500, 2.0);
  station.Record(signal);
  ASSERT_EQ(station.Run("at 29 snap " + station.Snap("tiles.png") + "\nkey Esc\n", 60), 0) << station.result.output;
  const RgbImage got = station.Read("tiles.png");

  const auto mean = [&](int x0, int y0, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x < x0 + 100; ++x, ++n) sum += got.at(x, y)[1];
    }
    return sum / n;
  };
  double grey[3];
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const int x0 = 160 * k + 30;
    grey[k] = mean(x0, 10, 30);
    EXPECT_GT(mean(x0, 45, 55), 200.0);  // the band, about where it was sent
    EXPECT_NEAR(mean(x0, 70, 110), grey[k], 12.0);
  }
  EXPECT_LT(grey[0] + 40, grey[1]);
  EXPECT_LT(grey[1] + 40, grey[2]);
  // The fourth place was cleared for the picture after the third and shows nothing.
  EXPECT_LT(mean(160 * 3 + 30, 10, 110), 1.0);
}

// Alt-Y counts the picture as scrolled and goes on from the edition's row: the top in VELDO30,
// just above the wrap point (H-40) in VELDO14, which then wraps to the top after about ten rows.
TEST_P(ColourFaxReceive, AltYGoesOnFromTheEditionsRow) {
  Station station(20, GetParam());
  signalgen::Signal signal;
  signal.Tone(1500, 6.0);  // black until after the key
  signal.Tone(2300, 40.0);
  station.Record(signal);
  ASSERT_EQ(station.Run(testsupport::InterlaceKeys(station.edition, 1, 2.0) + "at 5 key Alt-Y\nat 12 snap " +
                            station.Snap("a.png") + "\nat 30 snap " + station.Snap("b.png") + "\nkey Esc\n",
                        40),
            0)
      << station.result.output;
  const RgbImage a = station.Read("a.png"), b = station.Read("b.png");
  auto white_rows = [](const RgbImage& img, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y) n += img.at(320, y)[1] > 150;
    return n;
  };
  const bool palette = std::string(GetParam().name) == testsupport::kVeldo14.name;
  if (palette) {
    EXPECT_EQ(white_rows(a, 1, 400), 0);
    EXPECT_GE(white_rows(a, 440, 450), 3);
    EXPECT_GE(white_rows(b, 440, 450), 10);
    EXPECT_GE(white_rows(b, 1, 20), 3) << "wrapped to the top";
  } else {
    EXPECT_GE(white_rows(a, 1, 20), 3);
    EXPECT_EQ(white_rows(a, 400, 450), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, ColourFaxReceive, testing::ValuesIn(testsupport::kBothEditions),
                         testsupport::EditionName);
INSTANTIATE_TEST_SUITE_P(Editions, BwSstvReceive, testing::ValuesIn(testsupport::kBothEditions),
                         testsupport::EditionName);

}  // namespace
