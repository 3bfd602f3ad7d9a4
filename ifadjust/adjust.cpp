// Menus 3 and 8: the FM adjustment (a 1 Hz sweep with verdicts for the sync potentiometer and the
// converter trimmers) and the AM adjustment (a running scope trace of the converter value).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/textscreen/textscreen.h"
#include "ifadjust/ifadjust.h"
#include "pc/bus.h"
#include "pc/graph.h"
#include "pc/runtime.h"

namespace ifadjust {

FmSweepState FmState;

namespace {

using textscreen::WriteLineAt;

void WriteAt(int column, int row, std::string_view text) {
  pc::GotoXY(column, row);
  pc::Write(text);
}

// Row 11 gets a verdict: the row cleared, the first text at column 1, the second at column 40.
void SyncVerdict(std::string_view first, std::string_view second = {}) {
  WriteLineAt(1, 11, first);
  if (!second.empty()) WriteAt(40, 11, second);
}

}  // namespace

void FmApplyStep(FmSweepState& st, std::uint8_t v, std::uint8_t sync_bit) {
  const int f = st.f;
  if (sync_bit == 1) {
    st.SyncQuietAtTop = 1;
  } else {
    if (st.SyncStart == 0) st.SyncStart = st.f;
    st.SyncStop = st.f;
    if (f < 1075) st.SyncInWindow = 0;
    if (f > 1075 && f < 1325 && st.SyncInWindow == 0) st.SyncInWindow = 1;
    if (f > 1325) st.SyncInWindow = 0;
  }
  st.SyncCentre = static_cast<std::int16_t>(st.SyncStart + (st.SyncStop - st.SyncStart) / 2);

  if (v > 4 && f < 1500) st.P4Verdict = 1;
  if (v < 2 && f > 1600) st.P4Verdict = -1;
  if (v == 2 && f >= 1500 && f <= 1700) st.P4Verdict = 0;
  if (v > 28 && f < 2250) st.P1Verdict = -1;
  if (v < 26 && f > 2250) st.P1Verdict = 1;
  if (v == 26 && f >= 2150 && f <= 2350) st.P1Verdict = 0;
}

void FmShowSweepResults(FmSweepState& st) {
  st.SyncBandwidth = static_cast<std::int16_t>(st.SyncStop - st.SyncStart);
  WriteAt(1, 7, "Syncfrequens start.....: " + pc::Str(st.SyncStart, 5) + "Hz");
  WriteAt(1, 8, "Syncfrequens center....: " + pc::Str(st.SyncCentre, 5) + "Hz");
  WriteAt(1, 9, "Syncfrequens stop .....: " + pc::Str(st.SyncStop, 5) + "Hz");
  WriteAt(1, 10, "Syncfrequens bandwide..: " + pc::Str(st.SyncBandwidth, 5) + "Hz");

  const bool band_ok = st.SyncBandwidth >= 150 && st.SyncBandwidth <= 250;
  SyncVerdict("NO valid sync detected", "Turn sync pot.met.");
  if (st.SyncQuietAtTop == 1 && band_ok) SyncVerdict("Synk OK");
  if (st.SyncQuietAtTop == 1 && st.SyncBandwidth > 250)
    SyncVerdict("Turn sync pot.met. down", "Turn pot.met. against + voltage");
  if (st.SyncInWindow == 1 && st.SyncBandwidth < 150)
    SyncVerdict("Turn sync pot.met. up", std::string("Turn pot.met. against ") + static_cast<char>(246) + " voltage");

  switch (st.P4Verdict) {
    case 0: WriteLineAt(1, 19, "Tr.pot <P4> is OK "); break;
    case -1: WriteLineAt(1, 19, "Turn tr.pot <P4> counterclockwise"); break;
    case 1: WriteLineAt(1, 19, "Turn tr.pot <P4> clockwise"); break;
    default: WriteLineAt(1, 19, ""); break;
  }
  WriteLineAt(1, 20, "");
  if (st.P4Verdict == 0) {
    switch (st.P1Verdict) {
      case 0: WriteLineAt(1, 20, "Tr.pot <P1> is OK "); break;
      case 1: WriteLineAt(1, 20, "Turn tr.pot <P1> counterclockwise"); break;
      case -1: WriteLineAt(1, 20, "Turn tr.pot <P1> clockwise"); break;
      default: break;
    }
  }
  WriteLineAt(1, 24, "");
  WriteLineAt(1, 23, "");
  WriteLineAt(1, 22, "");
  if ((st.P1Verdict == 1 || st.P1Verdict == -1) && st.P4Verdict == 0) {
    WriteLineAt(0, 22, "REMARKS:");
    WriteLineAt(0, 23, "If tr.pot <P1> is turned to the counterclockwise outside position, please try");
    WriteLineAt(0, 24, "to turn <P2> to the opposite position");
  }
  if (st.P4Verdict == 0 && st.P1Verdict == 0 && st.SyncInWindow == 1 && band_ok) {
    pc::TextColor(0 + 128);
    pc::TextBackground(2);
    WriteLineAt(0, 24, "INTERFACE IS READY");
    pc::TextColor(14);
    pc::TextBackground(1);
  }
  st = FmSweepState{};
}

void FmAdjustScreen() {
  pc::TextColor(14);
  pc::TextBackground(1);
  pc::ClrScr();
  WriteLineAt(0, 1, "PROGRAM FOR ADJUSTMENT OF VELDO INTERFACE");
  WriteLineAt(0, 3, "Interface signalinput must be connected to signaloutput on the computer");
  WriteLineAt(0, 4, "and interfaceoutput (DB25) to the computers printerport");
  WriteLineAt(0, 6, "S S T V   S Y N C   P A R T");
  WriteLineAt(0, 13, "S S T V    A N A L O G / D I G I T A L    P A R T");
  WriteLineAt(0, 14, "If it is first time you run this program, please do following:");
  WriteLineAt(0, 15, "Turn tr.pot <P1> to the counterclockwise outside ");
  WriteLineAt(0, 16, "Turn brightnes pot.met. on frontpanel in centerposition");
  WriteAt(1, 5, std::string(79, static_cast<char>(205)));
  WriteAt(1, 12, std::string(79, static_cast<char>(196)));

  FmState = FmSweepState{};
  while (!pc::KeyPressed()) {
    pc::Sound(static_cast<unsigned>(FmState.f));
    FmState.SyncQuietAtTop = 0;
    StrobeConverter(19, 59);
    pc::InPort(BasePort);
    const std::uint8_t s = pc::InPort(static_cast<std::uint16_t>(BasePort + 1));
    const std::uint8_t k = pc::InPort(static_cast<std::uint16_t>(BasePort + 2));
    // Status bits 6 to 2 inverted, without the bit-7 gate of ReadAdValue.
    const auto v = static_cast<std::uint8_t>(((s & 0x7C) >> 2) ^ 0x1F);
    FmApplyStep(FmState, v, (k >> 1) & 1);
    ++FmState.f;
    if (FmState.f > 2600) {
      FmShowSweepResults(FmState);  // the state starts again at 900 Hz
    }
    pc::OutPort(BasePort, 0);
  }
  pc::NoSound();
}

void AmTestAxes() {
  pc::SetColor(7);
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 2);
  const std::string title = "ADJUSTMENT OF AM-PBC";
  pc::OutTextXY(320 - pc::TextWidth(title) / 2, 0, title);
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 0);
  for (int k = 1; k <= 32; ++k) {
    const int y = MaxY - 12 * k;
    pc::Line(35, y, MaxX - 40, y);
    const std::string label = pc::Str(k, 2);
    pc::OutTextXY(10, y - 4, label);
    pc::OutTextXY(MaxX - 24, y - 4, label);
  }
  static constexpr std::array<std::pair<int, const char*>, 3> kNotes = {{
      {40, "Place P1 on frontpanel in centerposition"},
      {50, "Pulses centerposition adjustment width Tr.2 on AM-PCB"},
      {60, "Puls hight adjustment width Tr.3 on AM-PCB"},
  }};
  for (const auto& [y, text] : kNotes) pc::OutTextXY(320 - pc::TextWidth(text) / 2, y, text);
}

void AmAdjustScreen() {
  VgaGraphicsOn();
  AmTestAxes();
  std::array<std::int16_t, 641> trace{};
  int x = 40;
  while (!pc::KeyPressed()) {
    SetBasePort();
    pc::InPort(static_cast<std::uint16_t>(BasePort + 1));
    const int v = ReadAdValue();
    pc::SetColor(0);
    pc::Line(x, 80, x, 480);
    for (int k = 1; k <= 32; ++k) pc::PutPixel(x, MaxY - 12 * k, 7);
    const auto at = static_cast<std::size_t>(x);
    trace[at + 1] = static_cast<std::int16_t>(MaxY - 12 - 12 * v);
    pc::SetColor(10);
    pc::Line(x, trace[at + 1], x, trace[at]);
    pc::OutPort(BasePort, 0);
    if (x == 40) {
      pc::SetColor(0);
      pc::Line(x, 0, x, 480);
    }
    if (++x > 600) x = 40;
  }
  pc::NoSound();
  VgaGraphicsOff();
}

}  // namespace ifadjust
