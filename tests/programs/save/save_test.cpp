// The station saving what it received, headless in simulated time: a FAX picture saved with Alt-I
// through the name dialog, an M1 picture saved by autosave as the next snapshot and named in
// the last-saved record, which the next start shows again, and loaded again as it was saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/signalgen/signalgen.h"
#include "tests/station/pictures/pictures_support.h"
#include "tests/support/png_image.h"
#include "tests/support/receive_run.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RgbImage;
using testsupport::TempStationFolder;

constexpr int kTimeLimit = 250;

testsupport::SetupFile StationSetup(std::uint8_t start_mode, const testsupport::StationEdition& edition) {
  testsupport::SetupFile setup = testsupport::ReceiverSetup(start_mode, edition);
  setup.data.FaxBwPictureFolder = "FAXPIC\\";
  setup.data.SstvColorPictureFolder = "SSTVPIC\\";
  return setup;
}

testsupport::RunResult RunStation(const TempStationFolder& folder, const std::string& script, double seconds,
                                  std::vector<std::string> options, const testsupport::StationEdition& edition) {
  options.push_back("--free-space=50000000");
  return testsupport::RunReceiver(folder, script, seconds, options, edition);
}

// The test card in M1 without VIS, after 4 s of silence and with 20 s after it, as "in.wav".
void WriteM1Recording(const TempStationFolder& folder) {
  signalgen::Signal signal(11025, 0.5, 0);
  signalgen::SstvOptions sstv;
  sstv.vis = false;
  signalgen::AppendSstv(signal, signalgen::SstvMode::kMartinM1, signalgen::TestPicture(320, 256), sstv);
  signalgen::RecordOptions record;
  record.lead_silence = 4;
  record.trail_silence = 20;
  signalgen::WriteWav(folder / "in.wav", signalgen::Record(signal, record), signal.rate());
}

// A folder for an M1 autostart run of the edition: its driver, a setup with receive autostart,
// the picture folder SSTVPIC and the recording; gives the audio options of the run.
std::vector<std::string> AutostartM1Folder(const TempStationFolder& folder, const testsupport::StationEdition& e) {
  folder.Install(e.driver_file);
  testsupport::SetupFile setup = StationSetup(27, e);
  setup.data.RxAutostart = 1;
  setup.WriteTo(folder, e.setup_file);
  fs::create_directory(folder / "SSTVPIC");
  WriteM1Recording(folder);
  return {"--audio-in=wav:" + (folder / "in.wav").string(), "--if-low-hz=1500", "--if-high-hz=2300"};
}

class SaveReceived : public testing::TestWithParam<testsupport::StationEdition> {};

// The bytes before the rows: the header, and the palette block of an 8-bit file.
std::uint32_t OffBits(const testsupport::StationEdition& e) { return e.saved_bits == 8 ? 1078u : 54u; }

int FiveBits(int v8) { return (v8 * 31 + 127) / 255; }

// The same colour in the file as on the screen: in 5-bit components (VELDO30), or in the 6-bit
// values of the colour registers (VELDO14, whose palette block holds them times 4).
bool SamePixel(const pictures::Image& bmp, int x, int y, const RgbImage& screen, int sx, int sy, bool palette) {
  const std::uint8_t* p = screen.at(sx, sy);
  if (palette)
    return bmp.Red(x, y) == (p[0] >> 2) * 4 && bmp.Green(x, y) == (p[1] >> 2) * 4 && bmp.Blue(x, y) == (p[2] >> 2) * 4;
  return FiveBits(bmp.Red(x, y)) == FiveBits(p[0]) && FiveBits(bmp.Green(x, y)) == FiveBits(p[1]) &&
         FiveBits(bmp.Blue(x, y)) == FiveBits(p[2]);
}

TEST_P(SaveReceived, FaxPictureSavedWithAltIUnderTheTypedCallHoldsTheScreensPixels) {
  const testsupport::StationEdition& e = GetParam();
  TempStationFolder folder;
  folder.Install(e.driver_file);
  testsupport::SetupFile setup = StationSetup(4, e);
  for (int row = 1; row <= 6; ++row) setup.data.ModeTimingTable[row][5] = -2;
  setup.WriteTo(folder, e.setup_file);
  fs::create_directory(folder / "FAXPIC");
  folder.WriteFile("FAXPIC/K1ABC00.BMP", "older picture");

  signalgen::FaxOptions fax;
  fax.lines_per_minute = 120;
  fax.pixels_per_line = 640;
  fax.start_seconds = 5;
  fax.phasing_lines = 10;
  fax.stop_seconds = 2;
  signalgen::Signal signal;
  signalgen::AppendFax(signal, signalgen::TestPicture(640, 60), fax);
  signalgen::WriteWav(folder / "in.wav", signalgen::Record(signal), signal.rate());

  // The picture lies on rows 17..77 at 42 s; the call is typed into the dialog.
  // VELDO14 starts at interlace 5: back to 1 first; its Alt-I pauses after the save.
  const std::string script = testsupport::InterlaceKeys(e, 1, 2.0) + "at 42 snap " + (folder / "before.png").string() +
                             "\nkey Alt-I\ntype \"k1abc\\r\"\nwait 2 key x\nwait 1 key Esc\n";
  const auto result = RunStation(folder, script, 80, {"--audio-in=wav:" + (folder / "in.wav").string()}, e);
  ASSERT_EQ(result.exit_code, 0) << result.output;

  EXPECT_EQ(folder.ReadFile("FAXPIC/K1ABC00.BMP"), "older picture");
  ASSERT_TRUE(fs::exists(folder / "FAXPIC/K1ABC01.BMP"))
      << "in FAXPIC: " << pictures::FolderNames(folder / "FAXPIC").size();
  EXPECT_FALSE(fs::exists(folder / "FAXPIC/IMAGE.IMG"));
  const std::string file = folder.ReadFile("FAXPIC/K1ABC01.BMP");
  const std::uint32_t height = pictures::U32(file, 22);
  EXPECT_EQ(pictures::U32(file, 18), 640u);
  EXPECT_GT(height, 70u);
  EXPECT_LT(height, 90u);
  EXPECT_EQ(pictures::U16(file, 28), e.saved_bits);
  EXPECT_EQ(pictures::U32(file, 10), OffBits(e));
  EXPECT_EQ(file.size(), OffBits(e) + (height + 1) * 640u * e.saved_bits / 8);

  const RgbImage screen = testsupport::ReadPng(folder / "before.png");
  const pictures::Image bmp = pictures::ReadWithImageMagick(folder / "FAXPIC/K1ABC01.BMP");
  ASSERT_EQ(bmp.width, 640);
  ASSERT_EQ(bmp.height, static_cast<int>(height));
  // The reader shows screen rows 1..height; the row under way may have grown by a pixel.
  long same = 0, total = 0, bright = 0;
  for (int y = 0; y + 1 < bmp.height; ++y) {
    for (int x = 0; x < 640; ++x) {
      ++total;
      if (SamePixel(bmp, x, y, screen, x, y + 1, e.saved_bits == 8)) ++same;
      if (bmp.Red(x, y) > 128) ++bright;
    }
  }
  EXPECT_GE(same, total - 2);
  EXPECT_GT(bright, total / 10) << "the picture, not a black screen";
}

TEST_P(SaveReceived, AutosavedM1PictureIsTheNextSnapshotAndTheRecordShowsItAfterARestart) {
  const testsupport::StationEdition& e = GetParam();
  TempStationFolder folder;
  folder.Install(e.driver_file);
  testsupport::SetupFile setup = StationSetup(27, e);
  setup.data.RxAutostart = 1;
  setup.data.SaveBeforeTransmit = 1;
  setup.WriteTo(folder, e.setup_file);
  fs::create_directory(folder / "SSTVPIC");
  folder.WriteFile("SSTVPIC/-SNAP-00.BMP", "first");
  folder.WriteFile("SSTVPIC/-SNAP-01.BMP", "second");

  WriteM1Recording(folder);

  // Autosave is switched on while the entry detection waits; the picture ends about two minutes in.
  const std::vector<std::string> audio = {"--audio-in=wav:" + (folder / "in.wav").string(), "--if-low-hz=1500",
                                          "--if-high-hz=2300", "--snap-at-exit=" + (folder / "run1.png").string()};
  const auto first = RunStation(folder, "at 3 key Alt-S\n", 150, audio, e);
  ASSERT_EQ(first.exit_code, kTimeLimit) << first.output;
  ASSERT_TRUE(fs::exists(folder / "SSTVPIC/-SNAP-02.BMP")) << first.output;
  EXPECT_EQ(folder.ReadFile("SSTVPIC/-SNAP-00.BMP"), "first");
  EXPECT_EQ(folder.ReadFile("SSTVPIC/-SNAP-01.BMP"), "second");
  EXPECT_FALSE(fs::exists(folder / "SSTVPIC/IMAGE.IMG"));
  const std::string snapshot = folder.ReadFile("SSTVPIC/-SNAP-02.BMP");
  EXPECT_EQ(snapshot.size(), OffBits(e) + 241u * 320u * e.saved_bits / 8);
  if (e.saved_bits == 8) {
    // 320 x 240 in one byte a pixel, and the colour cube as the palette block (entry 251, the
    // cube's white, is 55, 60, 55 of 63: blue, green, red times 4).
    EXPECT_EQ(pictures::U32(snapshot, 34), 76800u);
    EXPECT_EQ(pictures::U32(snapshot, 2), 77878u);
    EXPECT_EQ(snapshot.substr(54 + 4 * 251, 4), std::string("\xDC\xF0\xDC\x00", 4));
  }
  EXPECT_EQ(folder.ReadFile("VELDO.LSF"), "-SNAP-02\r\nSSTVPIC\\-SNAP-02.BMP\r\n");

  // A restart shows the saved name again and, leaving with Esc, keeps the record as it was.
  const auto restart = [&](const TempStationFolder& f, const std::string& snap) {
    return RunStation(f, "at 3 snap " + (f / snap).string() + "\nkey Esc\n", 10, {}, e);
  };
  ASSERT_EQ(restart(folder, "run2.png").exit_code, 0);
  EXPECT_EQ(folder.ReadFile("VELDO.LSF"), "-SNAP-02\r\nSSTVPIC\\-SNAP-02.BMP\r\n");
  TempStationFolder fresh;
  fresh.Install(e.driver_file);
  setup.WriteTo(fresh, e.setup_file);
  ASSERT_EQ(restart(fresh, "fresh.png").exit_code, 0);

  // "Last saved file: -SNAP-02" at (400, 100): the name's columns hold text after the restart,
  // drawn as at the end of the first run, and nothing without a record.
  const RgbImage run1 = testsupport::ReadPng(folder / "run1.png");
  const RgbImage run2 = testsupport::ReadPng(folder / "run2.png");
  const RgbImage none = testsupport::ReadPng(fresh / "fresh.png");
  int lit1 = 0, lit2 = 0, lit_none = 0, differ = 0;
  for (int y = 100; y < 108; ++y) {
    for (int x = 400 + 17 * 8; x < 400 + 25 * 8; ++x) {
      const bool a = run1.at(x, y)[1] > 64, b = run2.at(x, y)[1] > 64, c = none.at(x, y)[1] > 64;
      lit1 += a;
      lit2 += b;
      lit_none += c;
      differ += a != b;
    }
  }
  EXPECT_GT(lit2, 20);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(lit_none, 0);
  EXPECT_EQ(lit1, lit2);
}

// A picture saved by autosave and loaded again with "L" shows on the screen as it was saved.
TEST_P(SaveReceived, AnAutosavedPictureLoadsBackAsItWasSaved) {
  const testsupport::StationEdition& e = GetParam();
  TempStationFolder folder;
  const std::vector<std::string> audio = AutostartM1Folder(folder, e);
  const auto received = RunStation(folder, "at 3 key Alt-S\n", 150, audio, e);
  ASSERT_EQ(received.exit_code, kTimeLimit) << received.output;
  ASSERT_TRUE(fs::exists(folder / "SSTVPIC/-SNAP-00.BMP")) << received.output;

  // The chooser of "L" opens on the mode's picture folder, where the picture is the only entry.
  const auto loaded = RunStation(folder,
                                 "at 3 key L\nwait 2 key Enter\nwait 5 snap " + (folder / "loaded.png").string() +
                                     "\nwait 1 key Esc\nwait 1 key Esc\n",
                                 30, {}, e);
  ASSERT_TRUE(fs::exists(folder / "loaded.png")) << loaded.output;
  const pictures::Image bmp = pictures::ReadWithImageMagick(folder / "SSTVPIC/-SNAP-00.BMP");
  const RgbImage screen = testsupport::ReadPng(folder / "loaded.png");
  // The file holds screen rows 0..240 bottom up under a header of 240 rows, so ImageMagick's row
  // y is screen row y + 1; the loader puts every stored row back where it was.
  int differ = 0, lit = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      differ += !SamePixel(bmp, x, y, screen, x, y + 1, e.saved_bits == 8);
      lit += screen.at(x, y)[1] > 64;
    }
  }
  EXPECT_GT(lit, 10000) << "a picture is shown";
  EXPECT_EQ(differ, 0);
}

// PageUp saves a picture in progress; pressed during the countdown after an autosaved picture
// (which keeps the finished picture on the screen), it does not save that picture again.
TEST_P(SaveReceived, PageUpAfterAnAutosavedPictureDoesNotSaveItTwice) {
  const testsupport::StationEdition& e = GetParam();
  TempStationFolder folder;
  const std::vector<std::string> audio = AutostartM1Folder(folder, e);
  // The picture is saved about 115 s in; its countdown runs a few seconds more.
  const auto run = RunStation(folder, "at 3 key Alt-S\nat 116.5 key PgUp\n", 130, audio, e);
  ASSERT_EQ(run.exit_code, kTimeLimit) << run.output;
  EXPECT_EQ(pictures::FolderNames(folder / "SSTVPIC"), std::vector<std::string>{"-SNAP-00.BMP"});
}

// A picture file cut inside its header and palette block (a 320 x 240 8-bit picture of 600
// bytes, bfOffBits 1078), chosen with "L": the loading screen refuses it with its message and
// the station goes on to Esc, instead of ending with a read error.
TEST_P(SaveReceived, APictureCutInsideItsHeaderBlockIsRefusedAndTheStationGoesOn) {
  const testsupport::StationEdition& e = GetParam();
  TempStationFolder folder;
  folder.Install(e.driver_file);
  StationSetup(27, e).WriteTo(folder, e.setup_file);
  fs::create_directory(folder / "SSTVPIC");
  std::string cut = "BM";
  for (std::uint32_t v : {1078u + 320u * 241u, 0u, 1078u, 40u, 320u, 240u}) {
    for (int k = 0; k < 4; ++k) cut.push_back(static_cast<char>(v >> (8 * k)));
  }
  cut += std::string("\x01\x00\x08\x00", 4);
  cut.resize(600, '\x40');
  folder.WriteFile("SSTVPIC/CUT.BMP", cut);
  const auto run = RunStation(folder, "at 3 key L\nwait 2 key Enter\nwait 3 key x\nwait 2 key Esc\n", 30, {}, e);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("Runtime error"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Editions, SaveReceived, testing::ValuesIn(testsupport::kBothEditions),
                         testsupport::EditionName);

}  // namespace
