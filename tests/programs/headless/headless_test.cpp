// VELDO30.EXE headless without a time limit that matters: the run ends by itself once nothing
// more can happen, with its own exit code and a word on the terminal, and leaves the snapshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/machine.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/png_image.h"
#include "tests/support/receive_run.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReceiveStation;

// Far beyond the end the run should find: a run that misses it stops here with 250.
constexpr double kGuard = 3000;

TEST(HeadlessRun, ARecordingThatHasPlayedOutEndsTheRunOnceThePictureInProgressIsDone) {
  ReceiveStation station(27);  // M1, free running
  station.setup.data.RxAutostart = 1;
  // The recording ends a third into the picture: the receiver draws the rest from silence, black
  // on the black screen, and saves the picture some 80 s later.
  signalgen::Signal signal(11025);
  signal.Silence(2);
  signalgen::SstvOptions sstv;
  sstv.lines = 80;
  signalgen::AppendSstv(signal, signalgen::SstvMode::kMartinM1, signalgen::TestPicture(320, 256), sstv);
  station.Record(signal);
  station.setup.WriteTo(station.folder, station.edition.setup_file);
  const testsupport::RunResult r = testsupport::RunReceiver(
      station.folder, "wait 5; key Alt-S", kGuard,
      {"--audio-in=wav:" + station.Snap("in.wav"), "--snap-at-exit=" + station.Snap("end.png")});
  EXPECT_EQ(r.exit_code, pc::kExitPlayedOut) << r.output;
  EXPECT_NE(r.output.find("nothing more can happen: the recording has played out"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::exists(station.folder / "-SNAP-00.BMP")) << "the picture in progress was finished and saved";
  ASSERT_TRUE(fs::exists(station.folder / "end.png"));
  // The top of the test card (its white bar) is on the screen at the end.
  const testsupport::RgbImage screen = station.Read("end.png");
  const std::uint8_t* white = screen.at(10, 10);
  EXPECT_GT(white[0] + white[1] + white[2], 3 * 200);
}

TEST(HeadlessRun, AScriptsLastKeyOnASilentInputEndsTheRun) {
  ReceiveStation station(4);  // FAX
  station.setup.WriteTo(station.folder, station.edition.setup_file);
  // The last key changes to M1, whose receiver draws black lines from silence.
  const testsupport::RunResult r = testsupport::RunReceiver(station.folder, "wait 5; key F7", kGuard, {});
  EXPECT_EQ(r.exit_code, pc::kExitPlayedOut) << r.output;
  EXPECT_NE(r.output.find("nothing more can happen: the audio input is silent, no key can come"), std::string::npos)
      << r.output;
}

}  // namespace
