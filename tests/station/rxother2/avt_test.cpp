// The AVT screen of modes 33 and 34: the wait for the picture start after the sync pulses, "G",
// the pictures as sent, the full-screen layout of mode 34, the timer-offset keys, "C", "N" and
// the rows past the last one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/graph.h"
#include "pc/video.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/receive/avt.h"
#include "tests/station/rxother2/rx2_support.h"

namespace {

using rx2::Hue;
using signalgen::SstvMode;

// 16 ticks of the AVT divisor 34963.
constexpr double kLine = 16 * 34963 / 1193181.0;
constexpr std::uint16_t kSamplesPerLine = 800;  // 50 slots of divisor 1410 a tick

// The mode's line rate, as the global key handler programs it when the mode is chosen.
void ModeRate() { station::SetTimerDivisor(station::PitDivisor); }

struct AvtCase {
  const char* name;
  std::uint16_t mode;
  SstvMode signal;
  int width;  // picture columns
};
const AvtCase kAvtCases[] = {
    {"AVT 94", 33, SstvMode::kAvt94, 270},
    {"AVT 188", 34, SstvMode::kAvt188, 530},
};

std::uint32_t Pixel(const pc::Frame& f, int x, int y) { return f.rgb[static_cast<std::size_t>(y) * f.width + x]; }

// Pulses of 30 ms with `gap` seconds of 1500 Hz between them: the picture starts on the third
// line tick after the end of the last one, every earlier pulse starting the count again.
TEST(AvtReceive, ThePictureStartsOnTheThirdLineTickAfterTheLastPulse) {
  struct Case {
    const char* name;
    int pulses;
    double gap;
  } cases[] = {
      {"one pulse", 1, 0},
      {"three pulses 30 ms apart", 3, 0.030},
      {"pulses 1.5 lines apart", 3, 1.5 * kLine},
      {"pulses 2.5 lines apart", 3, 2.5 * kLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempStationFolder folder;
    signalgen::Signal s(11025);
    s.Tone(1500, 1.0);
    for (int i = 0; i < c.pulses; ++i) {
      if (i > 0) s.Tone(1500, c.gap);
      s.Tone(1200, 0.030);
    }
    const double end = s.time();
    s.Tone(1500, 6 * kLine);
    const auto wav = rx2::WriteRecording(folder, s);
    rx2::Probe probe;
    probe.At(end + 2.5 * kLine);
    probe.At(end + 3.5 * kLine);
    probe.At(end + 4.5 * kLine, {"Esc"});
    rx2::RunScreen(folder, 33, station::ReceiveAvt, wav, probe, ModeRate);
    ASSERT_EQ(probe.seen.size(), 3u);
    EXPECT_EQ(probe.seen[0].picture_x, 0) << "still waiting";
    EXPECT_NEAR(probe.seen[1].picture_x, kSamplesPerLine / 2, 30) << "half a line sampled";
    EXPECT_EQ(probe.seen[1].avt_row, 0);
    EXPECT_EQ(probe.seen[2].avt_row, 1);
  }
}

// Without pulses the screen waits; "G" starts the sampling at once, on the line clock as it
// runs.
TEST(AvtReceive, GStartsTheSamplingAtOnce) {
  testsupport::TempStationFolder folder;
  const auto wav = rx2::WriteTone(folder, 1500, 3.0);
  rx2::Probe probe;
  probe.At(2.0, {"g"});
  probe.At(2.1);
  probe.At(2.2, {"Esc"});
  rx2::RunScreen(folder, 33, station::ReceiveAvt, wav, probe, ModeRate);
  ASSERT_EQ(probe.seen.size(), 3u);
  EXPECT_EQ(probe.seen[0].picture_x, 0);
  EXPECT_GT(probe.seen[1].picture_x, 100);
  EXPECT_LT(probe.seen[1].picture_x, 250);
  EXPECT_GT(probe.seen[2].picture_x, probe.seen[1].picture_x);
}

// A picture after the generator's start pulses comes out with its bars in order, one row per
// line, in the mode's picture width.
TEST(AvtReceive, ThePictureComesOutAsSent) {
  constexpr int kLines = 16;
  for (const AvtCase& c : kAvtCases) {
    SCOPED_TRACE(c.name);
    testsupport::TempStationFolder folder;
    const signalgen::Signal s = rx2::BarSignal(c.signal, kLines, 3);
    const auto wav = rx2::WriteRecording(folder, s);
    rx2::Probe probe;
    probe.At(s.time() - 0.05, {"Esc"});
    rx2::RunScreen(folder, c.mode, station::ReceiveAvt, wav, probe, ModeRate);
    ASSERT_EQ(probe.seen.size(), 1u);
    const rx2::State& end = probe.seen[0];
    EXPECT_NEAR(end.avt_row, kLines, 1);
    for (int row : {3, kLines - 3}) {
      SCOPED_TRACE(row);
      // the colour fringes at the bar edges grow with the picture's width
      EXPECT_EQ(rx2::HueRuns(end.frame, row, 0, c.width, c.width / 20), rx2::kBarOrder);
    }
    // the column after the picture's last one is not drawn
    for (int row : {3, kLines - 3}) EXPECT_EQ(Pixel(end.frame, c.width, row), 0);
  }
}

// Mode 34 waits in its full-screen layout: a grey picture area, the product word at the right,
// the keys in two columns below; mode 33 waits with its panel on the right.
TEST(AvtReceive, Mode34DrawsItsFullScreenLayout) {
  static std::uint32_t grey;
  for (const AvtCase& c : kAvtCases) {
    SCOPED_TRACE(c.name);
    testsupport::TempStationFolder folder;
    rx2::Probe probe;
    probe.At(1.0, {"Esc"});
    rx2::RunScreen(
        folder, c.mode,
        [] {
          // what the grey 0x1CE7 looks like through the driver
          pc::ClearDevice();
          pc::PutPixel(0, 0, station::PixelColor(0x1CE7));
          grey = pc::CaptureFrame().rgb[0];
          station::ReceiveAvt();
        },
        {}, probe, ModeRate);
    ASSERT_EQ(probe.seen.size(), 1u);
    const pc::Frame& f = probe.seen[0].frame;
    int grey_pixels = 0;
    for (int y = 0; y <= 395; ++y) {
      for (int x = 0; x <= 525; ++x) grey_pixels += Pixel(f, x, y) == grey ? 1 : 0;
    }
    int yellow = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 560; x < 640; ++x)
        yellow += rx2::HueOf(f.rgb[static_cast<std::size_t>(y) * 640 + x]) == Hue::kYellow;
    }
    const bool left_keys = rx2::FirstColumnOf(f, 413, 0, 300, Hue::kGreen, 1) != -1;
    const bool right_keys = rx2::FirstColumnOf(f, 413, 400, 640, Hue::kGreen, 1) != -1;
    const bool panel = rx2::FirstColumnOf(f, 58, 400, 640, Hue::kGreen, 1) != -1;
    if (c.mode == 34) {
      EXPECT_EQ(grey_pixels, 526 * 396);
      EXPECT_GT(yellow, 0);
      EXPECT_TRUE(left_keys);
      EXPECT_TRUE(right_keys);
      EXPECT_FALSE(panel);
    } else {
      EXPECT_EQ(grey_pixels, 0);
      EXPECT_FALSE(left_keys);
      EXPECT_TRUE(panel);
    }
  }
}

// Right lowers RxTimerOffset and Left raises it: timer channel 0 is reprogrammed at once and the
// panel shows the offset; "C" waits for the picture start again with the offset back at 0.
TEST(AvtReceive, TimerOffsetKeysAndClear) {
  testsupport::TempStationFolder folder;
  const auto wav = rx2::WriteTone(folder, 1500, 4.0);
  rx2::Probe probe;
  probe.At(0.5, {"g"});
  probe.At(1.0, {"Right"});
  probe.At(2.0, {"Right", "Right", "Left"});
  probe.At(3.0, {"c"});
  probe.At(3.5, {"Esc"});
  static pc::Frame expected;
  rx2::RunScreen(
      folder, 33,
      [] {
        station::ReceiveAvt();
        station::GraphicsOn(station::GraphDriver, station::GraphMode);
        station::DrawColor(736);
        pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
        pc::OutTextXY(400, 85, "RX Timer offset:    -1");
        expected = pc::CaptureFrame();
      },
      wav, probe, ModeRate);
  ASSERT_EQ(probe.seen.size(), 5u);
  EXPECT_EQ(probe.seen[1].rx_timer_offset, 0);
  EXPECT_EQ(probe.seen[1].divisor, 34963u);
  EXPECT_GT(probe.seen[1].picture_x, 0);
  const rx2::State& after_right = probe.seen[2];
  EXPECT_EQ(after_right.rx_timer_offset, -1);
  EXPECT_EQ(after_right.divisor, 34962u);
  int differing = 0;
  for (int y = 85; y < 93; ++y) {
    for (int x = 400; x < 640; ++x) differing += Pixel(after_right.frame, x, y) != Pixel(expected, x, y) ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(probe.seen[3].rx_timer_offset, -2);
  EXPECT_EQ(probe.seen[3].divisor, 34961u);
  EXPECT_EQ(probe.seen[4].rx_timer_offset, 0);
  EXPECT_EQ(probe.seen[4].picture_x, 0) << "waiting for the picture start";
}

// "N" in mode 33 moves the picture to the lower half and starts again at row 0; in mode 34 it
// only restarts the line. Alt-Y puts the row on the last one, where further lines stay.
TEST(AvtReceive, MoveDownAndTheLastRow) {
  struct Case {
    const char* name;
    std::uint16_t mode;
    const char* key;
    bool moved;
    std::uint16_t row_after;
  } cases[] = {
      {"N in mode 33", 33, "n", true, 1},
      {"N in mode 34", 34, "n", false, 8},
      {"Alt-Y in mode 33", 33, "Alt-Y", false, 240},
      {"Alt-Y in mode 34", 34, "Alt-Y", false, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempStationFolder folder;
    const SstvMode m = c.mode == 33 ? SstvMode::kAvt94 : SstvMode::kAvt188;
    const signalgen::Signal s = rx2::BarSignal(m, 10);
    const auto& t = signalgen::Timing(m);
    const double picture_start = 0.5 + 0.06 + 3 * t.line_ms / 1000;
    const auto wav = rx2::WriteRecording(folder, s);
    rx2::Probe probe;
    probe.At(picture_start + 6.2 * kLine, {c.key});
    probe.At(picture_start + 8.5 * kLine, {"Esc"});
    rx2::RunScreen(folder, c.mode, station::ReceiveAvt, wav, probe, ModeRate);
    ASSERT_EQ(probe.seen.size(), 2u);
    EXPECT_EQ(probe.seen[0].avt_row, 6);
    EXPECT_EQ(probe.seen[1].avt_row, c.row_after);
    const bool bars_below = rx2::HueRuns(probe.seen[1].frame, 240 + 3, 0, 270) == rx2::kBarOrder;
    EXPECT_EQ(bars_below, c.moved);
  }
}

// Alt-I saves the picture's width (270 or 530 columns) down to the current row into the colour
// SSTV picture folder.
TEST(AvtReceive, AltISavesThePictureWidthDownToTheCurrentRow) {
  for (const AvtCase& c : kAvtCases) {
    SCOPED_TRACE(c.name);
    testsupport::TempStationFolder folder;
    std::filesystem::create_directory(folder / "PICS");
    const auto wav = rx2::WriteTone(folder, 1500, 4.0);
    rx2::Probe probe;
    probe.At(0.2, {"g"});
    probe.At(0.3 + 5 * kLine, {"Alt-I"});
    probe.At(0.8 + 5 * kLine, {"Enter"});
    probe.At(1.5 + 5 * kLine, {"Esc"});
    rx2::RunScreen(folder, c.mode, station::ReceiveAvt, wav, probe, [] {
      ModeRate();
      station::Settings.SstvColorPictureFolder = "PICS\\";
    });
    ASSERT_EQ(probe.seen.size(), 4u);
    const std::string bmp = folder.ReadFile("PICS/00.BMP");
    ASSERT_GE(bmp.size(), 54u);
    auto u32 = [&](std::size_t at) {
      std::uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bmp[at + static_cast<std::size_t>(i)]);
      return v;
    };
    EXPECT_EQ(u32(18), static_cast<std::uint32_t>(c.width));
    // the key is read at the next line start, the dialog then waits for Enter
    EXPECT_EQ(u32(22), probe.seen[2].avt_row);
    EXPECT_EQ(probe.seen[2].avt_row, probe.seen[1].avt_row + 1);
  }
}

}  // namespace
