// IFADJUST's routines inside a headless machine: the converter decoding, the address texts, the
// binary status pass against a scripted port, the FM sweep's verdicts for given responses, the
// tone of the DC screens and the AM scope trace.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ifadjust/ifadjust.h"
#include "pc/bios.h"
#include "pc/bus.h"
#include "pc/graph.h"
#include "pc/interface.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "pc/runtime.h"
#include "tests/support/png_image.h"
#include "tests/support/station_folder.h"

namespace ifadjust {
namespace {

using testsupport::TempStationFolder;

// A printer port whose status and control lines the test sets.
struct ScriptedPort : pc::PortDevice {
  std::uint16_t base = 0x278;
  std::uint8_t data = 0, status = 0xFF, control = 0xCE;
  std::uint8_t In(std::uint16_t port) override {
    if (port == base) return data;
    return port == base + 1 ? status : control;
  }
  void Out(std::uint16_t port, std::uint8_t value) override {
    if (port == base) data = value;
  }
};

ScriptedPort g_port;
std::function<void()> g_body;

void Body() {
  pc::RegisterPorts(g_port.base, static_cast<std::uint16_t>(g_port.base + 2), &g_port);
  BaseAddressText = "$278";
  BasePort = g_port.base;
  g_body();
}

// Runs body in a fresh headless machine whose port 278h is the scripted one.
int RunInMachine(std::function<void()> body, std::vector<std::pair<std::string, std::string>> options = {}) {
  TempStationFolder folder;
  pc::Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  o.Set("max-seconds", "30");
  for (const auto& [name, value] : options) o.Set(name, value);
  g_port = ScriptedPort{};
  g_body = std::move(body);
  return pc::RunProgramWith(o, pc::ProgramInfo{"IFADJUST.EXE"}, Body);
}

std::string Row(int row) {
  std::string text;
  for (int x = 1; x <= pc::kTextColumns; ++x) text += static_cast<char>(pc::TextCell(x, row) & 0xFF);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(IfadjustDecoding, ConverterValueFromStatus) {
  struct Case {
    std::uint8_t status;
    int value;
  };
  // Bit 2 counts only while bit 7 is set; all bits inverted.
  for (const Case c : {Case{0xFF, 0}, Case{0x00, 31}, Case{0x80, 31}, Case{0x84, 30}, Case{0x04, 31}, Case{0x7C, 1},
                       Case{0xFC, 0}, Case{0x40, 15}}) {
    EXPECT_EQ(AdValueOf(c.status), c.value) << std::hex << int(c.status);
  }
  for (int v = 0; v <= 31; ++v) EXPECT_EQ(AdValueOf(pc::StatusForLevel(v)), v);
}

TEST(IfadjustDecoding, BinaryTextGroupsTheNibbles) {
  EXPECT_EQ(BinaryText(5), "0000-0101");
  EXPECT_EQ(BinaryText(255), "1111-1111");
  EXPECT_EQ(BinaryText(0xA5), "1010-0101");
  EXPECT_EQ(BinaryText(0), "0000-0000");
}

TEST(IfadjustAddress, TextsAndTheirPorts) {
  EXPECT_EQ(AddressTextFor("278"), "$278");
  EXPECT_EQ(AddressTextFor("$3BC"), "$3BC");
  EXPECT_EQ(AddressTextFor("3bc"), "$3bc");
  struct Case {
    const char* text;
    bool usable;
    std::uint16_t port;
  };
  for (const Case c : {Case{"$0378", true, 0x378}, Case{"$3bc", true, 0x3BC}, Case{"$278", true, 0x278},
                       Case{"$XYZ", false, 0}, Case{"$", false, 0}, Case{"3$BC", false, 0}, Case{"$0", false, 0},
                       Case{"$2", false, 0}, Case{"$3", true, 3}, Case{"$FFFF", false, 0}, Case{"$12345", false, 0}}) {
    std::uint16_t port = 0;
    EXPECT_EQ(UsableAddress(c.text, &port), c.usable) << c.text;
    if (c.usable) {
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
}

TEST(IfadjustBinaryStatus, ShowsRegistersAndHoldsASyncDropForTenPasses) {
  std::vector<int> held;
  std::string row8, row15, row18, row22;
  ASSERT_EQ(RunInMachine([&] {
              StatusPassCounter = 0;
              HeldSyncValue = 1;
              g_port.status = pc::StatusForLevel(9);
              g_port.control = 0xCC;  // sync active for one pass
              BinaryStatusPass();
              held.push_back(HeldSyncValue);
              row8 = Row(8);
              row15 = Row(15);
              row18 = Row(18);
              row22 = Row(22);
              g_port.control = 0xCE;
              for (int i = 0; i < 12; ++i) {
                BinaryStatusPass();
                held.push_back(HeldSyncValue);
              }
            }),
            0);
  // Status of level 9: 80h or (22 shl 2) = D8h.
  EXPECT_EQ(row8, "BASE + 1   216   39      1101-1000");
  EXPECT_EQ(row15, "A/D value:  22   9    Binary: 0000-1001      Sync 1: 0");
  // Bit 4 of 9 is 0; the marker block at column 44 + 9.
  EXPECT_EQ(row18.substr(0, 24), "A/D bit 4    Pin 10    0");
  ASSERT_EQ(row18.size(), 53u);
  EXPECT_EQ(static_cast<std::uint8_t>(row18[52]), 219);
  EXPECT_EQ(row18.find_first_not_of(' ', 24), 52u);
  EXPECT_EQ(row22, "Syncbit      Pin 14    0");
  // Held at 0 for passes with counter 1..9, released on the pass where it is 10.
  const std::vector<int> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1};
  EXPECT_EQ(held, expected);
}

// A sweep of the FM screen with the given responses, then its result rows.
struct Response {
  int sync_from = 0, sync_to = -1;  // inclusive band of an active sync line
  bool sync_at_top = false;
  std::function<int(int)> level = [](int) { return 10; };
};

// A row as WriteLineAt centres the text.
std::string Centred(const std::string& text) { return std::string(39 - text.size() / 2, ' ') + text; }

std::vector<std::string> SweepRows(const Response& r) {
  std::vector<std::string> rows(26);
  EXPECT_EQ(RunInMachine([&] {
              pc::ClrScr();
              FmSweepState st;
              for (; st.f <= 2600; ++st.f) {
                const bool active = (st.f >= r.sync_from && st.f <= r.sync_to) || (r.sync_at_top && st.f == 2600);
                st.SyncQuietAtTop = 0;
                FmApplyStep(st, static_cast<std::uint8_t>(r.level(st.f)), active ? 0 : 1);
              }
              FmShowSweepResults(st);
              EXPECT_EQ(st.f, 900);
              EXPECT_EQ(st.SyncStart, 0);
              EXPECT_EQ(st.P4Verdict, kNoVerdict);
              for (int y = 1; y <= 25; ++y) rows[static_cast<std::size_t>(y)] = Row(y);
            }),
            0);
  return rows;
}

int GoodLevel(int f) {
  if (f <= 1700) return 2;
  if (f < 2150) return 10;
  if (f <= 2350) return 26;
  return 27;
}

TEST(IfadjustFmSweep, SyncVerdicts) {
  struct Case {
    Response r;
    const char* start;
    const char* centre;
    const char* stop;
    const char* width;
    std::string verdict;
  };
  const std::string minus_voltage = std::string("Turn pot.met. against ") + static_cast<char>(246) + " voltage";
  const std::vector<Case> cases = {
      {{1150, 1330}, " 1150Hz", " 1240Hz", " 1330Hz", "  180Hz", "Synk OK"},
      {{1100, 1400},
       " 1100Hz",
       " 1250Hz",
       " 1400Hz",
       "  300Hz",
       "Turn sync pot.met. down                Turn pot.met. against + voltage"},
      {{1200, 1250},
       " 1200Hz",
       " 1225Hz",
       " 1250Hz",
       "   50Hz",
       "Turn sync pot.met. up                  " + minus_voltage},
      {{0, -1},
       "    0Hz",
       "    0Hz",
       "    0Hz",
       "    0Hz",
       "NO valid sync detected                 Turn sync pot.met."},
      // Active at the top: neither "Synk OK" nor "down" can show.
      {{1100, 1300, true},
       " 1100Hz",
       " 1850Hz",
       " 2600Hz",
       " 1500Hz",
       "NO valid sync detected                 Turn sync pot.met."},
      {{1120, 1300, true},
       " 1120Hz",
       " 1860Hz",
       " 2600Hz",
       " 1480Hz",
       "NO valid sync detected                 Turn sync pot.met."},
  };
  for (const Case& c : cases) {
    const auto rows = SweepRows(c.r);
    SCOPED_TRACE(c.r.sync_from);
    EXPECT_EQ(rows[7], std::string("Syncfrequens start.....: ") + c.start);
    EXPECT_EQ(rows[8], std::string("Syncfrequens center....: ") + c.centre);
    EXPECT_EQ(rows[9], std::string("Syncfrequens stop .....: ") + c.stop);
    EXPECT_EQ(rows[10], std::string("Syncfrequens bandwide..: ") + c.width);
    EXPECT_EQ(rows[11], c.verdict);
    // The response at 1326..1330 (or anything above the window) keeps the interface from being ready.
    EXPECT_EQ(rows[24].find("INTERFACE IS READY"), std::string::npos);
  }
}

TEST(IfadjustFmSweep, TrimmerVerdictsAndReady) {
  struct Case {
    const char* name;
    std::function<int(int)> level;
    const char* row19;
    const char* row20;
    bool remarks;
  };
  const std::vector<Case> cases = {
      {"good", GoodLevel, "Tr.pot <P4> is OK", "Tr.pot <P1> is OK", false},
      {"low end too high", [](int f) { return f < 1500 ? 5 : GoodLevel(f); }, "Tr.pot <P4> is OK", "Tr.pot <P1> is OK",
       false},
      {"low end too low", [](int f) { return f > 1600 && f < 2150 ? 1 : GoodLevel(f); },
       "Turn tr.pot <P4> counterclockwise", "", false},
      {"low end too high, never 2", [](int f) { return f < 1500    ? 5
                                                       : f <= 1700 ? 3
                                                                   : GoodLevel(f); },
       "Turn tr.pot <P4> clockwise", "", false},
      {"top too low", [](int f) { return f > 2250 ? 25 : GoodLevel(f); }, "Tr.pot <P4> is OK",
       "Turn tr.pot <P1> counterclockwise", true},
      {"top too high",
       [](int f) {
         return f >= 2100 && f < 2150 ? 29 : f > 2350 ? 26 : GoodLevel(f) == 26 ? 27 : GoodLevel(f);
       },
       "Tr.pot <P4> is OK", "Turn tr.pot <P1> clockwise", true},
      {"no converter", [](int) { return 0; }, "Turn tr.pot <P4> counterclockwise", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Response r{1100, 1300};
    r.level = c.level;
    const auto rows = SweepRows(r);
    EXPECT_EQ(rows[11], "Synk OK");
    EXPECT_EQ(rows[19], c.row19);
    EXPECT_EQ(rows[20], c.row20);
    EXPECT_EQ(rows[22].find("REMARKS:") != std::string::npos, c.remarks);
    if (c.remarks) {
      EXPECT_EQ(rows[23], Centred("If tr.pot <P1> is turned to the counterclockwise outside position, please try"));
      EXPECT_EQ(rows[24], Centred("to turn <P2> to the opposite position"));
    }
    const bool ready = c.row19 == std::string("Tr.pot <P4> is OK") && c.row20 == std::string("Tr.pot <P1> is OK");
    EXPECT_EQ(rows[24], ready ? Centred("INTERFACE IS READY") : (c.remarks ? rows[24] : ""));
  }
}

TEST(IfadjustFmSweep, ReadyBlinksBlackOnGreen) {
  std::uint16_t cell = 0, before = 0;
  ASSERT_EQ(RunInMachine([&] {
              pc::TextColor(14);
              pc::TextBackground(1);
              FmSweepState st;
              for (; st.f <= 2600; ++st.f)
                FmApplyStep(st, static_cast<std::uint8_t>(GoodLevel(st.f)), st.f >= 1100 && st.f <= 1300 ? 0 : 1);
              st.SyncQuietAtTop = 1;
              FmShowSweepResults(st);
              cell = pc::TextCell(31, 24);
              before = pc::TextCell(1, 19);
              EXPECT_EQ(pc::TextAttr, 0x1E);
            }),
            0);
  EXPECT_EQ(cell, 0xA0 << 8 | 'I');
  EXPECT_EQ(before >> 8, 0x1E);
}

TEST(IfadjustDcScreens, ToneSoundsWhileShownAndStopsOnTheKey) {
  for (unsigned hz : {1200u, 1500u, 2300u}) {
    std::vector<pc::ToneEvent> timeline;
    std::string row3;
    int keys_left = 0;
    ASSERT_EQ(RunInMachine([&] {
                pc::PushKey('x', 0x2D);
                DcMeasurementScreen(hz);
                timeline = pc::SpeakerTimeline();
                row3 = Row(3);
                keys_left = pc::KeysWaiting();
              }),
              0);
    EXPECT_EQ(row3, "                              Tone is now " + std::to_string(hz) + " Hz");
    EXPECT_EQ(keys_left, 1);  // the key stays for the menu
    ASSERT_GE(timeline.size(), 2u);
    const pc::ToneEvent& on = timeline[timeline.size() - 2];
    EXPECT_TRUE(on.on);
    EXPECT_NEAR(1193181.0 / on.divisor, hz, hz * 0.005);
    EXPECT_FALSE(timeline.back().on);
  }
}

TEST(IfadjustAmScope, ConstantValueDrawsAHorizontalTrace) {
  TempStationFolder out;
  const std::string snap = (out / "am.png").string();
  out.WriteFile("keys.txt", "wait 1\nsnap " + snap + "\nwait 0.1\nkey Space\n");
  std::uint8_t key = 0;
  const int code = RunInMachine(
      [&] {
        g_port.status = pc::StatusForLevel(10);
        pc::RegisterBGIdriver(pc::BuiltinVgaDriver());
        AmAdjustScreen();
        key = pc::ReadKey();
      },
      {{"script", (out / "keys.txt").string()}});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(key, ' ');
  const testsupport::RgbImage image = testsupport::ReadPng(snap);
  const int trace_y = 479 - 132;
  int green = 0;
  for (int x = 41; x <= 600; ++x) {
    const std::uint8_t* p = image.at(x, trace_y);
    if (p[0] < 128 && p[1] > 200 && p[2] < 128) ++green;
    // Nothing else of the trace in the column: the rows around it are not green.
    const std::uint8_t* above = image.at(x, trace_y - 6);
    EXPECT_FALSE(above[1] > 200 && above[0] < 128) << x;
  }
  EXPECT_GE(green, 550);
}

}  // namespace
}  // namespace ifadjust
