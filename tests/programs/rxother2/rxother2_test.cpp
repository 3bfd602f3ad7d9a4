// The station in both editions in the colour SSTV modes with the interface's sync (M1A, S1A) and
// the AVT modes, run headless in simulated time from its start mode: the received picture in the
// snapshot (VELDO14 through its colour cube), the saved picture file, and the full-screen layout
// of AVT 188.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/signalgen/signalgen.h"
#include "tests/support/png_image.h"
#include "tests/support/receive_run.h"

namespace {

using signalgen::SstvMode;
using testsupport::RgbImage;

// A station with the colour SSTV picture folder "PICS\".
struct Station : testsupport::ReceiveStation {
  Station(std::uint8_t start_mode, const testsupport::StationEdition& e) : ReceiveStation(start_mode, e) {
    std::filesystem::create_directory(folder / "PICS");
    setup.data.SstvColorPictureFolder = "PICS\\";
  }
};

class SyncedSstv : public testing::TestWithParam<testsupport::StationEdition> {};
class AvtReceive : public testing::TestWithParam<testsupport::StationEdition> {};

// The test picture: eight vertical bars, components on at 200 of 255 or off.
constexpr int kBars = 8;
const std::uint8_t kBarRgb[kBars][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1},
                                        {0, 0, 0}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};

signalgen::Picture Bars(int width, int height) {
  signalgen::Picture p(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) p.at(x, y)[c] = kBarRgb[x * kBars / width][c] ? 200 : 0;
    }
  }
  return p;
}

// How many bars of a row show their colour in the middle third of their width (columns
// x0 + k * width / 8 ...), every component on above half scale or off below a quarter.
int BarsSeen(const RgbImage& img, int y, int x0, int width) {
  int seen = 0;
  for (int k = 0; k < kBars; ++k) {
    bool good = true;
    for (int x = x0 + k * width / kBars + width / 24; x < x0 + (k + 1) * width / kBars - width / 24; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int v = img.at(x, y)[c];
        good = good && (kBarRgb[k][c] ? v > 128 : v < 64);
      }
    }
    seen += good ? 1 : 0;
  }
  return seen;
}

// M1A and S1A from the start mode: the picture's rows follow the sync pulses, the bars show in
// the snapshot, and Alt-I with Enter saves the 320 columns down to the current row.
TEST_P(SyncedSstv, ReceivesThePictureAndSavesIt) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    SstvMode signal;
  } cases[] = {{"M1A", 25, SstvMode::kMartinM1}, {"S1A", 26, SstvMode::kScottieS1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Station station(c.mode, GetParam());
    signalgen::Signal s(11025);
    s.Tone(1900, 3.0);  // the title screen's wait
    signalgen::SstvOptions o;
    o.vis = false;
    o.lines = 30;
    const auto& t = signalgen::Timing(c.signal);
    signalgen::AppendSstv(s, c.signal, Bars(t.width, t.lines), o);
    s.Tone(1900, 4.0);
    station.Record(s);
    const std::string script = "at " + std::to_string(s.time() - 3.5) + " snap " + station.Snap("rx.png") +
                               "\nwait 0.2 key Alt-I\ntype \"\\r\"\nwait 1 key Esc\n";
    ASSERT_EQ(station.Run(script, s.time() + 5), 0) << station.result.output;
    const RgbImage img = station.Read("rx.png");
    // the picture lies left of the panel; the rows below it are empty
    for (int row : {5, 15, 25}) EXPECT_GE(BarsSeen(img, row, 0, 320), 7) << "row " << row;
    EXPECT_EQ(BarsSeen(img, 40, 0, 320), 1) << "only the black bar below the picture";

    const std::string bmp = station.folder.ReadFile("PICS/00.BMP");
    ASSERT_GE(bmp.size(), 54u);
    auto u32 = [&](std::size_t at) {
      return static_cast<std::uint32_t>(
          static_cast<std::uint8_t>(bmp[at]) | static_cast<std::uint8_t>(bmp[at + 1]) << 8 |
          static_cast<std::uint8_t>(bmp[at + 2]) << 16 | static_cast<std::uint8_t>(bmp[at + 3]) << 24);
    };
    EXPECT_EQ(u32(18), 320u);
    EXPECT_NEAR(u32(22), 30.0, 1.0) << "rows down to the current one";
  }
}

// The test card as another SSTV program sent it in Martin M1 and Scottie S1 (its own line
// timing, VIS header first): the colour bars come out in the card's order and straight.
TEST_P(SyncedSstv, ReceivesAnotherProgramsRecordingsStraight) {
  const std::filesystem::path dir = testsupport::SharedFixtures() / "peer-sstv";
  if (!std::filesystem::exists(dir / "pysstv_MartinM1_11025.wav")) GTEST_SKIP() << "no peer recordings in " << dir;
  struct Case {
    const char* file;
    std::uint8_t mode;
  } cases[] = {{"pysstv_MartinM1_11025.wav", 25}, {"pysstv_ScottieS1_11025.wav", 26}};
  // the card's bars: white, yellow, cyan, green, magenta, red, blue, black
  const std::uint8_t card_bars[kBars][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                            {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Station station(c.mode, GetParam());
    std::filesystem::copy_file(dir / c.file, station.folder / "in.wav");
    ASSERT_EQ(station.Run("at 30 snap " + station.Snap("rx.png") + "\nwait 0.1 key Esc\n", 32), 0)
        << station.result.output;
    const RgbImage img = station.Read("rx.png");
    // where each bar begins, averaged over five upper and five lower rows of the bars (a row
    // starts on its own sync pulse, so single rows scatter by a slot or two), searched from
    // half a bar before its place: in M1A the first columns show red and blue before the green
    // segment's first sample, which looks like the magenta bar
    const auto bar_start = [&](int k, int y) {
      for (int x = k * 40 - 20; x + 4 < 320; ++x) {
        bool run = true;
        for (int d = 0; d < 4 && run; ++d) {
          for (int ch = 0; ch < 3; ++ch) {
            const int v = img.at(x + d, y)[ch];
            run = run && (card_bars[k][ch] ? v > 128 : v < 64);
          }
        }
        if (run) return x;
      }
      return -1000;
    };
    for (int k = 1; k < kBars - 1; ++k) {  // the coloured bars after the first
      double upper = 0, lower = 0;
      for (int i = 0; i < 5; ++i) {
        upper += bar_start(k, 10 + i) / 5.0;
        lower += bar_start(k, 50 + i) / 5.0;
      }
      EXPECT_NEAR(upper, k * 40, 12) << "bar " << k;
      EXPECT_NEAR(lower, upper, 1) << "bar " << k;
    }
  }
}

// AVT 188 from the start mode: the full-screen layout while the screen waits for the pulses,
// then the 530-column picture in its grey area.
TEST_P(AvtReceive, Avt188ReceivesInItsFullScreenLayout) {
  Station station(34, GetParam());
  signalgen::Signal s(11025);
  s.Tone(1500, 3.0);
  signalgen::SstvOptions o;
  o.vis = false;
  o.lines = 12;
  o.avt_pulses = 3;
  signalgen::AppendSstv(s, SstvMode::kAvt188, Bars(320, 400), o);
  station.Record(s);
  const std::string script = "at 2.5 snap " + station.Snap("wait.png") + "\nat " + std::to_string(s.time() - 0.1) +
                             " snap " + station.Snap("rx.png") + "\nwait 0.1 key Esc\n";
  ASSERT_EQ(station.Run(script, s.time() + 3), 0) << station.result.output;
  const RgbImage waiting = station.Read("wait.png");
  const RgbImage rx = station.Read("rx.png");
  // The area's fill: grey in VELDO30; palette index 1 in VELDO14, which the colour cube shows
  // as its darkest blue (0, 0, 11 of 63).
  const bool palette = std::string(GetParam().name) == testsupport::kVeldo14.name;
  auto grey = [&](const RgbImage& img, int x, int y) {
    const std::uint8_t* p = img.at(x, y);
    if (palette) return p[0] == 0 && p[1] == 0 && p[2] > 30 && p[2] < 60;
    return p[0] == p[1] && p[1] == p[2] && p[0] > 30 && p[0] < 90;
  };
  EXPECT_TRUE(grey(waiting, 10, 10) && grey(waiting, 500, 200) && grey(waiting, 525, 395));
  EXPECT_FALSE(grey(waiting, 527, 200));
  for (int row : {3, 9}) EXPECT_GE(BarsSeen(rx, row, 0, 530), 7) << "row " << row;
  EXPECT_TRUE(grey(rx, 10, 100)) << "rows not yet received stay grey";
}

INSTANTIATE_TEST_SUITE_P(Editions, SyncedSstv, testing::ValuesIn(testsupport::kBothEditions), testsupport::EditionName);
INSTANTIATE_TEST_SUITE_P(Editions, AvtReceive, testing::ValuesIn(testsupport::kBothEditions), testsupport::EditionName);

}  // namespace
