// The station receiving colour SSTV recordings in the free-running modes, headless in simulated
// time: the picture against its source in both editions (VELDO14 through its colour cube), the
// skew keys, autostart.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>

#include "tests/programs/rxsstv/rxsstv_run.h"

namespace {

namespace fs = std::filesystem;
using rxsstv::Align;
using rxsstv::Alignment;
using rxsstv::PictureArea;
using rxsstv::Receive;
using rxsstv::Reception;
using rxsstv::Recording;
using signalgen::SstvMode;
using testsupport::RgbImage;
using testsupport::TempStationFolder;

// The exit code of a run that the time limit ended.
constexpr int kTimeLimit = 250;
// One step of the 5-bit converter in 8-bit values.
constexpr double kConverterStep = 255.0 / 31.0;

struct ModeCase {
  const char* name;
  SstvMode mode;
  int station_mode;
  std::uint16_t divisor;  // the mode's timer divisor, line ticks and slot divisor
  int ticks;
  std::uint16_t slot_divisor;
  double seconds;  // enough for the lead silence and 243 lines
};
void PrintTo(const ModeCase& m, std::ostream* os) { *os << m.name; }

const ModeCase kModes[] = {
    {"M1", SstvMode::kMartinM1, 27, 33294, 16, 1090, 118},
    {"S1", SstvMode::kScottieS1, 28, 31935, 16, 1036, 114},
    {"WR", SstvMode::kWraaseSC2_180, 29, 53027, 16, 1800, 180},
    {"DX", SstvMode::kScottieDX, 30, 39164, 32, 2541, 262},
};

// The sender clock error (ppm) whose lines last exactly as long as the station's lines with the
// receive timer offset given.
double MatchingPpm(const ModeCase& m, int offset) {
  const double station_ms = 1000.0 * m.ticks * (m.divisor + offset) / 1193181.0;
  return (station_ms / signalgen::Timing(m.mode).line_ms - 1.0) * 1e6;
}

std::string Describe(const Alignment& a) {
  return "rows +" + std::to_string(a.row_offset) + ", slant " + std::to_string(a.slant) + ", shift " +
         std::to_string(a.column_shift) + ", flat error " + std::to_string(a.flat_error) + ", PSNR " +
         std::to_string(a.psnr);
}

struct Received {
  RgbImage screen;
  Alignment alignment;
};

Received ReceiveAt(const std::vector<double>& wav, const RgbImage& source, double scale, Reception r) {
  TempStationFolder folder;
  const rxsstv::RunOutput out = Receive(folder, wav, 11025, r);
  EXPECT_EQ(out.exit_code, kTimeLimit) << out.output;
  if (out.screen.rgb.empty()) return {};
  return {out.screen, Align(PictureArea(out.screen), source, scale)};
}

// The test card sent in a mode with the sender clock that the receive timer offset `fitting`
// fits, ready to be received with any offset.
struct SkewedCard {
  const ModeCase& m;
  RgbImage card = signalgen::TestPicture(320, 256);
  double ppm = 0;
  std::vector<double> wav;
  double scale = 1;

  testsupport::StationEdition edition = testsupport::kVeldo30;

  SkewedCard(const ModeCase& mode, int fitting, const testsupport::StationEdition& e = testsupport::kVeldo30)
      : m(mode), ppm(MatchingPpm(mode, fitting)), edition(e) {
    wav = Recording(m.mode, card, ppm);
    scale = rxsstv::ColumnScale(m.mode, m.divisor + fitting, m.ticks, m.slot_divisor, ppm);
  }
  // Received in the mode with the offset in the setup file and the key script.
  Received Receive(int rx_offset, const std::string& script = "") const {
    Reception r;
    r.start_mode = m.station_mode;
    r.seconds = m.seconds;
    r.rx_offset = rx_offset;
    r.script = script;
    r.edition = edition;
    return ReceiveAt(wav, testsupport::ShownColours(card, edition), scale, r);
  }
};

// Each received row takes its three colours from one row of the picture in every mode, also in
// S1 and DX, whose lines carry a row's red after the sync that follows its green and blue: a
// white picture whose lower part is black turns black in red, green and blue on the same row.
TEST(FreeRunRows, ColoursOfARowComeFromOnePictureRow) {
  constexpr int kEdge = 40;
  RgbImage picture(320, 256);
  for (int y = 0; y < kEdge; ++y) {
    for (int x = 0; x < 320; ++x) std::fill(picture.at(x, y), picture.at(x, y) + 3, 255);
  }
  for (const ModeCase& m : kModes) {
    SCOPED_TRACE(m.name);
    Reception r;
    r.start_mode = m.station_mode;
    r.seconds = 4.0 + (kEdge + 12) * signalgen::Timing(m.mode).line_ms / 1000.0;
    TempStationFolder folder;
    const rxsstv::RunOutput out = Receive(folder, Recording(m.mode, picture, MatchingPpm(m, 0)), 11025, r);
    ASSERT_FALSE(out.screen.rgb.empty()) << out.output;
    // The first row below the picture's top rows where each colour is dark in mid-picture.
    int dark[3] = {-1, -1, -1};
    for (int c = 0; c < 3; ++c) {
      for (int y = 2; y < 240 && dark[c] < 0; ++y) {
        if (out.screen.at(160, y)[c] < 128 && out.screen.at(160, y - 1)[c] >= 128) dark[c] = y;
      }
    }
    EXPECT_GT(dark[1], 10);
    EXPECT_EQ(dark[0], dark[1]) << "red against green";
    EXPECT_EQ(dark[2], dark[1]) << "blue against green";
  }
}

class FreeRunModes : public testing::TestWithParam<std::tuple<ModeCase, testsupport::StationEdition>> {};

// The slant is linear in the receive timer offset: two receptions give the offset that
// straightens the picture, a third shows it straight. The sender's clock is set so that an
// offset of -3 fits its lines exactly.
TEST_P(FreeRunModes, TheFoundTimerOffsetGivesAStraightPictureInTheSourceColours) {
  const ModeCase& m = std::get<0>(GetParam());
  const testsupport::StationEdition& edition = std::get<1>(GetParam());
  constexpr int kFitting = -3;
  const SkewedCard sent(m, kFitting, edition);

  const Received at0 = sent.Receive(0);
  const Received at1 = sent.Receive(-1);
  ASSERT_FALSE(at0.screen.rgb.empty());
  ASSERT_FALSE(at1.screen.rgb.empty());
  // Lines longer than the sender's: every row starts later in the signal and the picture leans
  // to the left. A lower offset shortens the lines and turns the picture to the right.
  EXPECT_LT(at0.alignment.slant, -6.0) << Describe(at0.alignment);
  const double per_step = at0.alignment.slant - at1.alignment.slant;
  EXPECT_LT(per_step, -2.0) << Describe(at0.alignment) << " / " << Describe(at1.alignment);
  const int best = static_cast<int>(std::lround(-at0.alignment.slant / per_step));
  EXPECT_EQ(best, kFitting) << Describe(at0.alignment) << " / " << Describe(at1.alignment);

  const Received straight = sent.Receive(best);
  ASSERT_FALSE(straight.screen.rgb.empty());
  const Alignment& a = straight.alignment;
  EXPECT_LT(std::abs(a.slant), 1.0) << "offset " << best << ": " << Describe(a);
  // The picture lies within a few pixels of the left edge and starts within the first lines.
  EXPECT_LT(std::abs(a.column_shift), 12.0) << Describe(a);
  EXPECT_GE(a.row_offset, 0) << Describe(a);
  EXPECT_LE(a.row_offset, 12) << Describe(a);
  // Colours within the resolution of the converter (VELDO14: of its colour cube).
  EXPECT_LT(a.flat_error, edition.colour_step) << Describe(a);
  // Without autostart nothing moves down: the later lines are all drawn over the last row.
  long lit = 0;
  for (int y = 242; y < 480; ++y) {
    for (int x = 0; x < 330; ++x)
      lit += straight.screen.at(x, y)[0] + straight.screen.at(x, y)[1] + straight.screen.at(x, y)[2] > 0;
  }
  EXPECT_EQ(lit, 0);
  RecordProperty("straight", Describe(a));
  testsupport::WritePng(testing::TempDir() + "rxsstv_" + edition.name + "_" + m.name + ".png", straight.screen);
}

INSTANTIATE_TEST_SUITE_P(Modes, FreeRunModes,
                         testing::Combine(testing::ValuesIn(kModes), testing::ValuesIn(testsupport::kBothEditions)),
                         [](const testing::TestParamInfo<std::tuple<ModeCase, testsupport::StationEdition>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace

namespace {

const ModeCase& M1() { return kModes[0]; }

// The part of the panel that shows "RX Timer offset: " and its value.
RgbImage OffsetLine(const RgbImage& screen) {
  RgbImage line(240, 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 240; ++x) std::copy_n(screen.at(400 + x, 85 + y), 3, line.at(x, y));
  }
  return line;
}

// Right lowers the receive timer offset by one and Left raises it; the panel shows the new value
// and the picture is received at the new rate, as with that offset in the setup file.
TEST(FreeRunKeys, LeftAndRightStepTheTimerOffsetLive) {
  constexpr int kFitting = -3;
  const SkewedCard sent(M1(), kFitting);
  const Received reference = sent.Receive(kFitting);
  ASSERT_FALSE(reference.screen.rgb.empty());

  struct Case {
    int setup_offset;
    const char* key;
  };
  for (const Case c : {Case{0, "Right"}, Case{-6, "Left"}}) {
    SCOPED_TRACE(c.key);
    // During the lead silence, before the first line sync.
    const Received live = sent.Receive(
        c.setup_offset, "at 2.6 key " + std::string(c.key) + "\nat 2.8 key " + c.key + "\nat 3.0 key " + c.key + "\n");
    ASSERT_FALSE(live.screen.rgb.empty());
    EXPECT_EQ(OffsetLine(live.screen), OffsetLine(reference.screen));
    EXPECT_LT(std::abs(live.alignment.slant), 1.0) << Describe(live.alignment);
    EXPECT_LT(live.alignment.flat_error, kConverterStep) << Describe(live.alignment);
  }
}

// The mode's caption on the panel.
RgbImage Caption(const RgbImage& screen) {
  RgbImage caption(240, 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 240; ++x) std::copy_n(screen.at(400 + x, 55 + y), 3, caption.at(x, y));
  }
  return caption;
}

// The screen of the station started in the mode on a second of silence.
RgbImage QuietStart(int station_mode, bool autostart = false) {
  TempStationFolder folder;
  Reception start;
  start.start_mode = station_mode;
  start.autostart = autostart;
  start.seconds = 3;
  const rxsstv::RunOutput out = Receive(folder, std::vector<double>(11025, 0.0), 11025, start);
  EXPECT_FALSE(out.screen.rgb.empty()) << out.output;
  return out.screen;
}

RgbImage Inverted(RgbImage picture) {
  for (std::uint8_t& v : picture.rgb) v = static_cast<std::uint8_t>(255 - v);
  return picture;
}

// With autostart a finished picture waits, the mode is detected from the signal, the picture
// moves to the lower half of the screen and the next one is received at the top, in the mode of
// the signal.
TEST(FreeRunAutostart, TheNextPictureComesAtTheTopInTheDetectedMode) {
  struct Case {
    const char* name;
    const ModeCase& second;
  };
  const RgbImage first = signalgen::TestPicture(320, 256);
  const RgbImage second = Inverted(first);
  for (const Case c : {Case{"M1 then M1", kModes[0]}, Case{"M1 then S1", kModes[1]}}) {
    SCOPED_TRACE(c.name);
    signalgen::Signal signal(11025, 0.5, 0.0);
    signalgen::SstvOptions options;
    options.vis = false;
    signalgen::AppendSstv(signal, SstvMode::kMartinM1, first, options);
    signal.Silence(1.0);
    signalgen::AppendSstv(signal, c.second.mode, second, options);
    signalgen::RecordOptions record;
    record.lead_silence = 4.0;
    const std::vector<double> wav = signalgen::Record(signal, record);

    Reception r;
    r.start_mode = 27;
    r.autostart = true;
    r.rx_offset = -1;
    r.seconds = 4.0 + 114.3 + 1.0 + 8.0 + 4.0 + 3.0 + 243 * signalgen::Timing(c.second.mode).line_ms / 1000.0;
    TempStationFolder folder;
    const rxsstv::RunOutput out = Receive(folder, wav, 11025, r);
    ASSERT_FALSE(out.screen.rgb.empty()) << out.output;
    const ModeCase& m = c.second;
    testsupport::WritePng(testing::TempDir() + "rxsstv_autostart_" + c.second.name + ".png", out.screen);

    const Alignment lower =
        Align(PictureArea(out.screen, 240), first, rxsstv::ColumnScale(SstvMode::kMartinM1, 33293, 16, 1090, 0));
    EXPECT_LT(lower.flat_error, kConverterStep) << Describe(lower);
    // The sender's lines fit an offset of -1 to within a quarter of a step in both modes.
    EXPECT_LT(std::abs(lower.slant), 2.0) << Describe(lower);
    // The panel names the mode of the second picture, as when the station starts in it.
    EXPECT_EQ(Caption(out.screen), Caption(QuietStart(m.station_mode)));
    const Alignment upper = Align(PictureArea(out.screen, 0), second,
                                  rxsstv::ColumnScale(m.mode, m.divisor - 1, m.ticks, m.slot_divisor, 0));
    EXPECT_LT(upper.flat_error, kConverterStep) << Describe(upper);
    EXPECT_LT(std::abs(upper.slant), 2.0) << Describe(upper);
  }
}

}  // namespace

namespace {

// Recordings that another SSTV program made of a test card: their line timing is the other
// program's (some tens of ppm off ours), so the found offset straightens them to within half a
// step of the offset.
class PeerRecordings : public testing::TestWithParam<testsupport::StationEdition> {};

TEST_P(PeerRecordings, TheFoundTimerOffsetStraightensThePicture) {
  const testsupport::StationEdition& edition = GetParam();
  const fs::path dir = testsupport::SharedFixtures() / "peer-sstv";
  if (!fs::exists(dir / "testcard_320x256.png")) GTEST_SKIP() << "no peer recordings in " << dir;
  const RgbImage card = testsupport::ShownColours(testsupport::ReadPng(dir / "testcard_320x256.png"), edition);
  struct Case {
    const char* file;
    const ModeCase& mode;
  };
  for (const Case c :
       {Case{"pysstv_MartinM1_11025.wav", kModes[0]}, Case{"pysstv_ScottieS1_11025.wav", kModes[1]},
        Case{"pysstv_WraaseSC2180_11025.wav", kModes[2]}, Case{"pysstv_ScottieDX_11025.wav", kModes[3]}}) {
    SCOPED_TRACE(c.file);
    const ModeCase& m = c.mode;
    Reception r;
    r.start_mode = m.station_mode;
    r.seconds = m.seconds;
    r.edition = edition;
    const auto receive = [&](int offset) {
      r.rx_offset = offset;
      TempStationFolder folder;
      const rxsstv::RunOutput out = rxsstv::ReceiveFile(folder, dir / c.file, r);
      EXPECT_EQ(out.exit_code, kTimeLimit) << out.output;
      Received got{out.screen, {}};
      if (!out.screen.rgb.empty()) {
        got.alignment = Align(PictureArea(out.screen), card,
                              rxsstv::ColumnScale(m.mode, m.divisor + offset, m.ticks, m.slot_divisor, 0));
      }
      return got;
    };
    const Received at0 = receive(0);
    const Received at1 = receive(-1);
    ASSERT_FALSE(at0.screen.rgb.empty());
    ASSERT_FALSE(at1.screen.rgb.empty());
    const double per_step = at0.alignment.slant - at1.alignment.slant;
    ASSERT_LT(per_step, -2.0) << Describe(at0.alignment) << " / " << Describe(at1.alignment);
    const int best = static_cast<int>(std::lround(-at0.alignment.slant / per_step));
    const Received straight = receive(best);
    ASSERT_FALSE(straight.screen.rgb.empty());
    const Alignment& a = straight.alignment;
    EXPECT_LT(std::abs(a.slant), std::abs(per_step) / 2 + 0.5) << "offset " << best << ": " << Describe(a);
    EXPECT_LT(a.flat_error, edition.colour_step) << Describe(a);
    RecordProperty(c.file, "offset " + std::to_string(best) + ": " + Describe(a));
    testsupport::WritePng(testing::TempDir() + "rxsstv_peer_" + edition.name + "_" + m.name + ".png", straight.screen);
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, PeerRecordings, testing::ValuesIn(testsupport::kBothEditions),
                         testsupport::EditionName);

}  // namespace

namespace {

// Lit components in the rows from..to of the picture's columns.
long LitIn(const RgbImage& screen, int from, int to) {
  long lit = 0;
  for (int y = from; y <= to; ++y) {
    for (int x = 0; x < 320; ++x) {
      for (int c = 0; c < 3; ++c) lit += screen.at(x, y)[c] > 40;
    }
  }
  return lit;
}

// Alt-Y counts the picture as complete: with autostart the picture end follows at the next line
// end, and after the wait and the detection the part received so far lies in the lower half.
TEST(FreeRunAutostart, AltYEndsThePictureEarly) {
  const RgbImage card = signalgen::TestPicture(320, 256);
  Reception r;
  r.start_mode = 27;
  r.autostart = true;
  r.rx_offset = -1;
  r.seconds = 60;
  r.script = "at 40 key Alt-Y\n";  // about row 70
  TempStationFolder folder;
  const rxsstv::RunOutput out = Receive(folder, Recording(SstvMode::kMartinM1, card), 11025, r);
  ASSERT_FALSE(out.screen.rgb.empty()) << out.output;
  // The colour bars and grey steps of the first rows, moved down by 240 rows ...
  EXPECT_GT(LitIn(out.screen, 245, 300), 320 * 56);
  // ... nothing below the rows received before Alt-Y, and the one line drawn in the last row
  // (Alt-Y sets the row to the picture's height) at row 479.
  EXPECT_EQ(LitIn(out.screen, 330, 478), 0);
  EXPECT_GT(LitIn(out.screen, 479, 479), 100);
  // Reception goes on at the top.
  EXPECT_GT(LitIn(out.screen, 1, 10), 320 * 10);
}

}  // namespace

namespace {

// Pixels of the area whose colour is close to the given one.
long CountColour(const RgbImage& screen, int x0, int y0, int x1, int y1, int r, int g, int b) {
  long n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const std::uint8_t* p = screen.at(x, y);
      n += std::abs(p[0] - r) < 48 && std::abs(p[1] - g) < 48 && std::abs(p[2] - b) < 48;
    }
  }
  return n;
}

// The key that ends the Space pause acts through its extended code only: PageUp zooms the
// picture to twice its size; F1 leaves the screen, but with its character made "S" the main
// loop's key handler takes it for no command, and the screen starts again, cleared.
TEST(FreeRunKeys, TheKeyThatEndsThePauseActsThroughItsExtendedCode) {
  const RgbImage card = signalgen::TestPicture(320, 256);
  const std::vector<double> wav = Recording(SstvMode::kMartinM1, card);
  for (const std::string key : {"PgUp", "F1"}) {
    SCOPED_TRACE(key);
    TempStationFolder folder;
    Reception r;
    r.start_mode = 27;
    r.rx_offset = -1;
    r.seconds = 41;
    r.script = "at 37.5 snap " + (folder / "before.png").string() + "\nat 38 key Space\nat 40 key " + key +
               "\nat 40.5 snap " + (folder / "after.png").string() + "\n";
    const rxsstv::RunOutput out = Receive(folder, wav, 11025, r);
    ASSERT_TRUE(fs::exists(folder / "after.png")) << out.output;
    const RgbImage before = testsupport::ReadPng(folder / "before.png");
    const RgbImage after = testsupport::ReadPng(folder / "after.png");
    // The red bar of the card (columns 200..239) in the first rows of the picture.
    EXPECT_GT(CountColour(before, 210, 20, 234, 60, 255, 0, 0), 900);
    // The same bar at twice its size, over the right half of the screen.
    const long zoomed = CountColour(after, 420, 40, 469, 120, 255, 0, 0);
    const long picture = CountColour(after, 210, 20, 234, 60, 255, 0, 0);
    const long panel = CountColour(after, 400, 1, 520, 22, 0xBD, 0xBD, 0);
    if (key == "PgUp") {
      EXPECT_GT(zoomed, 50 * 80 * 9 / 10);
    } else {
      EXPECT_EQ(zoomed, 0);
      EXPECT_EQ(picture, 0);
      EXPECT_GT(panel, 100);
    }
  }
}

}  // namespace

namespace {

// With autostart the station detects the mode of a signal at 10 dB signal-to-noise ratio over
// the whole band (noise in the lead silence too), changes to it and receives: the panel names
// the mode as when the station starts in it, and the first rows of the picture come.
TEST(FreeRunAutostart, DetectsTheModeInNoise) {
  struct Case {
    const ModeCase& mode;
    int start_mode;
  };
  for (const Case c : {Case{kModes[0], 28}, Case{kModes[1], 27}, Case{kModes[2], 27}, Case{kModes[3], 27}}) {
    const ModeCase& m = c.mode;
    SCOPED_TRACE(m.name);
    constexpr int kLines = 16;
    signalgen::Signal signal(11025, 0.5, MatchingPpm(m, 0));
    signalgen::SstvOptions options;
    options.vis = false;
    options.lines = kLines;
    signalgen::AppendSstv(signal, m.mode, signalgen::TestPicture(320, 256), options);
    signalgen::RecordOptions record;
    record.lead_silence = 3.0;
    record.snr_db = 10.0;
    Reception r;
    r.start_mode = c.start_mode;
    r.autostart = true;
    r.seconds = 3.0 + kLines * signalgen::Timing(m.mode).line_ms / 1000.0;
    TempStationFolder folder;
    const rxsstv::RunOutput out = Receive(folder, signalgen::Record(signal, record), 11025, r);
    ASSERT_FALSE(out.screen.rgb.empty()) << out.output;
    EXPECT_EQ(Caption(out.screen), Caption(QuietStart(m.station_mode)));
    // The card's first rows: the colour bars, lit in most of the picture's columns.
    EXPECT_GT(LitIn(out.screen, 0, 3), 3 * 320);
  }
}

// Deep in noise (-5 dB over the whole band, in the lead and after the picture too) autostart
// detects M1 from the S1 screen and receives the picture in place: each colour bar of the card,
// averaged over its middle columns in rows of the bar band, comes out nearest its own colour (a
// picture begun on a stray pulse lies a part of a line off). The minute of noise after the
// picture starts no other: nothing moves to the lower half.
TEST(FreeRunAutostart, LocksDeepInNoiseAndTheNoiseAfterStartsNothing) {
  const ModeCase& m = kModes[0];
  const RgbImage card = signalgen::TestPicture(320, 256);
  constexpr int kOffset = -1;
  constexpr double kLead = 4, kTrail = 70;
  const std::uint8_t* bars[8];
  for (int k = 0; k < 8; ++k) bars[k] = card.at(40 * k + 20, 0);
  for (const std::uint64_t seed : {1, 2, 8}) {
    SCOPED_TRACE(seed);
    // A quarter of full scale, so that the noise seldom clips.
    signalgen::Signal signal(11025, 0.25, MatchingPpm(m, kOffset));
    signalgen::SstvOptions options;
    options.vis = false;
    signalgen::AppendSstv(signal, m.mode, card, options);
    signalgen::RecordOptions record;
    record.lead_silence = kLead;
    record.trail_silence = kTrail;
    record.snr_db = -5.0;
    record.seed = seed;
    Reception r;
    r.start_mode = 28;
    r.autostart = true;
    r.rx_offset = kOffset;
    r.seconds = kLead + signal.time() + kTrail;
    TempStationFolder folder;
    const rxsstv::RunOutput out = Receive(folder, signalgen::Record(signal, record), 11025, r);
    ASSERT_FALSE(out.screen.rgb.empty()) << out.output;
    EXPECT_EQ(Caption(out.screen), Caption(QuietStart(m.station_mode)));
    // The picture shows the card from about its 20th row: rows 5..30 lie in the bar band.
    for (int k = 0; k < 8; ++k) {
      double mean[3] = {0, 0, 0};
      int n = 0;
      for (int y = 5; y <= 30; ++y) {
        for (int x = 40 * k + 10; x < 40 * k + 30; ++x, ++n) {
          for (int c = 0; c < 3; ++c) mean[c] += out.screen.at(x, y)[c];
        }
      }
      int nearest = 0;
      double least = 1e30;
      for (int b = 0; b < 8; ++b) {
        double d = 0;
        for (int c = 0; c < 3; ++c) d += (mean[c] / n - bars[b][c]) * (mean[c] / n - bars[b][c]);
        if (d < least) {
          least = d;
          nearest = b;
        }
      }
      EXPECT_EQ(nearest, k) << "bar " << k;
    }
    EXPECT_EQ(LitIn(out.screen, 240, 479), 0) << "a picture moved down";
  }
}

// Ten minutes of white or pink noise start nothing: the detection stays active, the mode stays
// and nothing is drawn. (The detection's square beside "ON" may show a round without a match.)
TEST(FreeRunAutostart, TenMinutesOfNoiseStartNothing) {
  const std::size_t samples = 600 * 11025;
  for (const bool pink : {false, true}) {
    SCOPED_TRACE(pink ? "pink" : "white");
    const std::vector<double> noise = pink ? signalgen::PinkNoise(samples, 0.1, 11) : signalgen::Noise(samples, 0.1, 5);
    Reception r;
    r.start_mode = 27;
    r.autostart = true;
    r.seconds = 600;
    TempStationFolder folder;
    const rxsstv::RunOutput out = Receive(folder, noise, 11025, r);
    ASSERT_FALSE(out.screen.rgb.empty()) << out.output;
    const RgbImage quiet = QuietStart(27, true);
    long differ = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const bool square = x >= 610 && x <= 616 && y >= 145 && y <= 151;
        differ += !square && !std::equal(out.screen.at(x, y), out.screen.at(x, y) + 3, quiet.at(x, y));
      }
    }
    EXPECT_EQ(differ, 0) << "pixels that differ from the screen that waits in silence";
  }
}

}  // namespace
