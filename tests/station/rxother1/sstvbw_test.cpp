// The black-and-white SSTV receive screen with a scripted interface: line and frame ends from
// the sync run, the tiles of both modes, autostart and the contest keys.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pc/graph.h"
#include "station/core/buffers.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/modeselect.h"
#include "station/core/settings.h"
#include "station/receive/sstvbw.h"
#include "tests/station/rxother1/rxother1_support.h"

namespace {

using namespace rxother1;
using station::PackRgb15;

std::uint16_t Grey(std::uint8_t v) { return PackRgb15(v, v, v); }

// A signal given sample by sample, with actions at given sample numbers (run before the sample
// is heard); after its end the receiver hears level 0 without sync.
struct SampleScript {
  std::vector<Heard> samples;
  std::map<std::uint64_t, std::function<void()>> actions;

  void Add(std::size_t count, std::uint8_t level, bool sync = false) {
    samples.insert(samples.end(), count, Heard{level, sync});
  }
  // A line: its sync pulse, then its picture samples.
  void Line(std::size_t sync, std::size_t picture, std::uint8_t level) {
    Add(sync, 0, true);
    Add(picture, level);
  }
  void At(std::uint64_t n, std::function<void()> action) { actions[n] = std::move(action); }
  void AtEnd(std::size_t after, std::function<void()> action) { At(samples.size() + after, std::move(action)); }

  Script Run() {
    return [this](std::uint64_t n) {
      auto it = actions.find(n);
      if (it != actions.end()) it->second();
      return n < samples.size() ? samples[n] : Heard{};
    };
  }
};

void EnterMode(std::uint16_t mode) {
  station::ModeNumber = mode;
  station::ReceiveSstvBw();
}

TEST(SstvBw, ASyncRunOfSixSamplesEndsALineOnceItHoldsEightySamples) {
  struct Case {
    const char* name;
    std::size_t before;  // samples of the line before the pulse
    std::size_t sync;
    std::uint16_t rows;
  };
  const Case cases[] = {
      {"5 samples", 120, 5, 0},
      {"6 samples", 120, 6, 1},
      {"pulse before column 80", 40, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempStationFolder folder;
    SampleScript s;
    s.Add(c.before, 10);
    s.Add(c.sync, 0, true);
    s.Add(200, 20);
    std::uint16_t rows = 99;
    s.AtEnd(0, [&] {
      rows = station::PictureY;
      Press("Esc");
    });
    ASSERT_EQ(RunScripted(folder, s.Run(), [] { EnterMode(15); }), 0);
    EXPECT_EQ(rows, c.rows);
  }
}

// Each picture in its own grey level 2, 4, 6, ...; one picture more than the layout has places,
// the last one short, so that the rows below it show whether its place was cleared first.
TEST(SstvBw, PicturesLandInTheTilesInOrderAndTheFirstTileIsClearedForTheNextRound) {
  struct Case {
    std::uint16_t mode;
    std::size_t line_samples;
    std::vector<std::pair<int, int>> origins;
  };
  std::vector<std::pair<int, int>> twelve;
  for (int k = 0; k < 12; ++k) twelve.emplace_back(160 * (k % 4), 149 * (k / 4));
  const Case cases[] = {
      {15, 120, twelve},
      {16, 200, {{0, 0}, {320, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    testsupport::TempStationFolder folder;
    SampleScript s;
    const std::size_t places = c.origins.size();
    for (std::size_t p = 0; p <= places; ++p) {
      const auto level = static_cast<std::uint8_t>(2 + 2 * p);
      s.Add(100, 0, true);  // frame sync
      const int lines = p < places ? 30 : 10;
      for (int i = 0; i < lines; ++i) s.Line(8, c.line_samples, level);
    }
    std::vector<std::uint16_t> seen(places), below_last(1);
    std::uint16_t layout = 0;
    s.AtEnd(300, [&] {
      for (std::size_t k = 0; k < places; ++k) seen[k] = PixelWord(c.origins[k].first + 60, c.origins[k].second + 8);
      below_last[0] = PixelWord(60, 20);
      layout = station::DisplayLayout;
      Press("Esc");
    });
    ASSERT_EQ(RunScripted(folder, s.Run(), [&] { EnterMode(c.mode); }), 0);
    EXPECT_EQ(layout, c.mode == 15 ? 200 : 201);
    EXPECT_EQ(seen[0], Grey(static_cast<std::uint8_t>(2 + 2 * places)));
    for (std::size_t k = 1; k < places; ++k) EXPECT_EQ(seen[k], Grey(static_cast<std::uint8_t>(2 + 2 * k))) << k;
    EXPECT_EQ(below_last[0], 0);
  }
}

TEST(SstvBw, ClearNextTileClearsThePlaceAfterTheCurrentOne) {
  struct Case {
    std::uint16_t layout;
    std::uint16_t index;
    int x1, y1, x2, y2;  // the cleared rectangle
    std::uint16_t next;
  };
  const Case cases[] = {
      {200, 0, 160, 0, 320, 150, 1}, {200, 6, 480, 150, 640, 300, 7}, {200, 7, 0, 300, 160, 445, 8},
      {200, 11, 0, 0, 160, 150, 0},  {201, 0, 320, 0, 640, 445, 1},   {201, 1, 0, 0, 320, 445, 0},
      {202, 5, 0, 0, 639, 464, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layout << "/" << c.index);
    testsupport::TempStationFolder folder;
    std::uint16_t corners[4] = {}, around[4] = {};
    std::uint16_t next = 99;
    RunScripted(
        folder, [](std::uint64_t) { return Heard{}; },
        [&] {
          pc::SetFillStyle(pc::SolidFill, station::FillColor(0x7FFF));
          pc::Bar(0, 0, 639, 479);
          station::DisplayLayout = c.layout;
          station::TileIndex = c.index;
          station::ClearNextTile(3);
          next = station::TileIndex;
          corners[0] = PixelWord(c.x1, c.y1);
          corners[1] = PixelWord(c.x2, c.y1);
          corners[2] = PixelWord(c.x1, c.y2);
          corners[3] = PixelWord(c.x2, c.y2);
          // Just outside, where the screen goes on (else the screen's own edge).
          const auto out = [](int v, int limit) { return v < 0 ? 0 : (v > limit ? limit : v); };
          around[0] = c.x1 > 0 ? PixelWord(c.x1 - 1, c.y1) : 0x7FFF;
          around[1] = c.x2 < 639 ? PixelWord(c.x2 + 1, c.y1) : 0x7FFF;
          around[2] = c.y1 > 0 ? PixelWord(c.x1, c.y1 - 1) : 0x7FFF;
          around[3] = PixelWord(out(c.x1, 639), out(c.y2 + 1, 479));
        });
    for (std::uint16_t w : corners) EXPECT_EQ(w, 0);
    for (std::uint16_t w : around) EXPECT_EQ(w, 0x7FFF);
    EXPECT_EQ(next, c.next);
  }
}

// Silence (no line ends), then sync pulses of a mode's line period from a given second on.
// Detection starts once 180 BIOS ticks (about 9.9 s) passed without a sample that fitted the
// tile; pulses that come earlier end lines and keep it from starting.
TEST(SstvBw, AutostartDetectsTheModeAfterTenSecondsWithoutLineEnds) {
  struct Case {
    const char* name;
    std::uint16_t mode;
    std::uint8_t autostart;
    double signal_from;  // seconds
    double period;       // seconds from sync to sync
    std::uint16_t mode_after;
    std::uint16_t layout_after;
    bool left_by_itself;
  };
  const Case cases[] = {
      {"M1 after the wait", 15, 1, 10.5, 0.4463, 27, 202, true},
      {"M1 before the wait", 15, 1, 9.5, 0.4463, 15, 200, false},
      {"autostart off", 15, 0, 10.5, 0.4463, 15, 200, false},
      {"8 s mode from the 32 s mode", 16, 1, 10.5, 0.064, 15, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempStationFolder folder;
    constexpr double kEnd = 25.0;
    bool escaped = false;
    const auto sync = [&c] {
      const double t = Seconds();
      return t >= c.signal_from && std::fmod(t - c.signal_from, c.period) < 0.005;
    };
    auto script = [&](std::uint64_t) {
      if (Seconds() >= kEnd && !escaped) {
        escaped = true;
        Press("Esc");
      }
      return Heard{sync() ? std::uint8_t{0} : std::uint8_t{16}, false};
    };
    double left_at = 0;
    std::uint8_t already_read = 0;
    ASSERT_EQ(RunScripted(
                  folder, script,
                  [&] {
                    station::Settings.RxAutostart = c.autostart;
                    EnterMode(c.mode);
                    left_at = Seconds();
                    already_read = station::LastKey.already_read;
                  },
                  sync),
              0);
    EXPECT_EQ(station::ModeNumber, c.mode_after);
    EXPECT_EQ(station::DisplayLayout, c.layout_after);
    EXPECT_EQ(already_read, 1);
    if (c.left_by_itself) {
      EXPECT_FALSE(escaped);
      EXPECT_GT(left_at, c.signal_from);
      EXPECT_EQ(station::ModeDetected, 1);
    } else {
      EXPECT_TRUE(escaped);
      EXPECT_EQ(station::LastKey.character, 27);
    }
  }
}

// Key A runs the detection at once: the key of a colour mode leaves the screen for the global
// key handler; F5 or F6 start this screen afresh in that mode.
TEST(SstvBw, KeyADetectsTheModeAndActsOnItsKey) {
  struct Case {
    const char* name;
    std::uint16_t mode;
    double period;
    std::uint8_t code_after;  // the key left for the global key handler
    std::uint16_t mode_after;
    std::uint16_t layout_after;
  };
  const Case cases[] = {
      {"M1", 15, 0.4463, 65, 15, 200},
      {"8 s mode from the 32 s mode", 16, 0.064, 0, 15, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempStationFolder folder;
    const auto sync = [&c] { return Seconds() >= 1.0 && std::fmod(Seconds() - 1.0, c.period) < 0.005; };
    bool typed = false, escaped = false;
    auto script = [&](std::uint64_t) {
      if (!typed && Seconds() >= 0.5) {
        Type("a");
        typed = true;
      }
      if (!escaped && Seconds() >= 6.0) {
        Press("Esc");
        escaped = true;
      }
      return Heard{16, false};
    };
    ASSERT_EQ(RunScripted(
                  folder, script, [&] { EnterMode(c.mode); }, sync),
              0);
    EXPECT_EQ(station::ModeNumber, c.mode_after);
    EXPECT_EQ(station::DisplayLayout, c.layout_after);
    EXPECT_EQ(station::LastKey.code, c.code_after);
    EXPECT_EQ(station::LastKey.already_read, 1);
    EXPECT_EQ(escaped, c.code_after == 0);
  }
}

TEST(SstvBw, PlusAndMinusStepTheContestNumberInContestModeOnly) {
  struct Case {
    std::uint8_t contest;
    const char* keys;
    std::uint16_t number;
    const char* file;  // the serial file afterwards; nullptr: none
  };
  const Case cases[] = {
      {1, "++-+", 43, "43"},
      {1, "--", 39, "39"},
      {0, "++", 41, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    testsupport::TempStationFolder folder;
    if (c.contest == 1) folder.WriteFile(station::ContestSerialFile, "41\r\n");
    SampleScript s;
    std::uint64_t n = 1000;
    for (const char* k = c.keys; *k != 0; ++k, n += 1000) {
      const std::string key(1, *k);
      s.At(n, [key] { Type(key); });
    }
    s.At(n, [] { Press("Esc"); });
    ASSERT_EQ(RunScripted(folder, s.Run(),
                          [&] {
                            station::Settings.ContestMode = c.contest;
                            station::ContestNumber = 41;
                            EnterMode(15);
                          }),
              0);
    EXPECT_EQ(station::ContestNumber, c.number);
    if (c.file != nullptr) {
      EXPECT_EQ(folder.ReadFile(station::ContestSerialFile).substr(0, 2), c.file);
    } else {
      EXPECT_FALSE(std::filesystem::exists(folder / station::ContestSerialFile));
    }
  }
}

TEST(SstvBw, SaveKeySavesTheTilesOfTheModeAndKeepsTheLayout) {
  struct Case {
    std::uint16_t mode;
    int height;
    std::uint16_t layout;
  };
  const Case cases[] = {{15, 450, 200}, {16, 260, 201}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    testsupport::TempStationFolder folder;
    SampleScript s;
    s.At(500, [] {
      Press("Alt-I");
      Type("AB\r");
    });
    std::uint16_t layout = 0, tile = 0;
    s.At(2000, [&] {
      layout = station::DisplayLayout;
      tile = station::TileIndex;
      Press("Esc");
    });
    ASSERT_EQ(RunScripted(folder, s.Run(), [&] { EnterMode(c.mode); }), 0);
    const std::vector<SavedPicture> saved = SavedPictures(folder);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].width, 640);
    EXPECT_EQ(saved[0].height, c.height);
    EXPECT_EQ(layout, c.layout);
    EXPECT_EQ(tile, 1);
  }
}

}  // namespace
