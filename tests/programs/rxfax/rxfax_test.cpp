// The station receiving black-and-white FAX from recordings on the interface, headless in
// simulated time, in both editions (VELDO14 through its grey ramp): the picture against its
// source, automatic phasing, interlace, scrolling, the negative.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/signalgen/signalgen.h"
#include "tests/support/correlation.h"
#include "tests/support/png_image.h"
#include "tests/support/receive_run.h"

namespace {

using testsupport::RgbImage;

constexpr int kWidth = 640;

// A station whose FAX rate's divisor runs 2 counts slow for 16-tick lines of exactly 0.5 s
// (37287 fits).
struct FaxStation : testsupport::ReceiveStation {
  FaxStation(std::uint8_t start_mode, const testsupport::StationEdition& e) : ReceiveStation(start_mode, e) {
    for (int row = 1; row <= 6; ++row) setup.data.ModeTimingTable[row][5] = -2;
  }
  // The script lines that set interlace 1 (VELDO14 starts at 5) from 2 s on.
  std::string NoInterlace() const { return testsupport::InterlaceKeys(edition, 1, 2.0); }
};

class FaxReceive : public testing::TestWithParam<testsupport::StationEdition> {};

double Luma(const std::uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

signalgen::FaxOptions Fax(double lpm, int phasing_lines) {
  signalgen::FaxOptions o;
  o.lines_per_minute = lpm;
  o.pixels_per_line = kWidth;
  o.start_seconds = 5.0;
  o.phasing_lines = phasing_lines;
  o.stop_seconds = 2.0;
  return o;
}

// Pearson correlation of received rows r0.. against source rows 0.., the received row shifted
// cyclically by dx columns (received column x + dx shows source column x).
double Correlation(const RgbImage& got, const signalgen::Picture& src, int r0, int dx, int row_step, int col_step) {
  testsupport::Correlation corr;
  for (int y = 0; y < src.height && r0 + y < got.height - 31; y += row_step) {
    for (int x = 0; x < kWidth; x += col_step) {
      const int gx = ((x + dx) % kWidth + kWidth) % kWidth;
      const double a = Luma(src.at(x, y));
      const double b = got.at(gx, r0 + y)[0];
      corr.Add(a, b);
    }
  }
  return corr.Value();
}

struct Fit {
  int r0 = 0, dx = 0;
  double r = -2;
};
// The best place of the source in the received screen: rows r0 in [r_lo, r_hi], shifts dx in
// [dx_lo, dx_hi], judged on a thinned grid, then the full correlation at that place.
Fit BestFit(const RgbImage& got, const signalgen::Picture& src, int r_lo, int r_hi, int dx_lo, int dx_hi) {
  Fit best;
  for (int r0 = r_lo; r0 <= r_hi; ++r0) {
    for (int dx = dx_lo; dx <= dx_hi; ++dx) {
      const double r = Correlation(got, src, r0, dx, 6, 3);
      if (r > best.r) best = {r0, dx, r};
    }
  }
  best.r = Correlation(got, src, best.r0, best.dx, 1, 1);
  return best;
}

// A picture whose rows carry their own number: ten blocks of 64 columns, block 0 always white,
// block b white when bit b-1 of the row number is set.
signalgen::Picture RowCodePicture(int height) {
  signalgen::Picture p(kWidth, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int b = x / 64;
      const bool white = b == 0 || ((y >> (b - 1)) & 1) != 0;
      std::uint8_t* px = p.at(x, y);
      px[0] = px[1] = px[2] = white ? 255 : 0;
    }
  }
  return p;
}

// The number a received row carries, or -1 when its marker block is not white.
int RowCode(const RgbImage& got, int row) {
  auto bright = [&](int b) { return got.at(64 * b + 32, row)[0] >= 128; };
  if (!bright(0)) return -1;
  int code = 0;
  for (int b = 1; b < 10; ++b) code |= bright(b) ? 1 << (b - 1) : 0;
  return code;
}

// The line numbers of the received rows of a 60-line row-code picture after phasing.
std::vector<int> PictureCodes(const RgbImage& got) {
  std::vector<int> codes;
  for (int y = 1; y < got.height - 31; ++y) {
    const int code = RowCode(got, y);
    if (code >= 0) codes.push_back(code);
  }
  // The phasing rows read as 0 like the first picture line: start at the last of them.
  std::size_t first = 0;
  while (first + 1 < codes.size() && codes[first + 1] == 0) ++first;
  codes.erase(codes.begin(), codes.begin() + static_cast<long>(first));
  // The stop signal after the last line (59) reads as noise.
  std::size_t end = 1;
  while (end < codes.size() && codes[end] > codes[end - 1] && codes[end] <= 59) ++end;
  codes.resize(end);
  return codes;
}

TEST_P(FaxReceive, At120LinesPerMinuteThePictureMatchesItsSource) {
  FaxStation station(4, GetParam());
  const signalgen::Picture card = signalgen::TestPicture(kWidth, 100);
  signalgen::Signal signal;
  signalgen::AppendFax(signal, card, Fax(120, 10));
  station.Record(signal);
  // Start 5 s, phasing 5 s, 100 lines of 0.5 s, stop 2 s.
  ASSERT_EQ(station.Run(station.NoInterlace() + "at 63 snap " + station.Snap("fax.png") + "\nkey Esc\n", 90), 0)
      << station.result.output;
  const RgbImage got = station.Read("fax.png");
  ASSERT_EQ(got.width, kWidth);
  // Without phasing the line start lies anywhere: search every shift.
  const Fit fit = BestFit(got, card, 10, 30, 0, kWidth - 1);
  EXPECT_GT(fit.r, 0.9) << "r0 " << fit.r0 << " dx " << fit.dx;
  // The picture starts 10 s into the recording, about 1.6 s after the station began receiving.
  EXPECT_NEAR(fit.r0, 17, 2);
}

TEST_P(FaxReceive, AutomaticPhasingPutsTheLineStartAtTheLeftEdge) {
  FaxStation station(4, GetParam());
  const signalgen::Picture card = signalgen::TestPicture(kWidth, 60);
  signalgen::Signal signal;
  signalgen::AppendFax(signal, card, Fax(120, 20));
  station.Record(signal);
  // S in the dark part of the fifth phasing line (phasing runs from 5 s to 15 s).
  ASSERT_EQ(station.Run(
                station.NoInterlace() + "at 7.25 key S\nat 47 snap " + station.Snap("phased.png") + "\nkey Esc\n", 80),
            0)
      << station.result.output;
  const RgbImage got = station.Read("phased.png");

  // The phasing rows after the key: the bright pulse begins in the first columns.
  int phasing_rows = 0;
  for (int y = 14; y <= 24; ++y) {
    int first_bright = -1, bright = 0;
    for (int x = 0; x < kWidth; ++x) {
      if (got.at(x, y)[0] >= 128) {
        if (first_bright < 0) first_bright = x;
        ++bright;
      }
    }
    if (bright < 20 || bright > 45) continue;  // not a phasing row
    ++phasing_rows;
    EXPECT_LE(first_bright, 3) << "row " << y;
  }
  EXPECT_GE(phasing_rows, 8);

  const Fit fit = BestFit(got, card, 20, 40, -20, 20);
  EXPECT_GT(fit.r, 0.9);
  EXPECT_LE(std::abs(fit.dx), 3) << "r0 " << fit.r0;
}

TEST_P(FaxReceive, InterlaceThreeDrawsEveryThirdLineOverTheRowBefore) {
  FaxStation station(4, GetParam());
  signalgen::Signal signal;
  signalgen::AppendFax(signal, RowCodePicture(60), Fax(120, 20));
  station.Record(signal);
  ASSERT_EQ(station.Run(testsupport::InterlaceKeys(station.edition, 3, 2.0) + "at 7.25 key S\nat 46 snap " +
                            station.Snap("intl.png") + "\nkey Esc\n",
                        80),
            0)
      << station.result.output;
  const std::vector<int> codes = PictureCodes(station.Read("intl.png"));
  // 60 lines in 40 rows; each row holds a line, every third line took the row of the one before.
  ASSERT_GE(codes.size(), 38u);
  ASSERT_LE(codes.size(), 41u) << ::testing::PrintToString(codes);
  int steps_of_two = 0;
  for (std::size_t i = 1; i < codes.size(); ++i) {
    const int step = codes[i] - codes[i - 1];
    EXPECT_TRUE(step == 1 || step == 2) << "rows " << i - 1 << ", " << i << ": " << codes[i - 1] << " " << codes[i];
    if (step == 2) {
      ++steps_of_two;
      if (i >= 2) {
        EXPECT_EQ(codes[i - 1] - codes[i - 2], 1) << "two lines dropped in a row at " << codes[i];
      }
    }
  }
  EXPECT_NEAR(steps_of_two, static_cast<int>(codes.size()) / 2, 1);
}

// Before any interlace key the screen uses the edition's start interlace (VELDO30 1: every line
// its own row; VELDO14 5: every fifth line over the row before).
TEST_P(FaxReceive, TheStartInterlaceIsTheEditions) {
  FaxStation station(4, GetParam());
  signalgen::Signal signal;
  signalgen::AppendFax(signal, RowCodePicture(60), Fax(120, 20));
  station.Record(signal);
  ASSERT_EQ(station.Run("at 7.25 key S\nat 46 snap " + station.Snap("start.png") + "\nkey Esc\n", 80), 0)
      << station.result.output;
  const std::vector<int> codes = PictureCodes(station.Read("start.png"));
  const int n = station.edition.start_interlace;
  int steps_of_two = 0;
  for (std::size_t i = 1; i < codes.size(); ++i) steps_of_two += codes[i] - codes[i - 1] == 2;
  const int rows = static_cast<int>(codes.size());
  EXPECT_NEAR(rows, 60 - 60 / (n > 1 ? n : 61), 2) << ::testing::PrintToString(codes);
  EXPECT_NEAR(steps_of_two, n > 1 ? rows / (n - 1) : 0, 1) << ::testing::PrintToString(codes);
}

TEST_P(FaxReceive, AFullPictureScrollsUpAndKeepsItsLastRows) {
  FaxStation station(1, GetParam());  // 480 lines per minute
  signalgen::Signal signal;
  signalgen::AppendFax(signal, RowCodePicture(480), Fax(480, 20));
  station.Record(signal);
  // The screen fills at about row 449, 56 s after the station began receiving.
  ASSERT_EQ(station.Run(station.NoInterlace() + "at 5.69 key S\nat 56.5 snap " + station.Snap("full.png") +
                            "\nat 61 snap " + station.Snap("scrolled.png") + "\nkey Esc\n",
                        90),
            0)
      << station.result.output;
  const RgbImage full = station.Read("full.png");
  const RgbImage scrolled = station.Read("scrolled.png");

  int last = 0;  // the last complete row before the scroll
  for (int y = 1; y < 449; ++y) {
    if (RowCode(full, y) >= 0 && RowCode(full, y + 1) >= 0) last = y;
  }
  ASSERT_GE(last, 420) << "snapshot taken too early";
  ASSERT_LE(last, 447) << "snapshot taken after the scroll";

  // Strips 4..15 moved up by four strips of 28 rows; row 335 then takes the next line.
  int differing_rows = 0;
  for (int y = 1; y <= std::min(last, 446) - 112; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (full.at(x, y + 112)[0] != scrolled.at(x, y)[0]) {
        ++differing_rows;
        break;
      }
    }
  }
  EXPECT_EQ(differing_rows, 0);
  // Reception goes on below: the rows after the scroll carry later lines.
  const int before = RowCode(scrolled, 334);
  const int after = RowCode(scrolled, 340);
  ASSERT_GE(before, 0);
  EXPECT_GT(after, before + 5);
}

TEST_P(FaxReceive, NegativeAndPositiveKeys) {
  FaxStation station(4, GetParam());
  signalgen::Signal signal;
  signal.Tone(2300, 30);  // white
  station.Record(signal);
  ASSERT_EQ(
      station.Run(
          station.NoInterlace() + "at 6 key N\nat 11 key p\nat 16 snap " + station.Snap("neg.png") + "\nkey Esc\n", 40),
      0)
      << station.result.output;
  const RgbImage got = station.Read("neg.png");
  // Lines of 0.5 s from about 1.6 s: white until 6 s, black until 11 s, white again.
  auto level = [&](int row) { return got.at(320, row)[0]; };
  EXPECT_GE(level(4), 200);
  EXPECT_LE(level(13), 30);
  EXPECT_GE(level(24), 200);
}

INSTANTIATE_TEST_SUITE_P(Editions, FaxReceive, testing::ValuesIn(testsupport::kBothEditions), testsupport::EditionName);

}  // namespace
