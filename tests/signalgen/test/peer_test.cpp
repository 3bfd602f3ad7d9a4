// The generator against recordings that another SSTV program made of the same test cards
// (11025 Hz): the same VIS codes, the same line periods, and where the two differ.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/signalgen/signalgen.h"
#include "tests/signalgen/test/analysis.h"
#include "tests/support/station_folder.h"

namespace signalgen {
namespace {

namespace fs = std::filesystem;

fs::path PeerFolder() { return testsupport::SharedFixtures() / "peer-sstv"; }

struct Measured {
  int vis = -1;
  double start_bit = 0;              // seconds from the first sample
  std::vector<analysis::Run> syncs;  // 1200 Hz pulses after the VIS
  double period = 0;                 // from the trailing edges of the syncs
};

// Only the first seconds are measured: enough lines for the period, and quick.
Measured Measure(std::vector<double> x, int rate, double seconds) {
  if (x.size() > seconds * rate) x.resize(static_cast<size_t>(seconds * rate));
  Measured m;
  m.vis = analysis::DecodeVis(x, rate, 0, &m.start_bit);
  // The band stops short of the VIS bits (1100 and 1300 Hz), so take the syncs after it.
  for (const auto& r : analysis::Runs(analysis::Discriminate(x, rate), rate, 1000, 1350, 0.003))
    if (r.start > m.start_bit + 0.30) m.syncs.push_back(r);
  if (m.syncs.size() > 3) m.period = (m.syncs.back().end - m.syncs[1].end) / (m.syncs.size() - 2);
  return m;
}

Measured Peer(const std::string& file, double seconds) {
  int rate = 0;
  const auto x = ReadWav(PeerFolder() / file, &rate, seconds);
  EXPECT_EQ(rate, 11025);
  return Measure(x, rate, seconds);
}

Measured Ours(SstvMode mode, const std::string& card, double seconds, SstvOptions o = {}) {
  Signal s(11025);
  o.lines = static_cast<int>(seconds * 1000 / Timing(mode).line_ms) + 2;  // no more than measured
  AppendSstv(s, mode, testsupport::ReadPng(PeerFolder() / card), o);
  return Measure(s.samples(), s.rate(), seconds);
}

class PeerRecordings : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(PeerFolder() / "pysstv_MartinM1_11025.wav"))
      GTEST_SKIP() << "no peer recordings at " << PeerFolder();
  }
};

struct PeerCase {
  const char* file;
  SstvMode mode;
  int vis;
  double seconds;
};

// Same VIS code, the VIS from the first sample on (no lead-in), and the same line period
// within 5 us a line: a 60 ppm difference (27 us in M1) would show.
TEST_F(PeerRecordings, SameVisAndLinePeriod) {
  const PeerCase cases[] = {{"pysstv_MartinM1_11025.wav", SstvMode::kMartinM1, 44, 20},
                            {"pysstv_ScottieS1_11025.wav", SstvMode::kScottieS1, 60, 20},
                            {"pysstv_ScottieDX_11025.wav", SstvMode::kScottieDX, 76, 30},
                            {"pysstv_WraaseSC2180_11025.wav", SstvMode::kWraaseSC2_180, 55, 25}};
  for (const PeerCase& c : cases) {
    SCOPED_TRACE(c.file);
    const Measured peer = Peer(c.file, c.seconds);
    const Measured ours = Ours(c.mode, "testcard_320x256.png", c.seconds);
    EXPECT_EQ(peer.vis, c.vis);
    EXPECT_EQ(ours.vis, c.vis);
    EXPECT_NEAR(peer.start_bit, 0.610, 0.002);
    EXPECT_NEAR(ours.start_bit, 0.610, 0.002);
    ASSERT_GT(peer.syncs.size(), 10u);
    EXPECT_NEAR(peer.period, ours.period, 5e-6);
    EXPECT_NEAR(peer.period * 1000, Timing(c.mode).line_ms, 0.005);
    RecordProperty(std::string(Timing(c.mode).name) + "_peer_line_ms", std::to_string(peer.period * 1000));
  }
}

// The peer sends no extra sync before the first Scottie line: its first line sync (between the
// blue and the red scan) comes 9 ms earlier than ours with that sync, and with ours without it.
TEST_F(PeerRecordings, ScottieWithoutTheExtraFirstSync) {
  for (const PeerCase& c : {PeerCase{"pysstv_ScottieS1_11025.wav", SstvMode::kScottieS1, 60, 3},
                            PeerCase{"pysstv_ScottieDX_11025.wav", SstvMode::kScottieDX, 76, 4}}) {
    SCOPED_TRACE(c.file);
    const Measured peer = Peer(c.file, c.seconds);
    const Measured with = Ours(c.mode, "testcard_320x256.png", c.seconds);
    const Measured without = Ours(c.mode, "testcard_320x256.png", c.seconds, {.scottie_start_sync = false});
    ASSERT_FALSE(peer.syncs.empty());
    ASSERT_FALSE(with.syncs.empty());
    ASSERT_FALSE(without.syncs.empty());
    EXPECT_NEAR(with.syncs[0].start - peer.syncs[0].start, 0.009, 0.0002);
    EXPECT_NEAR(without.syncs[0].start - peer.syncs[0].start, 0.0, 0.0002);
  }
}

// Where the peer's 8-second black-and-white mode differs from the public description that the
// generator follows: VIS code 2 before the picture, no 30 ms frame sync, lines of 67.0 ms (not
// 66.67 ms) with a sync about 2 ms longer than 5 ms.
TEST_F(PeerRecordings, BlackAndWhiteEightSecondsDiffers) {
  const Measured peer = Peer("pysstv_Robot8BW_11025.wav", 9);
  const Measured ours = Ours(SstvMode::kBw8, "testcard_bw_160x120.png", 9, {.vis_code = 2});
  EXPECT_EQ(peer.vis, 2);
  ASSERT_GT(peer.syncs.size(), 100u);
  EXPECT_NEAR(peer.period * 1000, 67.0, 0.01);
  EXPECT_NEAR(ours.period * 1000, 1000.0 / 15, 0.01);
  // Both measured through the same discriminator, which shortens pulses alike.
  EXPECT_NEAR(peer.syncs[5].length() - ours.syncs[5].length(), 0.002, 0.0003);
}

}  // namespace
}  // namespace signalgen
