// A test card drawn in the colour cube's palette indexes is sent by the 256-colour edition's colour
// SSTV transmitter in-process (tones from the palette entries' 6-bit components, attention tones
// first) and received by VELDO30.EXE from that recording: the received picture shows the card
// as the colour cube shows it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "tests/programs/rxsstv/rxsstv_run.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/colour_send.h"
#include "tests/support/receive_run.h"
#include "tests/support/station_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(PaletteColourSstvRoundTrip, VeldoThirtyShowsTheCardInTheCubesColours) {
  const signalgen::Picture card = signalgen::TestPicture(320, 240);
  testsupport::TempStationFolder folder;
  const double line = 16 * 33294.0 / 1193181.0;
  const testsupport::Sent sent = testsupport::TransmitCard(folder, 27, card, 4.0 + (14 + 240) * line + 2.0);
  ASSERT_EQ(sent.exit_code, pc::kExitPowerOff);
  ASSERT_GT(sent.lines_from, 0) << "no VIS";
  int rate = 0;
  const std::vector<double> picture = testsupport::PictureLines(sent, line, 4.0, &rate);
  ASSERT_FALSE(picture.empty());
  const fs::path cut = folder / "picture.wav";
  signalgen::WriteWav(cut, picture, rate);

  rxsstv::Reception r;
  r.start_mode = 27;
  r.seconds = 4 + 242 * line;
  const rxsstv::RunOutput out = rxsstv::ReceiveFile(folder, cut, r);
  ASSERT_EQ(out.screen.width, 640) << out.output;
  const rxsstv::Alignment a =
      rxsstv::Align(rxsstv::PictureArea(out.screen), testsupport::ShownColours(card, testsupport::kVeldo14), 1.0);
  std::printf("row offset %d, slant %.2f, shift %.2f, flat error %.1f, PSNR %.1f dB\n", a.row_offset, a.slant,
              a.column_shift, a.flat_error, a.psnr);
  // The cube's colours within one step of the receiver's 5-bit converter.
  EXPECT_LT(a.flat_error, 255.0 / 31.0);
  EXPECT_LT(std::abs(a.slant), 2.0);
  EXPECT_GE(a.row_offset, 0);
  EXPECT_LE(a.row_offset, 12);
  EXPECT_GT(a.psnr, 12.0);
  testsupport::WritePng(testing::TempDir() + "txpalette_m1.png", out.screen);
}

}  // namespace
