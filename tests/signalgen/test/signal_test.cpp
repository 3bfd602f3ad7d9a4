// The oscillator, noise, recording and WAV file, the test card, the PNG helper and the tool.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>

#include "tests/signalgen/signalgen.h"
#include "tests/signalgen/test/analysis.h"
#include "tests/support/station_folder.h"

namespace signalgen {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// A change of frequency at a time between two samples: the samples follow sin of the integrated
// frequency, with no phase jump at the change.
TEST(Oscillator, FrequencyChangesAtExactFractionalTimes) {
  const int rate = 11025;
  Signal s(rate, 1.0);
  const double t1 = 0.0123456;  // not on a sample
  s.Tone(1000, t1);
  s.Tone(2000, 0.01);
  ASSERT_EQ(s.samples().size(), static_cast<size_t>(std::ceil((t1 + 0.01) * rate)));
  for (size_t n = 0; n < s.samples().size(); ++n) {
    const double t = static_cast<double>(n) / rate;
    const double cycles = t < t1 ? 1000 * t : 1000 * t1 + 2000 * (t - t1);
    ASSERT_NEAR(s.samples()[n], std::sin(kTwoPi * cycles), 1e-9) << n;
  }
}

// Many changes at odd times: no sample step is ever larger than the highest frequency allows,
// which any phase jump would break.
TEST(Oscillator, PhaseContinuousOverManyChanges) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> hz(1100, 2300), len(0.00005, 0.003);
  Signal s(11025, 1.0);
  for (int i = 0; i < 3000; ++i) s.Tone(hz(rng), len(rng));
  s.Sweep(1500, 2300, 0.1);
  const double bound = 2 * std::sin(kTwoPi * 2300 / 11025 / 2) + 1e-9;
  double worst = 0;
  for (size_t n = 1; n < s.samples().size(); ++n)
    worst = std::max(worst, std::abs(s.samples()[n] - s.samples()[n - 1]));
  EXPECT_LE(worst, bound);
  EXPECT_GT(worst, 0.8 * bound);  // the test sees real steps
}

TEST(Oscillator, SweepAndSilence) {
  Signal s(44100, 0.5);
  s.Silence(0.1);
  s.Sweep(1000, 2000, 1.0);
  for (size_t n = 0; n < 4410; ++n) ASSERT_EQ(s.samples()[n], 0.0);
  EXPECT_NEAR(analysis::MeanHz(s.samples(), 44100, 0.1, 0.2), 1050, 2);
  EXPECT_NEAR(analysis::MeanHz(s.samples(), 44100, 1.0, 1.1), 1950, 2);
  EXPECT_NEAR(SignalPower(s), 0.125, 0.001);  // the silence does not count
}

// SNR: signal power (its non-silent samples) over the noise power in the full band.
TEST(Recording, NoiseAtTheChosenSnr) {
  Signal s(11025, 0.5);
  s.Tone(1900, 3.0);
  const std::vector<double> clean = Record(s, {.lead_silence = 0.5});
  for (double snr : {0.0, 10.0, 20.0, 30.0}) {
    SCOPED_TRACE(snr);
    const std::vector<double> noisy = Record(s, {.lead_silence = 0.5, .snr_db = snr, .seed = 3});
    ASSERT_EQ(noisy.size(), clean.size());
    double ps = 0, pn = 0;
    size_t active = 0;
    for (size_t n = 0; n < clean.size(); ++n) {
      const double e = noisy[n] - clean[n];
      pn += e * e;
      if (clean[n] != 0 || n >= 5513) ps += clean[n] * clean[n], ++active;
    }
    EXPECT_NEAR(10 * std::log10((ps / active) / (pn / clean.size())), snr, 0.5);
    EXPECT_NE(noisy[100], 0.0);  // noise in the lead silence too
  }
}

TEST(Recording, SameSeedSameSamples) {
  Signal s(11025);
  AppendSstv(s, SstvMode::kMartinM1, TestPicture(320, 256), {.lines = 2});
  const auto a = Record(s, {.snr_db = 10, .seed = 42});
  EXPECT_EQ(a, Record(s, {.snr_db = 10, .seed = 42}));
  EXPECT_NE(a, Record(s, {.snr_db = 10, .seed = 43}));
  Signal again(11025);
  AppendSstv(again, SstvMode::kMartinM1, TestPicture(320, 256), {.lines = 2});
  EXPECT_EQ(again.samples(), s.samples());
}

TEST(Recording, SilencesAround) {
  Signal s(11025);
  s.Tone(1500, 1.0);
  const auto r = Record(s, {.lead_silence = 0.5, .trail_silence = 0.25});
  ASSERT_EQ(r.size(), 5513u + 11025u + 2756u);
  EXPECT_EQ(r[5512], 0.0);
  EXPECT_EQ(r.back(), 0.0);
}

TEST(Wav, SixteenBitMonoRoundTrip) {
  testsupport::TempStationFolder dir;
  Signal s(44100, 0.9);
  s.Tone(1234, 0.2);
  std::vector<double> x = s.samples();
  x.push_back(1.7);  // clipped, not wrapped
  WriteWav(dir / "t.wav", x, 44100);
  SF_INFO info{};
  SNDFILE* f = sf_open((dir / "t.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  sf_close(f);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  int rate = 0;
  const auto back = ReadWav(dir / "t.wav", &rate);
  EXPECT_EQ(rate, 44100);
  ASSERT_EQ(back.size(), x.size());
  for (size_t n = 0; n + 1 < x.size(); ++n) ASSERT_NEAR(back[n], x[n], 1.0 / 32767 + 1e-9);
  EXPECT_GT(back.back(), 0.999);
  EXPECT_THROW(WriteWav(dir / "no" / "such" / "dir.wav", x, 44100), std::runtime_error);
}

TEST(Picture, TestCardFineLinesAndBars) {
  const Picture p = TestPicture(320, 256);
  const int y = 256 * 5 / 8;  // the band of fine lines
  auto white = [&](int x) { return p.at(x, y)[0] == 255; };
  EXPECT_TRUE(white(8));
  EXPECT_FALSE(white(7));
  EXPECT_FALSE(white(9));  // one pixel wide on the left
  EXPECT_TRUE(white(168) && white(169));
  EXPECT_FALSE(white(170));                                           // two pixels wide on the right
  EXPECT_EQ(p.at(0, 0)[0] + p.at(0, 0)[1] + p.at(0, 0)[2], 3 * 255);  // white bar first
  EXPECT_EQ(p.at(319, 0)[0] + p.at(319, 0)[1] + p.at(319, 0)[2], 0);  // black bar last
  EXPECT_THROW(TestPicture(8, 8), std::invalid_argument);
}

TEST(Picture, PngRoundTripAndErrors) {
  testsupport::TempStationFolder dir;
  const Picture p = TestPicture(97, 33);
  testsupport::WritePng(dir / "card.png", p);
  EXPECT_EQ(testsupport::ReadPng(dir / "card.png"), p);
  EXPECT_THROW(testsupport::ReadPng(dir / "missing.png"), std::runtime_error);
  dir.WriteFile("junk.png", "not a picture at all");
  EXPECT_THROW(testsupport::ReadPng(dir / "junk.png"), std::runtime_error);
}

int RunTool(const std::string& args) {
  return std::system((std::string("'") + SIGNALGEN_TOOL + "' " + args + " >/dev/null 2>&1").c_str());
}

TEST(Tool, WritesTheRecordingAndRejectsBadOptions) {
  testsupport::TempStationFolder dir;
  const std::string out = (dir / "m1.wav").string();
  ASSERT_EQ(RunTool("--mode m1,s1 --lines 2 --rate 11025 --snr 30 --ppm 60 --gap 0.5 --out '" + out + "'"), 0);
  int rate = 0;
  const auto x = ReadWav(out, &rate);
  EXPECT_EQ(rate, 11025);
  double first = 0;
  EXPECT_EQ(analysis::DecodeVis(x, rate, 0, &first), 44);
  EXPECT_EQ(analysis::DecodeVis(x, rate, first + 0.1), 60);
  EXPECT_EQ(RunTool("--help"), 0);
  EXPECT_NE(RunTool("--mode m1 --out '" + out + "' --bogus"), 0);
  EXPECT_NE(RunTool("--mode nosuch --out '" + out + "'"), 0);
  EXPECT_NE(RunTool("--mode m1 --picture '" + (dir / "missing.png").string() + "' --out '" + out + "'"), 0);
}

}  // namespace
}  // namespace signalgen
