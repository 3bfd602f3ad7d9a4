// A test card drawn in the colour cube's palette indexes is sent by the 256-colour edition's colour
// SSTV transmitter in-process (tones from the palette entries' 6-bit components, attention tones
// first) and received from that recording by both editions' stations.
#include <gtest/gtest.h>

#include <algorithm>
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

// The card in the cube's colours as the 256-colour receiver shows them again, after the 256-colour
// transmitter sent them.
testsupport::RgbImage ThroughFourBitReceiver(const signalgen::Picture& card) {
  testsupport::RgbImage shown = card;
  constexpr int kDivisor[3] = {48, 40, 48};
  constexpr int kUnit[3] = {11, 10, 11};
  for (std::size_t i = 0; i < shown.rgb.size(); ++i) {
    const int c = static_cast<int>(i % 3);
    const int sent = (card.rgb[i] * 15 + 127) / 255 * 16 / kDivisor[c] * kUnit[c];
    shown.rgb[i] = testsupport::ReceivedPaletteComponent(sent, c, testsupport::kVeldo14);
  }
  return shown;
}

struct Case {
  testsupport::StationEdition receiver;
  bool through_four_bits;  // the receiver's own converter and cube take the colours a step down
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.receiver.name; }

class PaletteColourSstvRoundTrip : public testing::TestWithParam<Case> {};

TEST_P(PaletteColourSstvRoundTrip, ShowsTheCardInTheCubesColours) {
  const Case& c = GetParam();
  const signalgen::Picture card = signalgen::TestPicture(320, 240);
  testsupport::TempStationFolder folder;
  const double line = 16 * 33294.0 / 1193181.0;
  const testsupport::Sent sent = testsupport::TransmitCard(folder, 27, card, 4.0 + (14 + 240) * line + 2.0);
  ASSERT_EQ(sent.exit_code, pc::kExitPowerOff);
  ASSERT_GT(sent.lines_from, 0) << "no VIS";
  const fs::path cut = testsupport::WritePictureLines(folder, sent, line, 4.0);
  ASSERT_FALSE(cut.empty());

  rxsstv::Reception r;
  r.edition = c.receiver;
  r.start_mode = 27;
  r.seconds = 4 + 242 * line;
  const rxsstv::RunOutput out = rxsstv::ReceiveFile(folder, cut, r);
  ASSERT_EQ(out.screen.width, 640) << out.output;
  const testsupport::RgbImage want =
      c.through_four_bits ? ThroughFourBitReceiver(card) : testsupport::ShownColours(card, testsupport::kVeldo14);
  const rxsstv::Alignment a = rxsstv::Align(rxsstv::PictureArea(out.screen), want, 1.0);
  std::printf("%s: row offset %d, slant %.2f, shift %.2f, flat error %.1f, PSNR %.1f dB\n", c.receiver.name,
              a.row_offset, a.slant, a.column_shift, a.flat_error, a.psnr);
  // The expected colours within one step of the VELDO30 receiver's 5-bit converter.
  EXPECT_LT(a.flat_error, 255.0 / 31.0);
  EXPECT_LT(std::abs(a.slant), 2.0);
  EXPECT_GE(a.row_offset, 0);
  EXPECT_LE(a.row_offset, 12);
  // A dB below what both receivers give (22.2 and 22.5 dB).
  EXPECT_GT(a.psnr, 21.2);
  testsupport::WritePng(testing::TempDir() + "txpalette_m1_" + c.receiver.name + ".png", out.screen);
}

INSTANTIATE_TEST_SUITE_P(Receivers, PaletteColourSstvRoundTrip,
                         testing::Values(Case{testsupport::kVeldo30, false}, Case{testsupport::kVeldo14, true}),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.receiver.name);
                         });

}  // namespace
