// FAX encoder measured from its audio: start and stop signals, phasing, line period, levels.
#include <gtest/gtest.h>

#include "tests/signalgen/signalgen.h"
#include "tests/signalgen/test/analysis.h"

namespace signalgen {
namespace {

Picture Rows(std::initializer_list<std::array<std::uint8_t, 3>> colours, int width = 64) {
  Picture p(width, static_cast<int>(colours.size()));
  int y = 0;
  for (const auto& c : colours) {
    for (int x = 0; x < width; ++x) std::copy(c.begin(), c.end(), p.at(x, y));
    ++y;
  }
  return p;
}

// The line period from the leading edges of the phasing pulses (black to white).
TEST(Fax, PhasingLinePeriodForEveryRate) {
  for (double lpm : {60.0, 80.0, 90.0, 120.0, 240.0, 360.0, 480.0}) {
    for (double ppm : {0.0, 60.0}) {
      SCOPED_TRACE(std::to_string(lpm) + " lpm, ppm " + std::to_string(ppm));
      const FaxOptions o{.lines_per_minute = lpm, .start_seconds = 0.2, .phasing_lines = 6, .stop_seconds = 0};
      const double line = 60.0 / lpm * (1 + ppm * 1e-6);
      // At 11025 Hz through the discriminator: the edges' common delay drops out of the period.
      Signal s(11025, 0.5, ppm);
      AppendFax(s, Rows({{0, 0, 0}}), o);
      const auto pulses = analysis::Runs(analysis::Discriminate(s.samples(), 11025), 11025, 1900, 2600, 0.004);
      ASSERT_EQ(pulses.size(), 6u);
      EXPECT_NEAR((pulses.back().start - pulses.front().start) / 5, line, 1.0 / 11025);
      // At 44100 Hz from the crossings: the pulse itself, right after the start signal.
      Signal fine(44100, 0.5, ppm);
      AppendFax(fine, Rows({{0, 0, 0}}), o);
      const auto white = analysis::ToneRuns(fine.samples(), 44100, 2300, 1500, 0.004);
      ASSERT_EQ(white.size(), 6u);
      EXPECT_NEAR(white[2].length(), 0.05 * line, 2e-5);
      EXPECT_NEAR(white[0].start, 0.2 * (1 + ppm * 1e-6), 2e-5);
    }
  }
}

// Start and stop signals: black and white alternating at their rate; every change shows as
// a half cycle of intermediate length between the crossings.
TEST(Fax, StartAndStopSignalRates) {
  struct Case {
    double start_rate, stop_rate;
  };
  for (const Case c : {Case{300, 450}, Case{675, 450}}) {
    SCOPED_TRACE(c.start_rate);
    Signal s(44100);
    AppendFax(s, Rows({{0, 0, 0}}),
              {.start_seconds = 1.0,
               .start_rate_hz = c.start_rate,
               .phasing_lines = 0,
               .stop_seconds = 1.0,
               .stop_rate_hz = c.stop_rate});
    const auto f = analysis::Discriminate(s.samples(), s.rate());
    auto changes = [&](double t0, double t1) {
      int n = 0;
      for (size_t i = static_cast<size_t>(t0 * 44100) + 1; i < t1 * 44100; ++i) n += (f[i - 1] < 1900) != (f[i] < 1900);
      return n;
    };
    EXPECT_NEAR(changes(0.0, 1.0), 2 * c.start_rate, 2);
    const double stop = s.time() - 1.0;
    EXPECT_NEAR(changes(stop, s.time()), 2 * c.stop_rate, 2);
  }
}

TEST(Fax, LevelsAndColourLineOrder) {
  const double line = 0.5;  // 120 lines per minute
  FaxOptions o{.start_seconds = 0, .phasing_lines = 0, .stop_seconds = 0};
  Signal grey(11025);
  AppendFax(grey, Rows({{0, 0, 0}, {128, 128, 128}, {255, 255, 255}}), o);
  const double expect[] = {1500, 1500 + 800 * 128 / 255.0, 2300};
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(analysis::MeanHz(grey.samples(), 11025, k * line + 0.02, (k + 1) * line - 0.02), expect[k], 1.0);

  o.colour = true;
  Signal colour(11025);
  AppendFax(colour, Rows({{255, 0, 128}}), o);
  EXPECT_NEAR(colour.time(), 3 * line, 1e-9);  // red, green and blue line for the one row
  const double rgb[] = {2300, 1500, 1500 + 800 * 128 / 255.0};
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(analysis::MeanHz(colour.samples(), 11025, k * line + 0.02, (k + 1) * line - 0.02), rgb[k], 1.0);
}

// The weather-satellite form: a steady carrier whose envelope follows the picture.
TEST(Fax, AmplitudeModulatedForm) {
  Signal s(11025, 0.8);
  AppendFax(s, Rows({{0, 0, 0}, {255, 255, 255}}),
            {.start_seconds = 0, .phasing_lines = 0, .stop_seconds = 0, .am = true});
  EXPECT_NEAR(analysis::MeanHz(s.samples(), 11025, 0.02, 0.98), 2400, 0.5);
  auto peak = [&](double t0, double t1) {
    double m = 0;
    for (size_t n = static_cast<size_t>(t0 * 11025); n < t1 * 11025; ++n) m = std::max(m, std::abs(s.samples()[n]));
    return m;
  };
  EXPECT_NEAR(peak(0.05, 0.45), 0.05 * 0.8, 0.002);
  EXPECT_NEAR(peak(0.55, 0.95), 0.8, 0.002);
}

}  // namespace
}  // namespace signalgen
