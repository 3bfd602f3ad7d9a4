// The same recording received twice gives the same screen bit for bit: simulated time, the
// interface and the receivers hold no state from outside the run.
#include <gtest/gtest.h>

#include <cstddef>

#include "tests/programs/rxsstv/rxsstv_run.h"

namespace {

TEST(Determinism, TheSameNoisyRecordingGivesTheSameScreenTwice) {
  const signalgen::Picture card = signalgen::TestPicture(320, 256);
  const std::vector<double> wav = rxsstv::Recording(signalgen::SstvMode::kMartinM1, card, 120, 15, 1.0);
  rxsstv::Reception r;
  r.start_mode = 27;
  r.seconds = 20;
  rxsstv::RunOutput runs[2];
  for (rxsstv::RunOutput& run : runs) {
    testsupport::TempStationFolder folder;
    run = rxsstv::Receive(folder, wav, 11025, r);
    ASSERT_FALSE(run.screen.rgb.empty()) << run.output;
  }
  EXPECT_EQ(runs[0].exit_code, runs[1].exit_code);
  // Lines were received (not an empty screen twice).
  std::size_t lit = 0;
  for (std::uint8_t v : runs[0].screen.rgb) lit += v > 40 ? 1 : 0;
  EXPECT_GT(lit, runs[0].screen.rgb.size() / 50);
  EXPECT_TRUE(runs[0].screen == runs[1].screen);
}

}  // namespace
