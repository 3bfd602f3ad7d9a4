// The FAX transmitters in-process: a picture of known grey rows or colours is sent and the
// speaker timeline and the timer programming are read back as tone runs, phasing and header
// lines, picture rows in their order and the divisors of each stage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "station/core/buffers.h"
#include "common/colors/colors.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/pictures/chooserstate.h"
#include "station/screen/rxframe.h"
#include "station/transmit/compose.h"
#include "station/transmit/faxtx.h"
#include "tests/support/station_folder.h"

namespace {

using namespace station;

struct ToneRun {
  int hz;
  double ms;
};

std::uint16_t g_mode = 1;
std::uint16_t g_interlace = 1;
bool g_label_only = false;
int g_changed_pixels = -1;  // of the label area after RenderPictureLabel

std::vector<std::uint16_t> LabelArea() {
  std::vector<std::uint16_t> words;
  for (int y = 420; y < 480; ++y) {
    for (int x = 320; x < 640; ++x) {
      pc::GetPixel(x, y);
      words.push_back(pc::LastPixelWord());
    }
  }
  return words;
}

// Row y grey 1 + y mod 31 (B/W), or every pixel red 31, green 10, blue 20 (colour).
void DrawPicture(bool colour) {
  for (int y = 0; y < 480; ++y) {
    const std::uint16_t g = static_cast<std::uint16_t>(1 + y % 31);
    const std::uint16_t w = colour ? PackRgb15(31, 10, 20) : PackRgb15(g, g, g);
    pc::SetFillStyle(pc::SolidFill, FillColor(w));
    pc::Bar(0, y, 639, y);
  }
}

void Body() {
  Settings.ScreenWidth = 640;
  Settings.ScreenHeight = 480;
  GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver("HICOL32", nullptr));
  GraphMode = 0;
  GraphicsOn(GraphDriver, GraphMode);
  ModeNumber = g_mode;
  SetModeParameters(ModeNumber);
  EffectiveDivisor = static_cast<std::uint16_t>(PitDivisor + RxTimerOffset);
  Settings.OwnCall = "TX1TST";
  CwIdOn = 0;
  Settings.CwAtStart = Settings.CwAtEnd = 0;
  ChosenFileName = "#";
  ItemX = 600;
  ItemY = 0;
  Interlace = g_interlace;
  TransmitDone = 0;
  AbortFlag = 0;
  DrawPicture(g_mode > 16);
  if (g_label_only) {
    const std::vector<std::uint16_t> before = LabelArea();
    RenderPictureLabel();
    const std::vector<std::uint16_t> after = LabelArea();
    g_changed_pixels = 0;
    for (std::size_t i = 0; i < before.size(); ++i) g_changed_pixels += before[i] != after[i];
    return;
  }
  if (g_mode > 16) {
    TransmitFaxColor();
  } else {
    TransmitFaxBw();
  }
}

void RunFax(const std::string& script, double max_seconds) {
  testsupport::TempStationFolder folder;
  folder.Install("HICOL32.BGI");
  folder.WriteFile("keys.txt", script);
  pc::Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  o.Set("script", (folder / "keys.txt").string());
  o.Set("max-seconds", std::to_string(max_seconds));
  ASSERT_EQ(pc::RunProgramWith(o, {"VELDO30.EXE"}, Body), 0);
}

std::vector<ToneRun> Runs() {
  std::vector<ToneRun> runs;
  const auto& events = pc::SpeakerTimeline();
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    const pc::Time len = events[i + 1].t - events[i].t;
    if (len <= 0) continue;
    const int hz = events[i].on ? static_cast<int>(1193181 / events[i].divisor) : 0;
    const double ms = pc::ToSeconds(len) * 1000;
    if (!runs.empty() && runs.back().hz == hz) {
      runs.back().ms += ms;
    } else {
      runs.push_back({hz, ms});
    }
  }
  return runs;
}

// The divisors that channel 0 was programmed with, repeats of one value merged.
std::vector<std::uint32_t> Merged(const std::vector<std::uint32_t>& in) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t d : in) {
    if (out.empty() || out.back() != d) out.push_back(d);
  }
  return out;
}
std::vector<std::uint32_t> Divisors() {
  std::vector<std::uint32_t> all;
  for (const auto& e : pc::Channel0Log()) all.push_back(e.divisor);
  return Merged(all);
}
// The tone output's nearest frequency to hz.
bool Near(int measured, int hz) { return std::abs(measured - hz) <= 8; }

// The grey levels of the picture rows: runs of a picture tone that fill most of a line.
std::vector<int> RowLevels(const std::vector<ToneRun>& runs, double min_ms) {
  std::vector<int> levels;
  for (const ToneRun& r : runs) {
    if (r.ms >= min_ms && r.hz > 1512 && r.hz < 2290) levels.push_back((r.hz - 1500 + 12) / 25);
  }
  return levels;
}

TEST(FaxTransmitter, BlackAndWhiteStagesDivisorsAndRowOrder) {
  struct Case {
    std::uint16_t interlace;
    std::string script;
    std::vector<int> first_rows;  // of the picture, as row numbers
    // Rows 0..457 in grey; row 458, the last one sent, lies under the screen's black text bar.
    std::size_t rows;  // 0: not checked (the key stops the picture)
  };
  const Case cases[] = {
      {1, "key G\nat 120 key q\n", {0, 1, 2, 3, 4, 5}, 458},
      {2, "key G\nat 50 key q\n", {0, 1, 2, 2, 3, 3, 4, 4, 5, 5}, 0},
      {3, "key G\nat 50 key q\n", {0, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("interlace " + std::to_string(c.interlace));
    g_mode = 1;
    g_interlace = c.interlace;
    g_label_only = false;
    RunFax(c.script, 200);
    SetModeParameters(1);
    const std::uint32_t rx = static_cast<std::uint16_t>(PitDivisor + RxTimerOffset);
    const std::uint32_t tx = static_cast<std::uint16_t>(PitDivisor + TxTimerOffset);
    // Waiting screen, start signal, phasing and header, picture, stop signal, receive rate.
    EXPECT_EQ(Divisors(), Merged({tx, 65535, rx, tx, 65535, rx}));

    const std::vector<ToneRun> runs = Runs();
    // Phasing: 2300 Hz pulses of 36 slots (6.7 ms at 480 lines a minute) before the header.
    int pulses = 0;
    std::size_t i = 0;
    for (; i < runs.size() && !Near(runs[i].hz, 1800); ++i) {
      if (Near(runs[i].hz, 2300) && runs[i].ms > 5 && runs[i].ms < 8.5) ++pulses;
    }
    EXPECT_EQ(pulses, 91);
    ASSERT_LT(i, runs.size()) << "no header";

    std::vector<ToneRun> picture(runs.begin() + static_cast<long>(i), runs.end());
    while (!picture.empty() && !Near(picture.front().hz, 1525)) picture.erase(picture.begin());
    const std::vector<int> levels = RowLevels(picture, 60);
    ASSERT_GE(levels.size(), c.first_rows.size());
    for (std::size_t k = 0; k < c.first_rows.size(); ++k) EXPECT_EQ(levels[k], 1 + c.first_rows[k] % 31) << k;
    if (c.rows != 0) {
      EXPECT_EQ(levels.size(), c.rows);
      EXPECT_EQ(levels.back(), 1 + 457 % 31);
    }
  }
}

TEST(FaxTransmitter, StopKeySendsNoPicture) {
  g_mode = 2;
  g_interlace = 1;
  g_label_only = false;
  RunFax("key S\nat 15 key q\n", 40);
  SetModeParameters(2);
  const std::uint32_t rx = static_cast<std::uint16_t>(PitDivisor + RxTimerOffset);
  const std::uint32_t tx = static_cast<std::uint16_t>(PitDivisor + TxTimerOffset);
  EXPECT_EQ(Divisors(), Merged({tx, 65535, rx}));
  for (const ToneRun& r : Runs()) EXPECT_FALSE(Near(r.hz, 2300)) << "a phasing or picture tone";
}

TEST(FaxTransmitter, ColourRowsAreRedGreenBlueLines) {
  g_mode = 17;
  g_interlace = 1;
  g_label_only = false;
  RunFax("key G\nat 60 key q\n", 120);
  const std::vector<ToneRun> runs = Runs();
  std::vector<int> lines;
  for (const ToneRun& r : runs) {
    if (r.ms > 60 &&
        (r.hz == 1193181 / (1193181 / (1500 + 26 * 31)) || r.hz == 1193181 / (1193181 / (1500 + 26 * 10)) ||
         r.hz == 1193181 / (1193181 / (1500 + 26 * 20)))) {
      lines.push_back((r.hz - 1500 + 13) / 26);
    }
  }
  constexpr int kOrder[3] = {31, 10, 20};
  ASSERT_GE(lines.size(), 30u);
  for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k], kOrder[k % 3]) << k;
}

TEST(FaxTransmitter, LabelPlanesAndScreenRestored) {
  g_mode = 3;
  g_label_only = true;
  int set[4] = {0, 0, 0, 0};
  int outside = 0;
  RunFax("", 20);
  // The body ran on its own machine; sample the planes it left.
  for (int p = 0; p < 4; ++p) {
    const int stride = p == 3 ? 250 : 120;
    for (int row = 0; row < 13; ++row) {
      for (int col = 0; col < stride; ++col) {
        const bool on = LineBuffer[row * stride + col][p] != 0;
        if (row >= 3 && row <= 10)
          set[p] += on;
        else
          outside += on;
      }
    }
  }
  for (int p = 0; p < 4; ++p) EXPECT_GT(set[p], 20) << "plane " << p;
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(g_changed_pixels, 0);
}

TEST(FaxTransmitter, InterlaceLabels) {
  const char* bw[] = {"1/1", "2/1", "3/2", "4/3", "4/5", "5/6"};
  const char* colour[] = {"1/1", "1/2", "2/3", "3/4", "4/5", "5/6"};
  for (std::uint16_t n = 1; n <= 6; ++n) {
    EXPECT_EQ(BwFaxInterlaceLabel(n), bw[n - 1]);
    EXPECT_EQ(ColorFaxInterlaceLabel(n), colour[n - 1]);
  }
  EXPECT_EQ(ColorFaxInterlaceLabel(7), "   ");
}

}  // namespace
