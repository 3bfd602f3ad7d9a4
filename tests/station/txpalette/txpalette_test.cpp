// The SSTV transmitters of the 256-colour edition in-process: a picture of one palette index is
// sent and the speaker timeline and the screen are read back: tones of the palette entry, the
// attention tones in AVT 94, the pause after the Morse call, the "!" key on both screens, the
// header's call sign and the texts in the brightest colour of the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "common/colors/colors.h"
#include "station/core/modes.h"
#include "common/colors/palette.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/edition.h"
#include "station/main/state.h"
#include "station/pictures/chooserstate.h"
#include "station/transmit/sstvbwtx.h"
#include "station/transmit/sstvtx.h"
#include "tests/support/png_image.h"
#include "tests/support/station_folder.h"
#include "tests/support/tone_runs.h"

namespace {

using namespace station;
using testsupport::CountAt;
using testsupport::Runs;
using testsupport::Slots;
using testsupport::ToneRun;

static_assert(kPaletteEdition);

constexpr int D(int hz) { return 1193181 / hz; }
constexpr double kM1Line = 16 * 33294.0 / 1193181.0;

struct Picture {
  std::uint16_t mode = 27;
  std::uint8_t index = 255;  // every pixel of 320 x 240
  PaletteEntry entry{63, 63, 63};
  PaletteEntry register255{63, 63, 63};
  bool cw = false;
  std::string chosen = "#";
};
Picture g_picture;

void DrawAndTransmit() {
  ResetStationState();
  Settings.ScreenWidth = 640;
  Settings.ScreenHeight = 480;
  GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver("PAL256", nullptr));
  GraphMode = 0;
  GraphicsOn(GraphDriver, GraphMode);
  BuildCubePalette();
  PicturePalette[g_picture.index] = g_picture.entry;
  if (g_picture.index != 255) PicturePalette[255] = g_picture.register255;
  LoadDacPalette();
  pc::SetFillStyle(pc::SolidFill, g_picture.index);
  pc::Bar(0, 0, 319, 239);
  ModeNumber = g_picture.mode;
  Settings.OwnCall = "TX1TST";
  CwIdOn = g_picture.cw ? 1 : 0;
  Settings.CwAtStart = g_picture.cw ? 1 : 0;
  ChosenFileName = g_picture.chosen;
  if (g_picture.mode == 15 || g_picture.mode == 16) {
    TransmitSstvBw();
  } else {
    TransmitSstvColor();
  }
}

void Transmit(const Picture& picture, const std::string& script, double seconds,
              testsupport::TempStationFolder& folder) {
  g_picture = picture;
  folder.Install("PAL256.BGI");
  folder.WriteFile("keys.txt", script);
  pc::Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  o.Set("script", (folder / "keys.txt").string());
  o.Set("max-seconds", std::to_string(seconds));
  pc::RunProgramWith(o, {"VELDO14.EXE"}, DrawAndTransmit);
}

// The tone divisor of every slot of a line (runs shorter than half a slot dropped).
std::vector<int> SlotTones(pc::Time phase, std::uint32_t divisor, std::uint16_t slot_divisor, pc::Time from,
                           pc::Time to) {
  const pc::Time half = pc::Time(slot_divisor) * pc::kUnitsPerClock / 4;
  std::vector<ToneRun> runs;
  for (const ToneRun& r : Runs(from, to)) {
    if (r.end - r.start < half) continue;
    if (!runs.empty() && runs.back().divisor == r.divisor) {
      runs.back().end = r.end;
    } else {
      runs.push_back(r);
    }
  }
  std::vector<int> tones;
  for (const ToneRun& r : runs) {
    tones.insert(tones.end(),
                 static_cast<std::size_t>(Slots(phase, divisor, slot_divisor, r.start - half, r.end - half)),
                 r.divisor);
  }
  return tones;
}

// When channel 0 was first programmed with the VIS divisor and left it; kNever without a VIS.
struct Vis {
  pc::Time start = pc::kNever, end = pc::kNever;
};
Vis FirstVis() {
  const auto& log = pc::Channel0Log();
  for (std::size_t i = 0; i + 1 < log.size(); ++i) {
    if (log[i].divisor == 12160) return {log[i].t, log[i + 1].t};
  }
  return {};
}

// A white palette entry sends 1500 + 13 x 63 = 2319 Hz in the three segments of a line.
TEST(PaletteColourSstvTransmitter, WhiteEntrySends2319HzInEverySegment) {
  testsupport::TempStationFolder folder;
  Transmit({}, "key G\nat 40 key q\n", 50, folder);
  const Vis vis = FirstVis();
  ASSERT_NE(vis.end, pc::kNever);
  for (int row : {0, 20, 60}) {
    SCOPED_TRACE(row);
    const pc::Time from = vis.end + pc::FromSeconds((14 + row) * kM1Line);
    // Each segment: the 320 picture columns of the line's 992 slots at 2319 Hz, the further slots
    // off the picture black (1500 Hz).
    int segments = 0;
    for (const ToneRun& r : Runs(from, from + pc::FromSeconds(kM1Line))) {
      if (r.divisor == D(2319) && r.Seconds() > 0.95 * 320 / 992 * kM1Line) ++segments;
      if (r.divisor != D(2319)) {
        EXPECT_TRUE(r.divisor == D(1500) || r.divisor == D(1200)) << 1193181 / r.divisor;
      }
    }
    EXPECT_EQ(segments, 3);
  }
}

// The attention tones before the VIS in every colour mode (AVT 94 and M2 here); with the Morse
// call first, 500 ms of silence follow the call before them.
TEST(PaletteColourSstvTransmitter, AttentionTonesBeforeTheVisAndThePauseAfterTheCall) {
  struct Case {
    std::uint16_t mode;
    bool cw;
  };
  for (const Case c : {Case{33, false}, Case{28, false}, Case{27, true}}) {
    SCOPED_TRACE(c.mode);
    testsupport::TempStationFolder folder;
    Picture p;
    p.mode = c.mode;
    p.cw = c.cw;
    Transmit(p, "key G\nat 7 key q\n", 20, folder);
    const Vis vis = FirstVis();
    ASSERT_NE(vis.start, pc::kNever);
    std::vector<ToneRun> runs = Runs(0, vis.end);
    // Up to the VIS leader (1200 Hz, then 1900 Hz): 1600, 2200, 1600, 2200 of 100 ms each.
    std::size_t leader = 0;
    while (leader < runs.size() && runs[leader].divisor != D(1200)) ++leader;
    ASSERT_GE(leader, 4u);
    const int expected[4] = {D(1600), D(2200), D(1600), D(2200)};
    for (int i = 0; i < 4; ++i) {
      const ToneRun& r = runs[leader - 4 + static_cast<std::size_t>(i)];
      EXPECT_EQ(r.divisor, expected[i]) << i;
      if (i < 3) {
        EXPECT_NEAR(r.Seconds(), 0.1, 0.002) << i;
      }
    }
    if (c.cw) {
      // The last Morse element, 20 and 60 units (a unit a change of the count div 5376, 2688
      // clocks of the timer's mode 3), the 500 ms pause, then the tones.
      ASSERT_GE(leader, 6u);
      const ToneRun& gap = runs[leader - 5];
      EXPECT_EQ(gap.divisor, 0);
      EXPECT_EQ(runs[leader - 6].divisor, D(Settings.CwToneHz));
      const double unit = 2688 / 1193181.0;
      EXPECT_GT(gap.Seconds(), 0.5 + 60 * unit);
      EXPECT_LT(gap.Seconds(), 0.5 + 81 * unit);
    }
  }
}

// "!": 1200 Hz until a key (Space, itself a key that waits); then the colour SSTV screen waits
// again (no VIS before "q") while the B/W SSTV screen starts its transmission.
TEST(PaletteSstvTransmitters, ExclamationSendsTheToneThenWaitsOnlyOnTheColourScreen) {
  for (const std::uint16_t mode : {27, 16}) {
    SCOPED_TRACE(mode);
    testsupport::TempStationFolder folder;
    Picture p;
    p.mode = mode;
    Transmit(p, "key !\nat 2 key Space\nat 6 key q\n", 20, folder);
    EXPECT_NEAR(pc::SpeakerFrequencyAt(pc::FromSeconds(1.0)), 1200, 5);
    const Vis vis = FirstVis();
    if (mode == 27) {
      EXPECT_EQ(vis.start, pc::kNever);
    } else {
      ASSERT_NE(vis.start, pc::kNever);
      EXPECT_NEAR(pc::ToSeconds(vis.start), 2.4, 0.2);  // after the attention tones
    }
  }
}

// The own call (rows 8..15 from x 586, drawn in the screen colour) is 2300 Hz in all three
// segments of header line 10 (row 12), 1500 Hz beside it; "VELDO transmitting" in row 358 is
// 2300 Hz in the status range.
TEST(PaletteColourSstvTransmitter, HeaderSendsTheCallWhiteInEverySegment) {
  testsupport::TempStationFolder folder;
  Picture p;
  p.index = 0;
  p.entry = {0, 0, 0};
  Transmit(p, "key G\nat 7 key q\n", 20, folder);
  const Vis vis = FirstVis();
  ASSERT_NE(vis.end, pc::kNever);
  const pc::Time line = 16 * pc::Time(33294) * pc::kUnitsPerClock;
  const auto header_line = [&](int i) {
    const pc::Time from = vis.end + i * line;
    return SlotTones(vis.end, 33294, 1080, from, from + line);
  };
  const std::vector<int> line0 = header_line(0), line10 = header_line(10);
  ASSERT_EQ(line10.size(), 992u);
  ASSERT_EQ(line0.size(), 992u);
  // Slot k of segment s, after sync 10 and porch 1.
  const auto tone = [&](int i, int s, int k) {
    const int d = (i == 0 ? line0 : line10)[static_cast<std::size_t>(11 + s * 327 + k)];
    return d != 0 ? 1193181.0 / d : 0.0;
  };
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    int call = 0, status = 0;
    for (int k = 250; k < 327; ++k) {
      const double hz = tone(10, s, k);
      if (std::abs(hz - 2300) < 5) {
        ++call;
        EXPECT_LT(k, 315);
      } else {
        EXPECT_NEAR(hz, 1500, 5) << k;
      }
    }
    EXPECT_GT(call, 0);
    for (int k = 0; k <= 55; ++k) {
      const double hz = tone(10, s, k);
      if (std::abs(hz - 2300) < 5) ++status;
    }
    EXPECT_GT(status, 0);
    // Line 0: no text in row 348 nor in the call's row 2.
    for (int k : {20, 270, 300}) {
      EXPECT_NEAR(tone(0, s, k), k < 250 ? 1500 + 4 * k : 1500, 5) << k;
    }
  }
}

// The brightest picture colour (brighter than register 255) draws the texts; the replay bar is
// palette index 5 on the colour SSTV screen and black on the B/W one.
TEST(PaletteSstvTransmitters, TextsInTheBrightestPictureColourAndTheReplayBar) {
  for (const std::uint16_t mode : {27, 16}) {
    SCOPED_TRACE(mode);
    testsupport::TempStationFolder folder;
    Picture p;
    p.mode = mode;
    p.index = 7;
    p.entry = {63, 63, 0};
    p.register255 = {20, 20, 20};
    p.chosen = "*";
    Transmit(p, "at 2 snap " + (folder / "tx.png").string() + "\nat 3 key q\n", 20, folder);
    const testsupport::RgbImage shot = testsupport::ReadPng(folder / "tx.png");
    ASSERT_EQ(shot.width, 640);
    const auto at = [&](int x, int y) {
      const std::uint8_t* q = &shot.rgb[(static_cast<std::size_t>(y) * shot.width + x) * 3];
      return std::vector<int>{q[0], q[1], q[2]};
    };
    const std::vector<int> picture = at(100, 100), black{0, 0, 0};
    int text = 0;
    // "VELDO waiting " at (40, 354) and the key list at x 400 onward.
    for (int y = 354; y < 362; ++y) {
      for (int x = 40; x < 150; ++x) {
        const std::vector<int> c = at(x, y);
        if (c == picture) {
          ++text;
        } else {
          EXPECT_EQ(c, black) << x << "," << y;
        }
      }
    }
    EXPECT_GT(text, 0);
    // The replay bar at (0, 0)-(320, 16), beside the caption's letters.
    const std::vector<int> bar = at(2, 15);
    if (mode == 27) {
      EXPECT_EQ(bar[0], 0);
      EXPECT_EQ(bar[1], 0);
      EXPECT_GT(bar[2], 200) << "palette entry 5 is (0, 0, 55)";
    } else {
      EXPECT_EQ(bar, black);
    }
  }
}

// The panel's credit line is this edition's: "SSTV/FAX station, version 1.41" at (400, 32), one
// character longer than the other edition's, so its 30th character stands at x 632..639.
TEST(PaletteColourSstvTransmitter, TheCreditLineIsThisEditions) {
  testsupport::TempStationFolder folder;
  Picture p;
  p.index = 7;
  p.entry = {63, 63, 0};
  p.register255 = {20, 20, 20};
  Transmit(p, "at 2 snap " + (folder / "tx.png").string() + "\nat 3 key q\n", 20, folder);
  const testsupport::RgbImage shot = testsupport::ReadPng(folder / "tx.png");
  ASSERT_EQ(shot.width, 640);
  const auto inked = [&](int x0, int x1) {
    int n = 0;
    for (int y = 32; y < 40; ++y) {
      for (int x = x0; x <= x1; ++x) n += shot.at(x, y)[0] > 200 && shot.at(x, y)[2] < 50;
    }
    return n;
  };
  EXPECT_GT(inked(400, 407), 5) << "S";
  EXPECT_GT(inked(632, 639), 5) << "the last 1 of 1.41";
}

}  // namespace
