// A test card drawn on the graphics screen is sent by the colour SSTV transmitter in-process
// (speaker recorded to a WAV file) and received from that recording by VELDO30.EXE's
// free-running receiver; the received picture is compared with the card.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>
#include <filesystem>
#include <string>

#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "common/colors/colors.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/pictures/chooserstate.h"
#include "station/transmit/sstvtx.h"
#include "tests/programs/rxsstv/rxsstv_run.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/correlation.h"
#include "tests/support/colour_send.h"
#include "tests/support/receive_run.h"
#include "tests/support/speaker_model.h"
#include "tests/support/station_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace station;

signalgen::Picture g_card;

// The column shift (-20..20) at which component c of the received colour bars matches the card
// best: the three components of a picture in its colours lie at the same shift.
int ComponentShift(const testsupport::RgbImage& area, const signalgen::Picture& card, int row_offset, int c) {
  int best = 0;
  double least = 1e30;
  for (int s = -20; s <= 20; ++s) {
    double sum = 0;
    for (int y = 10; y < 60; ++y) {
      for (int x = 30; x < 290; ++x) sum += std::abs(area.at(x, y)[c] - card.at(x - s, y + row_offset)[c]);
    }
    if (sum < least) {
      least = sum;
      best = s;
    }
  }
  return best;
}

TEST(ColourSstvRoundTrip, TheReceiverShowsTheSentCard) {
  g_card = signalgen::TestPicture(320, 240);
  struct Case {
    std::uint16_t mode;
    double line_seconds;
    std::uint16_t divisor;
    int ticks;
    double psnr;  // a dB below what the receiver gives (21.4, 23.9, 27.2, 24.5 dB)
  } cases[] = {
      {27, 0.4465, 33294, 16, 20.4},
      {28, 0.4282, 31935, 16, 22.9},
      {29, 0.711, 53027, 16, 26.2},
      {30, 1.0503, 39164, 32, 23.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    testsupport::TempStationFolder folder;
    // Attention tones, VIS, the header and 240 lines, and a little after.
    const double seconds = 2.0 + (14 + 240) * c.line_seconds + 2.0;
    const testsupport::Sent sent = testsupport::TransmitCard(folder, c.mode, g_card, seconds);
    ASSERT_EQ(sent.exit_code, pc::kExitPowerOff);
    ASSERT_TRUE(fs::exists(sent.wav));
    ASSERT_GT(sent.lines_from, 0) << "no VIS";
    EXPECT_EQ(sent.line_divisor, c.divisor);
    const double line = c.ticks * double(c.divisor) / 1193181.0;
    const fs::path cut = testsupport::WritePictureLines(folder, sent, line, 4.0);
    ASSERT_FALSE(cut.empty());

    rxsstv::Reception r;
    r.start_mode = c.mode;
    r.seconds = 4 + 242 * line;
    const rxsstv::RunOutput out = rxsstv::ReceiveFile(folder, cut, r);
    ASSERT_EQ(out.screen.width, 640) << out.output;
    const testsupport::RgbImage area = rxsstv::PictureArea(out.screen);
    // One slot of the sender is one pixel; the receiver's slot clock runs as many slots a line.
    const rxsstv::Alignment a = rxsstv::Align(area, g_card, 1.0);
    std::printf("mode %d: row offset %d, slant %.2f, shift %.2f, flat error %.1f, PSNR %.1f dB\n", c.mode, a.row_offset,
                a.slant, a.column_shift, a.flat_error, a.psnr);
    // Colours within the converter's resolution, straight and from the first rows on.
    EXPECT_LT(a.flat_error, 255.0 / 31.0);
    EXPECT_LT(std::abs(a.slant), 2.0);
    EXPECT_GE(a.row_offset, 0);
    EXPECT_LE(a.row_offset, 12);
    EXPECT_GT(a.psnr, c.psnr);
    // Red, green and blue in register.
    int shifts[3];
    for (int k = 0; k < 3; ++k) shifts[k] = ComponentShift(area, g_card, a.row_offset, k);
    EXPECT_EQ(*std::max_element(shifts, shifts + 3), *std::min_element(shifts, shifts + 3))
        << "red " << shifts[0] << ", green " << shifts[1] << ", blue " << shifts[2];
  }
}

}  // namespace

namespace {

// The transmit key of an SSTV mode opens the chooser on that mode's compositions; Esc there
// leaves the section for the receive screen, whose Esc then ends the program.
class SstvTransmitSection : public testing::TestWithParam<testsupport::StationEdition> {};

TEST_P(SstvTransmitSection, TheTransmitKeyListsTheModesCompositions) {
  const testsupport::StationEdition& edition = GetParam();
  struct Case {
    std::uint8_t mode;
    const char* key;
    const char* listed;  // in the mode's folder
    const char* other;   // in the other SSTV folder
  } cases[] = {
      {27, "F12", "CARD", "BWCARD"},
      {15, "Shift-F10", "BWCARD", "CARD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    testsupport::ReceiveStation station(c.mode, edition);
    fs::create_directory(station.folder / "TXC");
    fs::create_directory(station.folder / "TXB");
    station.setup.data.SstvColorTextFolder = "TXC\\";
    station.setup.data.SstvBwTextFolder = "TXB\\";
    station.folder.WriteFile("TXC/CARD.STX", "");
    station.folder.WriteFile("TXC/NOTES.TXT", "");
    station.folder.WriteFile("TXB/BWCARD.STX", "");
    station.setup.WriteTo(station.folder, edition.setup_file);
    const std::string chooser = station.Snap("chooser.txt"), after = station.Snap("after.txt");
    const testsupport::RunResult r =
        testsupport::RunReceiver(station.folder,
                                 std::string("wait 2 key ") + c.key + "\nwait 1 text " + chooser +
                                     "\nkey Esc\nwait 1 text " + after + "\nkey Esc\nwait 1 end\n",
                                 20, {"--audio-in=silence"}, edition);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::string listed;
    ASSERT_TRUE(fs::exists(chooser));
    {
      std::FILE* f = std::fopen(chooser.c_str(), "rb");
      char buffer[4096];
      listed.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
      std::fclose(f);
    }
    EXPECT_NE(listed.find(c.listed), std::string::npos) << listed;
    EXPECT_EQ(listed.find("NOTES"), std::string::npos) << listed;
    if (std::string(c.other) == "CARD") {
      EXPECT_EQ(listed.find(" CARD"), std::string::npos) << listed;
    } else {
      EXPECT_EQ(listed.find(c.other), std::string::npos) << listed;
    }
  }
}

}  // namespace

namespace {

// The whole path: F12 in M1, Enter on a composition of four colour bars, "G" on the transmit
// screen; the speaker recording, received by another run of a station, shows the bars in their
// colours: VELDO30's colour numbers as their 15-bit colours, VELDO14's as palette indexes of its
// colour cube, sent as the entries' 6-bit components.
struct CompositionTrip {
  testsupport::StationEdition sender, receiver;
};
void PrintTo(const CompositionTrip& t, std::ostream* os) { *os << t.sender.name << " to " << t.receiver.name; }

class SstvCompositionRoundTrip : public testing::TestWithParam<CompositionTrip> {};

TEST_P(SstvCompositionRoundTrip, ACompositionChosenAfterF12IsSentAndReceived) {
  const CompositionTrip& trip = GetParam();
  const int numbers[4] = {5, 41, 210, 252};  // colour numbers of the bars, left to right
  testsupport::ReceiveStation station(27, trip.sender);
  fs::create_directory(station.folder / "TXC");
  station.setup.data.SstvColorTextFolder = "TXC\\";
  std::string composition;
  for (int b = 0; b < 4; ++b) {
    composition +=
        std::to_string(numbers[b]) + ";" + std::to_string(80 * b) + ";0;" + std::to_string(80 * b + 79) + ";239;@B\r\n";
  }
  station.folder.WriteFile("TXC/BARS.STX", composition);
  station.setup.WriteTo(station.folder, trip.sender.setup_file);
  const double seconds = 2.0 + 2.0 + 1.5 + 254 * 16 * 33294.0 / 1193181.0 + 2.0;
  const fs::path sent = station.folder / "sent.wav";
  const testsupport::RunResult tx = testsupport::RunReceiver(
      station.folder, "wait 2 key F12\nwait 1 key Enter\nwait 1 key G\nat " + std::to_string(seconds) + " end\n",
      seconds + 5, {"--audio-in=silence", "--audio-out=wav:" + sent.string(), "--audio-rate=11025"}, trip.sender);
  ASSERT_EQ(tx.exit_code, pc::kExitPowerOff) << tx.output;

  // The free-running receiver from the start of the recording: the picture's rows lie some
  // rows down behind the opening and the header, which vertical bars do not mind.
  rxsstv::Reception r;
  r.start_mode = 27;
  r.seconds = seconds;
  r.edition = trip.receiver;
  const rxsstv::RunOutput out = rxsstv::ReceiveFile(station.folder, sent, r);
  ASSERT_EQ(out.screen.width, 640) << out.output;
  const bool palette = std::string(trip.sender.name) == testsupport::kVeldo14.name;
  for (int b = 0; b < 4; ++b) {
    SCOPED_TRACE(b);
    int expected[3];
    if (palette) {
      const std::array<int, 3> dac = testsupport::CubeComponents(numbers[b]);
      for (int c = 0; c < 3; ++c) expected[c] = testsupport::ReceivedPaletteComponent(dac[c], c, trip.receiver);
    } else {
      const std::uint16_t w = station::ColorNumberToRgb15(static_cast<std::uint16_t>(numbers[b]));
      for (int c = 0; c < 3; ++c) expected[c] = (w >> (10 - 5 * c) & 31) * 255 / 31;
    }
    const std::uint8_t* p = out.screen.at(80 * b + 40, 150);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], expected[c], 20) << "component " << c;
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, SstvCompositionRoundTrip,
                         testing::Values(CompositionTrip{testsupport::kVeldo30, testsupport::kVeldo30},
                                         CompositionTrip{testsupport::kVeldo14, testsupport::kVeldo30},
                                         CompositionTrip{testsupport::kVeldo14, testsupport::kVeldo14}),
                         [](const testing::TestParamInfo<CompositionTrip>& info) {
                           return std::string(info.param.sender.name) + "To" + info.param.receiver.name;
                         });

}  // namespace

namespace {

// A recorded transmission (the lead tone, "DE TX1TST" in Morse, the attention tones, the VIS
// and the first lines) is the speaker's timeline rendered with every change at its own time and
// every gate edge ramped: no click anywhere, no Morse element or VIS bit moved.
TEST(SstvTransmitSound, EdgesAreRampedAndEveryToneChangeStaysInPlace) {
  testsupport::TempStationFolder folder;
  testsupport::SendOptions options;
  options.rate = 44100;
  options.cw_at_start = true;
  const testsupport::Sent sent = testsupport::TransmitCard(folder, 27, signalgen::TestPicture(320, 240), 7.5, options);
  ASSERT_EQ(sent.exit_code, pc::kExitPowerOff);
  const std::vector<pc::ToneEvent> timeline = pc::SpeakerTimeline();
  ASSERT_GT(sent.lines_from, 0) << "no VIS";
  long edges = 0;
  for (std::size_t i = 1; i < timeline.size(); ++i) edges += timeline[i].on != timeline[i - 1].on;
  ASSERT_GT(edges, 20) << "Morse elements";
  ASSERT_TRUE(timeline.front().on && timeline.front().divisor == 1193181 / 2300) << "the timeline was trimmed";

  int rate = 0;
  const std::vector<double> got = signalgen::ReadWav(sent.wav, &rate);
  ASSERT_EQ(rate, 44100);
  const std::vector<double> ideal = testsupport::IdealSpeaker(timeline, rate, got.size());
  double worst = 0;
  std::vector<float> samples(got.begin(), got.end());
  for (std::size_t n = 0; n < got.size(); ++n) worst = std::max(worst, std::abs(got[n] - ideal[n]));
  EXPECT_LT(worst, 2e-3);  // 16-bit rounding only: a change one sample off would cost ~0.1
  EXPECT_LT(testsupport::LargestStep(samples), testsupport::ToneStep(2300, rate) + 0.01);
}

}  // namespace

namespace {

double Luma(const std::uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

// The best correlation of the luminance of source (x0..x1, y0..y1) with the received area moved
// down by 0..30 rows and sideways by -10..10 columns (the opening and the header push the
// picture down).
double TextCorrelation(const testsupport::RgbImage& source, const testsupport::RgbImage& received, int x0, int y0,
                       int x1, int y1) {
  double best = -1;
  for (int dy = 0; dy <= 30; ++dy) {
    for (int dx = -10; dx <= 10; ++dx) {
      testsupport::Correlation corr;
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          const int rx = x + dx, ry = y + dy;
          if (ry >= received.height || rx < 0 || rx >= received.width) continue;
          corr.Add(Luma(source.at(x, y)), Luma(received.at(rx, ry)));
        }
      }
      if (corr.n > 0) best = std::max(best, corr.Value());
    }
  }
  return best;
}

// The whole path of a new user in M1: F12, F10 on the composition under the chooser's cursor,
// two texts typed in the editor, F9 draws them, G sends; another run of the station receives
// the recording, and the texts are there to read.
TEST_P(SstvTransmitSection, TextsWrittenInTheEditorAreSentAndReceived) {
  const testsupport::StationEdition& edition = GetParam();
  testsupport::ReceiveStation station(27, edition);
  fs::create_directory(station.folder / "TXC");
  station.setup.data.SstvColorTextFolder = "TXC\\";
  station.folder.WriteFile("TXC/CARD.STX", "20;0;0;319;239;@B\r\n");
  station.setup.WriteTo(station.folder, edition.setup_file);
  const double seconds = 8.0 + 2.0 + 1.5 + 254 * 16 * 33294.0 / 1193181.0 + 2.0;
  const fs::path sent = station.folder / "sent.wav";
  const std::string drawn = station.Snap("drawn.png"), editor = station.Snap("editor.txt");
  const testsupport::RunResult tx = testsupport::RunReceiver(
      station.folder,
      "wait 2 key F12\nwait 1 key F10\nwait 1 key Down\ntype \"5;255;0;20;60;HELLO\\r5;0;255;20;150;WORLD\\r\"\n"
      "text " +
          editor + "\nkey F9\nwait 2 snap " + drawn + "\nkey G\nat " + std::to_string(seconds) + " end\n",
      seconds + 5, {"--audio-in=silence", "--audio-out=wav:" + sent.string(), "--audio-rate=11025"}, edition);
  ASSERT_EQ(tx.exit_code, pc::kExitPowerOff) << tx.output;
  const std::string lines = station.folder.ReadFile("editor.txt");
  EXPECT_NE(lines.find("20;0;0;319;239;@B"), std::string::npos) << lines;
  EXPECT_NE(lines.find("5;0;255;20;150;WORLD"), std::string::npos) << lines;

  rxsstv::Reception r;
  r.start_mode = 27;
  r.seconds = seconds;
  r.edition = edition;
  const rxsstv::RunOutput out = rxsstv::ReceiveFile(station.folder, sent, r);
  ASSERT_EQ(out.screen.width, 640) << out.output;
  testsupport::WritePng(station.folder / "received.png", out.screen);
  const testsupport::RgbImage source = rxsstv::PictureArea(station.Read("drawn.png"));
  const testsupport::RgbImage area = rxsstv::PictureArea(out.screen);
  const double hello = TextCorrelation(source, area, 16, 56, 224, 104);
  const double world = TextCorrelation(source, area, 16, 146, 224, 194);
  std::printf("editor composition received: correlation HELLO %.2f, WORLD %.2f\n", hello, world);
  EXPECT_GT(hello, 0.8);
  EXPECT_GT(world, 0.8);
}

// Compositions opened from the chooser with F10 and saved again with Alt-S keep their lines: a
// 50-character line that the editor's caret passes over stays whole, and a short composition
// opened after a long one holds only its own lines.
TEST_P(SstvTransmitSection, ChooserF10AndAltSKeepTheCompositionsLines) {
  const testsupport::StationEdition& edition = GetParam();
  testsupport::ReceiveStation station(27, edition);
  fs::create_directory(station.folder / "TXC");
  station.setup.data.SstvColorTextFolder = "TXC\\";
  station.setup.WriteTo(station.folder, edition.setup_file);
  const std::string long_line = "2;255;256;0;0;THIS TEXT LINE HAS FIFTY CHARACTERS!";
  ASSERT_EQ(long_line.size(), 50u);
  std::string full = "20;0;0;319;239;@B\r\n" + long_line + "\r\n";
  for (int j = 3; j <= 15; ++j) full += "1;255;256;0;0;LINE " + std::to_string(j) + "\r\n";
  station.folder.WriteFile("TXC/FULL.STX", full);
  station.folder.WriteFile("TXC/SHORT.STX", "5;0;0;10;10;@B\r\n1;255;256;0;0;S2\r\n");
  const testsupport::RunResult run = testsupport::RunReceiver(
      station.folder,
      "wait 2 key F12\nwait 1 key F10\nkey Down\nkey Down\nkey Alt-S\nkey Enter\nkey Alt-Q\n"
      "wait 1 key Down\nkey F10\nkey Alt-S\nkey Enter\nkey Alt-Q\nwait 1 key Esc\nwait 2 key Esc\n",
      30, {"--audio-in=silence"}, edition);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(station.folder.ReadFile("TXC/FULL.STX"), full);
  std::string short_saved = "5;0;0;10;10;@B\r\n1;255;256;0;0;S2\r\n";
  for (int j = 3; j <= 15; ++j) short_saved += "\r\n";
  EXPECT_EQ(station.folder.ReadFile("TXC/SHORT.STX"), short_saved);
}

INSTANTIATE_TEST_SUITE_P(Editions, SstvTransmitSection, testing::ValuesIn(testsupport::kBothEditions),
                         testsupport::EditionName);

}  // namespace

namespace {

// Alt-W on the free-running colour SSTV and the AVT receive screens opens the transmit slide
// show on the colour SSTV compositions; Esc at its path prompt goes back to the receive screen.
TEST(TransmitSlideShow, AltWOpensItFromTheColourReceiveScreens) {
  for (std::uint8_t mode : {27, 33}) {
    SCOPED_TRACE(static_cast<int>(mode));
    testsupport::ReceiveStation station(mode);
    fs::create_directory(station.folder / "TXC");
    station.setup.data.SstvColorTextFolder = "TXC\\";
    station.folder.WriteFile("TXC/CARD.STX", "20;0;0;319;239;@B\r\n3;255;256;0;0;SHOWN\r\n");
    station.setup.WriteTo(station.folder);
    const std::string prompt = station.Snap("prompt.txt"), shown = station.Snap("shown.png"),
                      back = station.Snap("back.png");
    const testsupport::RunResult r = testsupport::RunReceiver(
        station.folder,
        "wait 2 key Alt-W\nwait 1 text " + prompt + "\nkey Enter\ntype \"0\\r\\r\\r\\r\"\nwait 1 snap " + shown +
            "\nkey q\nwait 1 snap " + back + "\nkey Alt-W\nwait 1 key Esc\nwait 1 key Esc\nwait 1 end\n",
        30, {"--audio-in=silence"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(station.folder.ReadFile("prompt.txt").find("PATH to SSTV transmit files (*.STX).: TXC\\"),
              std::string::npos);
    const testsupport::RgbImage picture = station.Read("shown.png");
    const std::uint16_t w = station::ColorNumberToRgb15(20);
    EXPECT_NEAR(picture.at(200, 200)[1], (w >> 5 & 31) * 255 / 31, 8);
    // Back on the receive screen: its key list on the right.
    const testsupport::RgbImage screen = station.Read("back.png");
    int green = 0;
    for (int y = 0; y < 480; ++y) green += screen.at(450, y)[1] > 100;
    EXPECT_GT(green, 0);
  }
}

// Esc that leaves the running show goes back to the receive screen too; only the next Esc ends
// the program.
TEST(TransmitSlideShow, EscInTheShowGoesBackToTheReceiveScreen) {
  for (std::uint8_t mode : {27, 33}) {
    SCOPED_TRACE(static_cast<int>(mode));
    testsupport::ReceiveStation station(mode);
    fs::create_directory(station.folder / "TXC");
    station.setup.data.SstvColorTextFolder = "TXC\\";
    station.folder.WriteFile("TXC/CARD.STX", "20;0;0;319;239;@B\r\n");
    station.setup.WriteTo(station.folder);
    const std::string back = station.Snap("back.png");
    const testsupport::RunResult r = testsupport::RunReceiver(
        station.folder,
        "wait 2 key Alt-W\nwait 1 key Enter\ntype \"0\\r\\r\\r\\r\"\nwait 1 key Esc\nwait 2 snap " + back +
            "\nkey Esc\nwait 1 end\n",
        30, {"--audio-in=silence"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const testsupport::RgbImage screen = station.Read("back.png");
    int green = 0;
    for (int y = 0; y < 480; ++y) green += screen.at(450, y)[1] > 100;
    EXPECT_GT(green, 0);
  }
}

}  // namespace
