// The receive-screen tools on a live graphics screen, driven by keys typed ahead or pushed at
// virtual times: grey-tone stretch, zoom and shrink, colour rotation, the partner dialog, the
// tone keys and the test-tone dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/graph.h"
#include "pc/pit.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/screen/rxframe.h"
#include "station/screen/tools.h"
#include "tests/station/rxfax/rxfax_support.h"

namespace {

using rxfax::PixelWord;
using rxfax::Plot;
using rxfax::TimedKeys;
using rxfax::TypeAhead;
using station::PackRgb15;

std::uint16_t Pattern(int x, int y) {
  return PackRgb15(static_cast<std::uint16_t>(x % 32), static_cast<std::uint16_t>(y % 32),
                   static_cast<std::uint16_t>((x / 3 + y) % 32));
}

void DrawPattern(int x2, int y2) {
  for (int y = 0; y <= y2; ++y)
    for (int x = 0; x <= x2; ++x) Plot(x, y, Pattern(x, y));
}

std::uint16_t Grey(int g) {
  const auto v = static_cast<std::uint16_t>(g);
  return PackRgb15(v, v, v);
}

// ---- GraytoneStretch ----

struct StretchCase {
  const char* typed;                        // minimum, then maximum entries
  std::vector<std::pair<int, int>> levels;  // level before, level after
};
StretchCase g_stretch;
std::vector<std::uint16_t> g_words;

void StretchBody() {
  for (std::size_t i = 0; i < g_stretch.levels.size(); ++i)
    Plot(static_cast<int>(i), 5, Grey(g_stretch.levels[i].first));
  Plot(40, 5, PackRgb15(3, 20, 7));  // a colour: its blue field decides
  TypeAhead(g_stretch.typed);
  station::GraytoneStretch(0, 0, 40, 10);
  g_words.clear();
  for (std::size_t i = 0; i < g_stretch.levels.size(); ++i) g_words.push_back(PixelWord(static_cast<int>(i), 5));
  g_words.push_back(PixelWord(40, 5));
}

TEST(GraytoneStretch, SpreadsTheChosenLevelsOverTheWholeScale) {
  const std::vector<StretchCase> cases = {
      // 10..20: below the minimum black, above the maximum white, 15 -> 5 x 3.1 truncated.
      {"10\r20\r", {{5, 0}, {10, 0}, {15, 15}, {20, 31}, {21, 31}, {31, 31}, {12, 6}}},
      // Empty entries: 0..31, factor 1, every level kept.
      {"\r\r", {{0, 0}, {1, 1}, {15, 15}, {30, 30}, {31, 31}}},
      // A maximum equal to the minimum (and one above 31) is asked for again.
      {"10\r10\r40\r20\r", {{15, 15}, {20, 31}, {9, 0}}},
  };
  for (const StretchCase& c : cases) {
    SCOPED_TRACE(c.typed);
    g_stretch = c;
    TimedKeys keys;
    ASSERT_EQ(rxfax::RunOnScreen(keys, StretchBody), 0);
    ASSERT_EQ(g_words.size(), c.levels.size() + 1);
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      EXPECT_EQ(g_words[i], Grey(c.levels[i].second)) << "level " << c.levels[i].first;
    }
  }
}

TEST(GraytoneStretch, TurnsColoursIntoTheGreyOfTheirBlueField) {
  g_stretch = {"\r\r", {}};
  TimedKeys keys;
  ASSERT_EQ(rxfax::RunOnScreen(keys, StretchBody), 0);
  EXPECT_EQ(g_words.back(), Grey(7));
}

// ---- ZoomPicture ----

std::vector<std::uint16_t> g_before, g_after;
std::uint16_t g_zoom_mark = 0;

std::vector<std::uint16_t> Grab(int x2, int y2) {
  std::vector<std::uint16_t> v;
  for (int y = 0; y <= y2; ++y)
    for (int x = 0; x <= x2; ++x) v.push_back(PixelWord(x, y));
  return v;
}

void ZoomBody() {
  DrawPattern(400, 300);
  g_before = Grab(319, 239);
  station::ZoomMark = g_zoom_mark;
  station::ZoomPicture(0, 0, 320, 240);
  g_after = Grab(639, 479);
}

TEST(ZoomPicture, OnThePictureScreenTheAreaStaysDoubled) {
  g_zoom_mark = 240;
  TimedKeys keys;
  keys.At(3.0, {"PgDn"});
  ASSERT_EQ(rxfax::RunOnScreen(keys, ZoomBody), 0);
  // Columns 0..319 and rows 0..239 at twice their size: pixel (x, y) covers 2x, 2x+1 and rows
  // 2y-1, 2y (the row pair of the last source row is cut by the black band below it). The key
  // ends the wait with a black bar over (0, 0)..(280, 15).
  int wrong = 0;
  for (int y = 0; y <= 238; ++y) {
    for (int x = 0; x <= 319; ++x) {
      const std::uint16_t want = g_before[static_cast<std::size_t>(y * 320 + x)];
      for (int dy : {-1, 0}) {
        const int zy = 2 * y + dy;
        if (zy < 0) continue;
        for (int dx : {0, 1}) {
          if (zy <= 15 && 2 * x + dx <= 280) {
            EXPECT_EQ(g_after[static_cast<std::size_t>(zy * 640 + 2 * x + dx)], 0u);
            continue;
          }
          const bool bad = g_after[static_cast<std::size_t>(zy * 640 + 2 * x + dx)] != want;
          if (bad && wrong < 5) ADD_FAILURE() << "x " << x << " y " << y << " dy " << dy << " dx " << dx;
          wrong += bad;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(g_after[static_cast<std::size_t>(479 * 640 + 10)], 0u);
}

TEST(ZoomPicture, AReceivedPictureIsShrunkBackAfterTheKey) {
  g_zoom_mark = 0;
  TimedKeys keys;
  keys.At(3.0, {"PgDn"});
  ASSERT_EQ(rxfax::RunOnScreen(keys, ZoomBody), 0);
  // Back in place, except the corner that the bar at the end of the wait blacked out in the
  // zoomed picture (rows 0..15, columns 0..280 there: 0..7 and 0..140 here).
  int wrong = 0;
  for (int y = 0; y < 239; ++y) {
    for (int x = 0; x <= 319; ++x) {
      const bool corner = y <= 7 && x <= 140;
      const std::uint16_t want = corner ? 0 : g_before[static_cast<std::size_t>(y * 320 + x)];
      wrong += g_after[static_cast<std::size_t>(y * 640 + x)] != want;
    }
  }
  EXPECT_EQ(wrong, 0);
  // The right half and everything from the last row down are black.
  EXPECT_EQ(g_after[static_cast<std::size_t>(100 * 640 + 500)], 0u);
  EXPECT_EQ(g_after[static_cast<std::size_t>(300 * 640 + 100)], 0u);
}

TEST(ZoomPicture, EscDuringTheDoublingStopsAtOnce) {
  g_zoom_mark = 0;
  TimedKeys keys;
  keys.At(0.0, {"Esc"});
  ASSERT_EQ(rxfax::RunOnScreen(keys, ZoomBody), 0);
  // Stopped before any row was doubled: the area is as it was, nothing waited for a key.
  int wrong = 0;
  for (int y = 0; y < 239; ++y)
    for (int x = 0; x <= 319; ++x)
      wrong += g_after[static_cast<std::size_t>(y * 640 + x)] != g_before[static_cast<std::size_t>(y * 320 + x)];
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(station::LastKey.character, 27);
}

// ---- ChangePalette ----

std::vector<std::vector<std::uint16_t>> g_passes;

void PaletteBody() {
  DrawPattern(199, 99);
  g_passes = {Grab(199, 99)};
  for (int i = 0; i < 3; ++i) {
    station::ChangePalette(200, 99);
    g_passes.push_back(Grab(199, 99));
  }
}

TEST(ChangePalette, RotatesTheComponentsAndThreePassesRestoreThePicture) {
  TimedKeys keys;
  ASSERT_EQ(rxfax::RunOnScreen(keys, PaletteBody), 0);
  ASSERT_EQ(g_passes.size(), 4u);
  int rotated_wrong = 0, restored_wrong = 0, dots = 0;
  for (int y = 0; y <= 99; ++y) {
    for (int x = 0; x <= 199; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * 200 + x);
      if (x == 198) {
        dots += g_passes[3][i] == 0x5EE0;
        continue;
      }
      const std::uint16_t c = g_passes[0][i];
      const std::uint16_t r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
      rotated_wrong += g_passes[1][i] != PackRgb15(b, r, g);
      restored_wrong += g_passes[3][i] != c;
    }
  }
  EXPECT_EQ(rotated_wrong, 0);
  EXPECT_EQ(restored_wrong, 0);
  EXPECT_EQ(dots, 100);
}

void PaletteKeyBody() {
  DrawPattern(199, 99);
  g_before = Grab(199, 99);
  pc::PushKey('x', 0);
  station::ChangePalette(200, 99);
  g_after = Grab(199, 99);
}

TEST(ChangePalette, AWaitingKeyStopsAfterTheFirstRowAndStays) {
  TimedKeys keys;
  ASSERT_EQ(rxfax::RunOnScreen(keys, PaletteKeyBody), 0);
  EXPECT_NE(g_after[5], g_before[5]);              // row 0 rotated
  EXPECT_EQ(g_after[200 + 5], g_before[200 + 5]);  // row 1 untouched
  EXPECT_TRUE(pc::KeyWaiting());
}

// ---- QsoPartnerDialog ----

struct DialogCase {
  const char* typed;
  std::uint16_t mode;
  std::uint8_t count;
  std::vector<std::string> calls;  // 1..6 afterwards
};
DialogCase g_dialog;
bool g_panel = false;
std::vector<std::uint16_t> g_area_before;

void DialogBody() {
  station::ModeNumber = g_dialog.mode;
  station::QsoPartnerCount = 3;
  const char* old[] = {"", "OLD1", "OLD2", "OLD3", "OLD4", "OLD5", "OLD6"};
  for (int i = 1; i <= 6; ++i) station::QsoPartnerCalls[i] = old[i];
  DrawPattern(310, 420);
  g_area_before = Grab(300, 410);
  station::QsoPartnerDialog();
  g_after = Grab(300, 410);
  g_panel = false;
  for (int y = 430; y < 455 && !g_panel; ++y)
    for (int x = 400; x < 640 && !g_panel; ++x) g_panel = PixelWord(x, y) != 0;
}

// The typed text a few keys at a time (the keyboard buffer holds 15).
int RunDialog() {
  TimedKeys keys;
  const std::string text = g_dialog.typed;
  for (std::size_t i = 0; i < text.size(); i += 10) keys.TypeAt(0.1 * static_cast<double>(i + 1), text.substr(i, 10));
  return rxfax::RunOnScreen(keys, DialogBody);
}

TEST(QsoPartnerDialog, TakesTheCountAndTheCallsUpperCased) {
  const std::vector<DialogCase> cases = {
      {"2\rdl1abc\r\r", 26, 2, {"DL1ABC", "OLD2", "", "", "", ""}},
      {"\r\rk9xyz\r\r", 26, 3, {"OLD1", "K9XYZ", "OLD3", "", "", ""}},
      {"6\r\r\r\r\r\r\r", 26, 6, {"OLD1", "OLD2", "OLD3", "OLD4", "OLD5", "OLD6"}},
      // Not a number: no calls at all.
      {"x\r", 26, 0, {"", "", "", "", "", ""}},
      // Beyond the six places: refused, the count stays.
      {"9\r\r\r\r", 26, 3, {"OLD1", "OLD2", "OLD3", "", "", ""}},
      // A call longer than 20 characters is cut.
      {"1\rabcdefghijklmnopqrstuvwxyz\r", 26, 1, {"ABCDEFGHIJKLMNOPQRST", "", "", "", "", ""}},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.typed);
    g_dialog = c;
    ASSERT_EQ(RunDialog(), 0);
    EXPECT_EQ(station::QsoPartnerCount, c.count);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(station::QsoPartnerCalls[i], c.calls[static_cast<std::size_t>(i - 1)]) << i;
    EXPECT_EQ(g_after, g_area_before) << "the covered area is put back";
  }
}

TEST(QsoPartnerDialog, ThePanelLineOnlyAboveModeTwentyFive) {
  for (std::uint16_t mode : {25, 26, 4}) {
    g_dialog = {"1\rdl1abc\r", mode, 1, {}};
    ASSERT_EQ(RunDialog(), 0);
    EXPECT_EQ(g_panel, mode > 25) << "mode " << mode;
  }
}

// ---- HandleToneKeys and TestToneDialog ----

struct ToneSeen {
  double on_at = -1, off_at = -1, hz = 0;
  std::uint8_t character = 0;
  bool key_waiting = false;
};
ToneSeen g_tone;
std::uint8_t g_tone_key = 0;
const char* g_tone_typed = "";

void ToneBody() {
  const pc::Time start = pc::Now();
  station::LastKey = {};
  station::LastKey.character = g_tone_key;
  TypeAhead(g_tone_typed);
  station::HandleToneKeys();
  g_tone = {};
  g_tone.character = station::LastKey.character;
  g_tone.key_waiting = pc::KeyWaiting();
  for (const pc::ToneEvent& e : pc::SpeakerTimeline()) {
    if (e.t < start) continue;
    if (e.on && g_tone.on_at < 0) {
      g_tone.on_at = pc::ToSeconds(e.t - start);
      g_tone.hz = 1193181.0 / e.divisor;
    }
    if (!e.on && g_tone.on_at >= 0 && g_tone.off_at < 0) g_tone.off_at = pc::ToSeconds(e.t - start);
  }
}

TEST(HandleToneKeys, CallToneSoundsUntilAKeyAndLeavesTheKey) {
  for (std::uint8_t key : {std::uint8_t{'!'}, std::uint8_t{171}}) {
    g_tone_key = key;
    g_tone_typed = "";
    TimedKeys keys;
    keys.At(2.0, {"x"});
    ASSERT_EQ(rxfax::RunOnScreen(keys, ToneBody), 0);
    EXPECT_NEAR(g_tone.hz, 1200.0, 1.0);
    EXPECT_LT(g_tone.on_at, 0.01);
    EXPECT_NEAR(g_tone.off_at, 2.0, 0.01);
    EXPECT_EQ(g_tone.character, '!');
    EXPECT_TRUE(g_tone.key_waiting) << "the key that ended the tone is for the screen";
  }
}

TEST(HandleToneKeys, OtherKeysSoundNothing) {
  g_tone_key = 'x';
  g_tone_typed = "";
  TimedKeys keys;
  ASSERT_EQ(rxfax::RunOnScreen(keys, ToneBody), 0);
  EXPECT_LT(g_tone.on_at, 0);
  EXPECT_EQ(g_tone.character, 'x');
}

TEST(TestToneDialog, PlaysTheTypedFrequencyUntilAKey) {
  struct Case {
    const char* typed;
    double hz;  // 0: no tone
  };
  for (const Case& c : {Case{"1000\r", 1000.0}, Case{"10\r", 0.0}, Case{"\r", 0.0}}) {
    SCOPED_TRACE(c.typed);
    g_tone_key = '$';
    g_tone_typed = c.typed;
    TimedKeys keys;
    keys.At(1.5, {"Enter"});
    ASSERT_EQ(rxfax::RunOnScreen(keys, ToneBody), 0);
    if (c.hz > 0) {
      EXPECT_NEAR(g_tone.hz, c.hz, 1.0);
      EXPECT_NEAR(g_tone.off_at, 1.5, 0.01);
      EXPECT_TRUE(g_tone.key_waiting);
    } else {
      EXPECT_LT(g_tone.on_at, 0);
    }
    EXPECT_EQ(g_tone.character, '$');
  }
}

}  // namespace
