// VELDO14.EXE run as a whole, headless in simulated time: set up by KIRPO14 from a key script,
// its title, its mode menu, a receive screen on the palette driver, and the colour cube of the
// AVT screen entered from the grey ramp of the FAX screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/setupfile/setupdata.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/grey_bmp.h"
#include "tests/support/png_image.h"
#include "tests/support/receive_run.h"
#include "tests/support/screen_rows.h"
#include "tests/support/station_folder.h"

namespace {

using testsupport::RgbImage;
using testsupport::TempStationFolder;

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows = testsupport::ScreenRows(screen);
  rows.resize(25);
  return rows;
}

std::string Path(const TempStationFolder& folder, const std::string& name) { return (folder / name).string(); }

testsupport::RunResult RunProgram(const TempStationFolder& folder, const std::string& program,
                                  const std::string& script, std::vector<std::string> options = {}) {
  folder.WriteFile("keys.txt", script);
  options.push_back("--script=" + Path(folder, "keys.txt"));
  options.push_back("--max-seconds=60");
  return testsupport::RunDeliverable(folder, program, options);
}

// KIRPO14 installs the palette driver and writes VELDO14.CFG; VELDO14 starts with its
// 256-colour title, reads that file and opens the FAX screen of the start mode on the palette
// driver, with the grey ramp in the colour registers.
TEST(Veldo14Program, StartsFromTheSetupKirpo14Wrote) {
  TempStationFolder folder;
  folder.Install("PAL256.B0");
  const testsupport::RunResult setup = RunProgram(folder, "KIRPO14.EXE", "key 7\ntype \"0\\r\"\nkey esc\nkey enter\n");
  ASSERT_EQ(setup.exit_code, 0) << setup.output;
  const std::string bytes = folder.ReadFile(station::kSetupFileName14);
  ASSERT_EQ(bytes.size(), station::kSetupFileSize);
  station::SetupImage image{};
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(bytes[i]);
  ASSERT_EQ(station::DecodeSetupData(image).DriverName, "PAL256");

  const testsupport::RunResult run =
      RunProgram(folder, "VELDO14.EXE",
                 "at 1.0 text " + Path(folder, "title.txt") + "\nat 4 snap " + Path(folder, "fax.png") + "\nkey Esc\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::vector<std::string> rows = Rows(folder.ReadFile("title.txt"));
  EXPECT_EQ(rows[15], std::string(29, ' ') + "2 5 6    c o l o u r");
  ASSERT_NE(rows[21].find('F'), std::string::npos);
  EXPECT_EQ(rows[21].substr(rows[21].find('F'), 27), "FAX PROGRAM VERSION 1.41   ");

  // The status lines in the marker index 128 of the grey ramp (a new setup's start mode 0 has no
  // caption).
  const RgbImage fax = testsupport::ReadPng(folder / "fax.png");
  ASSERT_EQ(fax.width, 640);
  auto count_grey = [&](int y0, int y1, int level) {
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
      for (int x = 0; x < 640; ++x) {
        const std::uint8_t* p = fax.at(x, y);
        n += p[0] == p[1] && p[1] == p[2] && p[0] == level;
      }
    }
    return n;
  };
  const int six = 128 / 4;  // 6-bit grey of the ramp entry
  EXPECT_GT(count_grey(460, 479, (six << 2) | (six >> 4)), 500);
}

// The mode menu of this edition fills the unused FAX entries 7 and 8 (and 23, 24) with dots.
TEST(Veldo14Program, TheModeMenuShowsDotsForTheUnusedModes) {
  TempStationFolder folder;
  testsupport::SetupFile setup = testsupport::ReceiverSetup(4, testsupport::kVeldo14);
  setup.WriteTo(folder, testsupport::kVeldo14.setup_file);
  folder.Install("PAL256.BGI");
  const testsupport::RunResult run = RunProgram(
      folder, "VELDO14.EXE", "at 2 key m\nat 3 text " + Path(folder, "menu.txt") + "\ntype \"\\r\"\nkey Esc\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::vector<std::string> rows = Rows(folder.ReadFile("menu.txt"));
  const std::string dots(22, '.');
  int dotted = 0;
  for (const std::string& row : rows) {
    for (std::size_t at = row.find(dots); at != std::string::npos; at = row.find(dots, at + 1)) {
      ++dotted;
      const std::string number = row.substr(at - 5, 3);
      EXPECT_TRUE(number == "  7" || number == "  8" || number == " 23" || number == " 24") << row;
    }
  }
  EXPECT_EQ(dotted, 4);
}

// The AVT screen entered from the black-and-white FAX screen (grey ramp loaded) loads the colour
// cube itself: the bars of an AVT 94 picture show in colour.
TEST(Veldo14Program, AvtAfterTheBlackAndWhiteFaxScreenIsInColour) {
  testsupport::ReceiveStation station(4, testsupport::kVeldo14);
  signalgen::Signal s(11025);
  s.Tone(1500, 4.0);
  signalgen::SstvOptions o;
  o.vis = false;
  o.lines = 12;
  o.avt_pulses = 3;
  const auto& t = signalgen::Timing(signalgen::SstvMode::kAvt94);
  signalgen::Picture bars(t.width, t.lines);
  constexpr int kBars = 4;
  const std::uint8_t kRgb[kBars][3] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 200}};
  for (int y = 0; y < t.lines; ++y) {
    for (int x = 0; x < t.width; ++x) std::copy_n(kRgb[x * kBars / t.width], 3, bars.at(x, y));
  }
  signalgen::AppendSstv(s, signalgen::SstvMode::kAvt94, bars, o);
  station.Record(s);
  const std::string script = "at 2.5 snap " + station.Snap("fax.png") + "\nat 3 key Alt-F5\nat " +
                             std::to_string(s.time() - 0.1) + " snap " + station.Snap("avt.png") + "\nkey Esc\n";
  ASSERT_EQ(station.Run(script, s.time() + 3), 0) << station.result.output;
  const RgbImage fax = station.Read("fax.png");
  const RgbImage avt = station.Read("avt.png");
  // The FAX screen's status caption is grey, the AVT picture's bars red, green, blue and light.
  constexpr int kWidth = 270;
  for (int row : {3, 8}) {
    SCOPED_TRACE(row);
    for (int k = 0; k < kBars; ++k) {
      const std::uint8_t* p = avt.at(k * kWidth / kBars + kWidth / (2 * kBars), row);
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(p[c] > 100, kRgb[k][c] != 0) << "bar " << k << " component " << c << ": " << int(p[c]);
      }
    }
  }
  // The caption "FAX 120 LPM ..." at (1, 450) in index 196, grey 49 of the ramp (a colour in the
  // cube): its letters are counted in that grey.
  const int caption_grey = (49 << 2) | (49 >> 4);
  int caption = 0;
  for (int y = 450; y < 458; ++y) {
    for (int x = 0; x < 200; ++x) {
      const std::uint8_t* p = fax.at(x, y);
      caption += p[0] == caption_grey && p[1] == caption_grey && p[2] == caption_grey;
    }
  }
  EXPECT_GT(caption, 50);
}

// After the BMP viewer (Alt-V) showed a grey 8-bit picture, the AVT screen is in the colour cube
// again: a picture saved with Alt-I carries the cube's blue, green and red in entries 5, 36 and
// 210, not the viewed picture's greys.
TEST(Veldo14Program, AvtAfterTheViewerIsInTheColourCube) {
  testsupport::ReceiveStation station(33, testsupport::kVeldo14);
  station.folder.WriteFile("GREY.BMP", testsupport::GreyRampBmp());
  signalgen::Signal s(11025);
  s.Tone(1500, 20.0);
  station.Record(s);
  const std::string script =
      "at 2 key Alt-V\nwait 1 key Enter\ntype \"\\r\\r\\r\\r\\r\"\nwait 2 key q\n"
      "wait 2 key Alt-I\nwait 1 type \"avt\\r\"\nwait 3 key Esc\n";
  ASSERT_EQ(station.Run(script, 30), 0) << station.result.output;
  const std::string bmp = station.folder.ReadFile("AVT00.BMP");
  ASSERT_GT(bmp.size(), 1078u);
  const auto entry = [&](int i) {
    const std::size_t at = 54 + 4 * static_cast<std::size_t>(i);  // blue, green, red, 0
    return std::vector<int>{static_cast<std::uint8_t>(bmp[at + 2]), static_cast<std::uint8_t>(bmp[at + 1]),
                            static_cast<std::uint8_t>(bmp[at])};
  };
  EXPECT_EQ(entry(5), (std::vector<int>{0, 0, 220}));
  EXPECT_EQ(entry(36), (std::vector<int>{0, 240, 0}));
  EXPECT_EQ(entry(210), (std::vector<int>{220, 0, 0}));
}

// Alt-I on the black-and-white FAX screen saves and then pauses: the picture stops growing while
// "Pause = ON" blinks, and goes on after a key.
TEST(Veldo14Program, AltIOnTheFaxScreenIsFollowedByThePause) {
  testsupport::ReceiveStation station(4, testsupport::kVeldo14);
  std::filesystem::create_directory(station.folder / "FAXPIC");
  station.setup.data.FaxBwPictureFolder = "FAXPIC\\";
  signalgen::Signal signal;
  signal.Tone(2300, 30);  // white lines of 0.5 s from about 1.6 s
  station.Record(signal);
  const std::string script = "at 6 key Alt-I\ntype \"k1abc\\r\"\nat 9 snap " + station.Snap("a.png") +
                             "\nat 9.5 snap " + station.Snap("b.png") + "\nat 10 key x\nat 16 snap " +
                             station.Snap("c.png") + "\nkey Esc\n";
  ASSERT_EQ(station.Run(script, 40), 0) << station.result.output;
  const RgbImage a = station.Read("a.png"), b = station.Read("b.png"), c = station.Read("c.png");
  auto white_rows = [](const RgbImage& img) {
    int n = 0;
    for (int y = 0; y < 440; ++y) n += img.at(320, y)[0] > 200;
    return n;
  };
  auto region = [](const RgbImage& img) {
    std::vector<std::uint8_t> v;
    for (int y = 470; y < 478; ++y) v.insert(v.end(), img.at(300, y), img.at(380, y));
    return v;
  };
  EXPECT_GT(white_rows(a), 0);
  EXPECT_EQ(white_rows(b), white_rows(a)) << "paused";
  EXPECT_NE(region(b), region(a)) << "Pause = ON blinks";
  EXPECT_GT(white_rows(c), white_rows(b) + 3) << "going on after the key";
}

}  // namespace
