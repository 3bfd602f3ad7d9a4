// The colour SSTV line geometry, the components of a pixel, the plot of one slot, moving the
// picture down and the entry of the free-running receiver, in-process.
#include <gtest/gtest.h>

#include <string>

#include "pc/bios.h"
#include "pc/graph.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/main/state.h"
#include "station/receive/sstvfree.h"
#include "station/screen/sstvline.h"
#include "tests/support/machine_run.h"
#include "tests/support/station_folder.h"

namespace {

using namespace station;

TEST(ColourLine, TheEndedLineGivesTheSegmentsOfTheNext) {
  struct Case {
    std::uint16_t samples;  // PictureX at the line end
    std::int16_t start_offset, correction;
    std::int16_t length, second, third;
  };
  const Case cases[] = {
      {977, 5, -5, 972, 327, 649},   // M1 at its nominal clock
      {986, 16, -5, 981, 337, 658},  // S1
      {980, -7, 0, 980, 322, 651},   // a start before the first sample
      {0, 5, -5, -5, 2, -1},         // a line without samples: the third is truncated towards zero
      {12, 20, 0, 12, 18, 16},       // a line shorter than its start offset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    PictureX = c.samples;
    LineStartOffset = c.start_offset;
    LineCorrection = c.correction;
    std::uint8_t write = 0, read = 0;
    EndColourLine(write, read);
    EXPECT_EQ(Segment1Start, c.start_offset);
    EXPECT_EQ(MeasuredLineLength, c.length);
    EXPECT_EQ(Segment2Start, c.second);
    EXPECT_EQ(Segment3Start, c.third);
    // The slots swap at every line end: the line just taken is read while the next is written.
    EXPECT_EQ(write, 1);
    EXPECT_EQ(read, 0);
    EndColourLine(write, read);
    EXPECT_EQ(write, 0);
    EXPECT_EQ(read, 1);
  }
}

TEST(ColourLine, ComponentsComeFromTheThreeSegmentsInTheModesOrder) {
  Segment1Start = 5;
  Segment2Start = 327;
  Segment3Start = 649;
  PictureX = 10;
  LineBuffer[15][1] = 3;    // first segment, in the read slot
  LineBuffer[337][1] = 7;   // second
  LineBuffer[659][1] = 11;  // third
  LineBuffer[15][0] = 30;   // the slot being written is not read
  struct Case {
    std::uint8_t order, shift;
    std::uint16_t red, green, blue;
  };
  for (const Case c : {Case{1, 0, 11, 3, 7}, Case{2, 0, 3, 7, 11}, Case{1, 1, 22, 6, 14}}) {
    ComponentOrder = c.order;
    ExtraShift = c.shift;
    const ColourSample s = LineComponents(1);
    EXPECT_EQ(s.red, c.red) << int(c.order) << "/" << int(c.shift);
    EXPECT_EQ(s.green, c.green);
    EXPECT_EQ(s.blue, c.blue);
  }
  ExtraShift = 0;
  // Positions before the first cell and past the last one have no sample.
  LineBuffer[0][1] = 9;
  LineBuffer[kLineBufferCells - 1][1] = 9;
  ComponentOrder = 2;
  Segment1Start = -11;
  Segment2Start = 4096 - 10;
  Segment3Start = 4097 - 10;
  PictureX = 10;
  const ColourSample edge = LineComponents(1);
  EXPECT_EQ(edge.red, 0);    // cell -1
  EXPECT_EQ(edge.green, 9);  // cell 4096, the last one
  EXPECT_EQ(edge.blue, 0);   // cell 4097
}

// ---- on the machine ----

void (*g_body)() = nullptr;

void Program() {
  // Each run begins as a fresh load of the program does, whatever the runs before it left.
  ResetStationState();
  Settings.ScreenWidth = 640;
  Settings.ScreenHeight = 480;
  Settings.PortAddress = 0x378;
  GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver("HICOL32", nullptr));
  GraphMode = 0;
  g_body();
}

void RunOnMachine(void (*body)()) {
  testsupport::TempStationFolder folder;
  folder.Install("HICOL32.BGI");
  g_body = body;
  EXPECT_EQ(testsupport::RunHeadless(folder, Program, {{"max-seconds", "30"}}), 0);
}

std::uint16_t PixelWord(int x, int y) {
  pc::GetPixel(x, y);
  return pc::LastPixelWord();
}

struct PlotSeen {
  std::uint16_t inside = 0, right_of_picture = 0, right_of_segment = 0, negative_segment = 0;
} g_plot;

void PlotBody() {
  GraphicsOn(GraphDriver, GraphMode);
  ComponentOrder = 2;
  const auto plot_at = [](std::uint16_t x, std::int16_t second) {
    Segment1Start = 0;
    Segment2Start = second;
    Segment3Start = static_cast<std::int16_t>(second > 0 ? 2 * second : 700);
    PictureX = x;
    LineBuffer[x][0] = 31;  // red at full scale
    PlotLinePixel(0, 7);
    return PixelWord(x, 7);
  };
  g_plot.inside = plot_at(100, 330);
  g_plot.right_of_picture = plot_at(320, 400);
  g_plot.right_of_segment = plot_at(200, 200);
  g_plot.negative_segment = plot_at(50, -3);
  GraphicsOff();
}

TEST(ColourLinePlot, OnlyColumnsLeftOfTheSecondSegmentAndOfTheWidthAreDrawn) {
  RunOnMachine(PlotBody);
  EXPECT_EQ(g_plot.inside, 31u << 10);
  EXPECT_EQ(g_plot.right_of_picture, 0);
  EXPECT_EQ(g_plot.right_of_segment, 0);
  EXPECT_EQ(g_plot.negative_segment, 0);
}

struct MoveSeen {
  std::uint16_t moved_top = 0, first_row = 0, moved_right_edge = 0, beside = 0;
  std::uint16_t old_area = 0, bar_edge = 0, outside_bar = 0;
  std::uint16_t untouched_when_empty = 0, bar_when_empty = 0;
} g_move;

void MoveBody() {
  GraphicsOn(GraphDriver, GraphMode);
  // Markers in the picture, at its right edge, beside it and right of the blacked-out area.
  pc::PutPixel(3, 0, PixelColor(0x7FFF));
  pc::PutPixel(3, 1, PixelColor(0x7C00));
  pc::PutPixel(320, 10, PixelColor(0x001F));
  pc::PutPixel(321, 10, PixelColor(0x7FFF));
  pc::PutPixel(335, 5, PixelColor(0x1234));
  MovePictureDown(0, 0, 320, 240);
  g_move.moved_top = PixelWord(3, 241);
  g_move.first_row = PixelWord(3, 240);
  g_move.moved_right_edge = PixelWord(320, 250);
  g_move.beside = PixelWord(321, 250);
  g_move.old_area = PixelWord(3, 0);
  g_move.bar_edge = PixelWord(330, 10);
  g_move.outside_bar = PixelWord(335, 5);
  // Nothing moves when the last row lies above the first; the area is still blacked out.
  pc::PutPixel(3, 100, PixelColor(0x7C00));
  pc::PutPixel(3, 300, PixelColor(0x03E0));
  MovePictureDown(0, 200, 320, 100);
  g_move.untouched_when_empty = PixelWord(3, 300);
  g_move.bar_when_empty = PixelWord(3, 100);
  GraphicsOff();
}

TEST(MovePictureDown, RowsMoveDownByTheLastRowAndThePictureAreaIsBlackedOut) {
  RunOnMachine(MoveBody);
  EXPECT_EQ(g_move.moved_top, 0x7C00);
  EXPECT_EQ(g_move.first_row, 0);  // row 0 went to row 240, which the black bar covers
  EXPECT_EQ(g_move.moved_right_edge, 0x001F);
  EXPECT_EQ(g_move.beside, 0);
  EXPECT_EQ(g_move.old_area, 0);
  EXPECT_EQ(g_move.bar_edge, 0);
  EXPECT_EQ(g_move.outside_bar, 0x1234);
  EXPECT_EQ(g_move.untouched_when_empty, 0x03E0);
  EXPECT_EQ(g_move.bar_when_empty, 0);
}

struct EntrySeen {
  bool graphics_after = false;
  bool key_waiting = false;
  std::uint8_t character = 0;
  std::uint16_t marker = 0;
} g_entry;

void EntryBody() {
  GraphicsOn(GraphDriver, GraphMode);
  pc::PutPixel(10, 10, PixelColor(0x7C00));
  ModeNumber = 27;
  LastKey.character = 'q';
  pc::PushKey('x', 0x2D);
  ReceiveSstvFreeRun();
  g_entry.key_waiting = pc::KeyPressed();
  g_entry.character = LastKey.character;
  g_entry.marker = PixelWord(10, 10);
  GraphicsOff();
}

TEST(ReceiveSstvFreeRun, AKeyWaitingOnEntryReturnsAtOnceAndDrawsNothing) {
  RunOnMachine(EntryBody);
  EXPECT_TRUE(g_entry.key_waiting);
  EXPECT_EQ(g_entry.character, 'q');
  EXPECT_EQ(g_entry.marker, 0x7C00);
}

}  // namespace
