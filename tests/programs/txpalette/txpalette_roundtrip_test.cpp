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

#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "station/core/modes.h"
#include "station/core/palette.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/pictures/chooserstate.h"
#include "station/transmit/sstvtx.h"
#include "tests/programs/rxsstv/rxsstv_run.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/receive_run.h"
#include "tests/support/station_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace station;

signalgen::Picture g_card;

void DrawCardAndTransmit() {
  ScreenWidth = 640;
  ScreenHeight = 480;
  GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver("PAL256", nullptr));
  GraphMode = 0;
  GraphicsOn(GraphDriver, GraphMode);
  BuildCubePalette();
  auto level = [](std::uint8_t v) { return static_cast<std::uint16_t>((v * 15 + 127) / 255); };
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t* p = g_card.at(x, y);
      pc::PutPixel(x, y, CubeIndexOf4Bit(level(p[0]), level(p[1]), level(p[2])));
    }
  }
  ModeNumber = 27;
  OwnCall = "TX1TST";
  CwIdOn = 0;
  CwAtStart = 0;
  CwAtEnd = 0;
  ChosenFileName = "#";
  TransmitSstvColor();
}

TEST(PaletteColourSstvRoundTrip, VeldoThirtyShowsTheCardInTheCubesColours) {
  g_card = signalgen::TestPicture(320, 240);
  testsupport::TempStationFolder folder;
  folder.Install("PAL256.BGI");
  const double line = 16 * 33294.0 / 1193181.0;
  const double seconds = 4.0 + (14 + 240) * line + 2.0;
  folder.WriteFile("tx.txt", "key G\nat " + std::to_string(seconds) + " end\n");
  const fs::path wav = folder / "sent.wav";
  pc::Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  o.Set("script", (folder / "tx.txt").string());
  o.Set("audio-out", "wav:" + wav.string());
  o.Set("audio-rate", "11025");
  o.Set("max-seconds", std::to_string(seconds + 10));
  ASSERT_EQ(pc::RunProgramWith(o, {"VELDO14.EXE"}, DrawCardAndTransmit), pc::kExitPowerOff);
  double lines_from = -1;
  const auto& log = pc::Channel0Log();
  for (std::size_t i = 0; i + 1 < log.size(); ++i) {
    if (log[i].divisor == 12160 && log[i + 1].divisor != 12160) lines_from = pc::ToSeconds(log[i + 1].t);
  }
  ASSERT_GT(lines_from, 0) << "no VIS";

  int rate = 0;
  const std::vector<double> all = signalgen::ReadWav(wav, &rate);
  const auto first = static_cast<std::size_t>((lines_from + 14 * line) * rate);
  ASSERT_LT(first, all.size());
  std::vector<double> picture(static_cast<std::size_t>(4 * rate), 0.0);
  picture.insert(picture.end(), all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
  const fs::path cut = folder / "picture.wav";
  signalgen::WriteWav(cut, picture, rate);

  rxsstv::Reception r;
  r.start_mode = 27;
  r.seconds = 4 + 242 * line;
  const rxsstv::RunOutput out = rxsstv::ReceiveFile(folder, cut, r);
  ASSERT_EQ(out.screen.width, 640) << out.output;
  const rxsstv::Alignment a =
      rxsstv::Align(rxsstv::PictureArea(out.screen), testsupport::ShownColours(g_card, testsupport::kVeldo14), 1.0);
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
