// The scanner's menu and its displays: sweeps of the frequency against time, the spectrum and
// the running average in text mode.
#include <cmath>
#include <cstdint>
#include <string>

#include "common/textscreen/textscreen.h"
#include "freqscan/freqscan.h"
#include "pc/bios.h"
#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "pc/runtime.h"

namespace freqscan {

const std::string MenuKeyList = " 1234567890fFgGiIcCbBtTlLsSqQ\x1b\r";
std::uint16_t LastTotal = 0;
std::int16_t PreviousY = 0;
std::uint8_t FirstColumnDone = 0;
std::uint16_t SweepStartTick = 0, SweepEndTick = 0;
std::array<std::uint16_t, 256> FreqRing{};
std::uint8_t RingIndex = 0;
std::array<std::uint16_t, 640> SpectrumBins{};

namespace {

std::uint8_t g_key = 0;
std::uint8_t g_trigger_seen = 0;

struct TimebasePreset {
  char key;
  std::uint16_t delay, option, grid;
};
constexpr TimebasePreset kTimebasePresets[] = {
    {'4', 0, 0, 50},     {'5', 1, 2, 100},    {'6', 5, 5, 200},      {'7', 14, 10, 500},
    {'8', 51, 25, 1000}, {'9', 95, 50, 2500}, {'0', 165, 100, 5000},
};

const char* const kTimebaseLines[] = {
    "  4: TIMEBASE MAX SPEED", "  5: TIMEBASE   2 SEC", "  6: TIMEBASE   5 SEC", "  7: TIMEBASE  10 SEC",
    "  8: TIMEBASE  25 SEC",   "  9: TIMEBASE  50 SEC", "  0: TIMEBASE 100 SEC",
};

double g_hz_per_pixel = 1;

void SolidLines() { pc::SetLineStyle(pc::SolidLn, 0, pc::NormWidth); }

// Reads the modem-status register, clears its DSR change bit and writes the value back.
void ModemStatusStep() {
  const auto port = static_cast<std::uint16_t>(ComPortAddress + 6);
  const std::uint8_t v = pc::InPort(port);
  pc::OutPort(port, static_cast<std::uint8_t>(v & ~0x02));
}

void SetSweepScale() {
  int span = TopHz - BottomHz;
  if (span < 480) span = 480;
  g_hz_per_pixel = span / 480.0;
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

// One column of a sweep. below: the row count of a value under BottomHz.
void SweepColumn(int i, bool mark_above, int below) {
  ModemStatusStep();
  int d = Frequency - BottomHz;
  const int y = d < 0 ? below : Round(d / g_hz_per_pixel);
  pc::SetColor(0);
  pc::Line(i, 0, i, 480);
  pc::SetColor(10);
  if (FirstColumnDone == 0) PreviousY = static_cast<std::int16_t>(480 - y);
  if (SolidCurves == 1) {
    pc::Line(i, 480 - y, i, 480);
  } else {
    pc::Line(i, PreviousY, i, 480 - y);
  }
  PreviousY = static_cast<std::int16_t>(480 - y);
  GridDots(static_cast<std::uint16_t>(i));
  if (mark_above && y > 470) pc::PutPixel(i, 0, 12);
  FirstColumnDone = 1;
  if (ColumnDelay > 0) pc::Delay(ColumnDelay);
}

bool Triggered() { return g_trigger_seen == 1 || Frequency > BottomHz || pc::KeyPressed(); }

// Columns 0..600 of one sweep; a waiting key stops it after the current column. With sync each
// column waits for the signal until it has once risen above BottomHz.
void SweepColumns(bool sync, bool mark_above) {
  SweepStartTick = pc::BiosTickWord();
  for (int i = 0; i <= 600; ++i) {
    if (sync) {
      while (!Triggered()) ModemStatusStep();
      g_trigger_seen = 1;
    }
    SweepColumn(i, mark_above, sync ? 0 : 1);
    if (pc::KeyPressed()) break;
  }
  SweepEndTick = pc::BiosTickWord();
}

void WaitForSpace() {
  while (pc::ReadKey() != ' ') {
  }
}

void ContinuousSweep(bool sync) {
  ScannerGraphicsOn();
  SetSweepScale();
  SweepAxes();
  if (sync) {
    PreviousY = 0;
    g_trigger_seen = 0;
  } else {
    FirstColumnDone = 0;
  }
  for (;;) {
    SweepColumns(sync, sync);
    if (!pc::KeyPressed()) continue;
    g_key = pc::ReadKey();
    if (g_key == ' ') {
      WaitForSpace();
      continue;
    }
    MenuChoice = MenuKeyPosition(g_key);
    break;
  }
  ScannerGraphicsOff();
}

void StopWords() {
  pc::SetColor(12);
  pc::OutTextXY(604, 389, "STOP");
  pc::OutTextXY(604, 397, "SCAN");
  pc::OutTextXY(604, 405, "PRESS");
  pc::OutTextXY(604, 413, " <Q>");
  pc::OutTextXY(604, 421, " KEY");
}

void OneSweep(bool sync) {
  ScannerGraphicsOn();
  SetSweepScale();
  SweepAxes();
  PreviousY = 0;
  if (!sync) FirstColumnDone = 0;
  StopWords();
  for (;;) {
    if (sync) {
      g_trigger_seen = 0;
      Frequency = 0;
      while (!Triggered()) ModemStatusStep();
    }
    SweepColumns(false, true);
    if (!pc::KeyPressed()) SweepFooter(static_cast<std::uint16_t>(SweepEndTick - SweepStartTick));
    pc::SetColor(12);
    pc::OutTextXY(604, 440, " NEW");
    pc::OutTextXY(604, 448, "SCAN");
    pc::OutTextXY(604, 456, "PRESS");
    pc::OutTextXY(604, 464, "SPACE");
    pc::OutTextXY(604, 472, " BAR");
    do {
      g_key = pc::ReadKey();
      if (sync) Frequency = 0;
      MenuChoice = MenuKeyPosition(g_key);
    } while (MenuChoice == 0);
    pc::SetFillStyle(pc::EmptyFill, 0);
    pc::Bar(601, 438, 640, 480);
    if (g_key != ' ') break;
  }
  ScannerGraphicsOff();
}

void MenuLine(int row, std::string_view label, std::string_view value, std::string_view unit = {}) {
  pc::TextColor(14);
  textscreen::WriteLineAt(20, row, label);
  pc::TextColor(10);
  pc::Write(value);
  pc::TextColor(14);
  pc::Write(unit);
}

void DrawMenu() {
  pc::TextColor(14);
  pc::TextBackground(1);
  pc::ClrScr();
  textscreen::WriteLineAt(0, 1, "FREQUENCY SCANNER ON COMPORT");
  textscreen::WriteLineAt(20, 3, "  1: SHOW FREKVENSSPECTRUM");
  textscreen::WriteLineAt(20, 4, "  2: SHOW GRAPHICS ONE SWEEP");
  textscreen::WriteLineAt(20, 5, "  3: SHOW GRAPHICS CONTINUE SWEEP");
  for (int k = 0; k < 7; ++k) {
    pc::TextColor(kTimebasePresets[k].option == TimebaseOption ? 10 : 14);
    textscreen::WriteLineAt(20, 6 + k, kTimebaseLines[k]);
  }
  MenuLine(13, "  S: SIGNAL SYNC IS ", SignalSync == 1 ? "ON " : "OFF");
  pc::TextColor(14);
  textscreen::WriteLineAt(20, 14, SolidCurves == 1 ? "  L: GRAPHICS SOLID CURVES" : "  L: GRAPHICS SCOPE CURVES");
  MenuLine(15, "  G: TIMEBASE GRAD .....: ", pc::Str(GridStepMs, 5), " mS");
  MenuLine(16, "  B: BUTTOM FREQ........: ", pc::Str(BottomHz, 5), " Hz");
  MenuLine(17, "  T: TOP FREQ...........: ", pc::Str(TopHz), " Hz");
  MenuLine(18, "  C: CHANGE COMPORT ADR.: ", ComPortText);
  MenuLine(19, "  I: CHANGE IRQ NO......: ", IrqText);
  pc::TextColor(14);
  textscreen::WriteLineAt(20, 20, "  F: SHOW FREQUENCY");
  textscreen::WriteLineAt(20, 21, "ESC: EXIT");
  if (!ComPortRefused.empty()) {
    pc::TextColor(12);
    textscreen::WriteLineAt(20, 22, "  C: " + ComPortRefused);
    pc::TextColor(14);
  }
  textscreen::WriteLineAt(25, 23, "SELECT MENU: ");
}

}  // namespace

std::uint16_t MenuKeyPosition(std::uint8_t key) {
  const auto at = MenuKeyList.find(static_cast<char>(key));
  return at == std::string::npos ? 0 : static_cast<std::uint16_t>(at + 1);
}

int SweepY(std::uint16_t frequency) {
  SetSweepScale();
  const int d = frequency - BottomHz;
  return d < 0 ? 1 : Round(d / g_hz_per_pixel);
}

void ScannerMenu() {
  for (;;) {
    DrawMenu();
    std::uint8_t key;
    if (MenuChoice == 0) {
      do {
        key = pc::ReadKey();
      } while (MenuKeyPosition(key) == 0);
      MenuChoice = 0;
    } else {
      key = static_cast<std::uint8_t>(MenuKeyList[MenuChoice - 1u]);
    }
    ComPortRefused.clear();  // said once
    switch (key) {
      case '1': SpectrumDisplay(); break;
      case '2':
        if (SignalSync == 1) {
          OneSweepSync();
        } else {
          OneSweepFree();
        }
        continue;
      case '3':
        if (SignalSync == 1) {
          ContinuousSyncSweep();
        } else {
          ContinuousFreeSweep();
        }
        continue;
      case 'b':
      case 'B': AskBottom(); break;
      case 't':
      case 'T': AskTop(); break;
      case 'g':
      case 'G': AskGridStep(); break;
      case 'c':
      case 'C': AskComPort(); break;
      case 'i':
      case 'I': AskIrq(); break;
      case 'f':
      case 'F': ShowFrequencyScreen(); break;
      case 'l':
      case 'L': SolidCurves = SolidCurves == 1 ? 0 : 1; break;
      case 's':
      case 'S': SignalSync = SignalSync == 1 ? 0 : 1; break;
      case 27: MenuChoice = 0; return;
      default:
        for (const TimebasePreset& p : kTimebasePresets) {
          if (p.key == static_cast<char>(key)) {
            ColumnDelay = p.delay;
            TimebaseOption = p.option;
            GridStepMs = p.grid;
          }
        }
        break;
    }
    MenuChoice = 0;
  }
}

void ScannerGraphicsOn() {
  int driver = pc::VGA, mode = pc::VGAHi;
  pc::InitGraph(driver, mode, "");
  if (pc::GraphResult() != pc::grOk) {
    pc::ClrScr();
    pc::GotoXY(1, 11);
    pc::Writeln("Cant find VGA-driver \"EGAVGA.BGI\"");
    pc::Writeln();
    pc::Delay(1000);
    pc::Halt(1);
  }
}

void ScannerGraphicsOff() { pc::CloseGraph(); }

void ContinuousFreeSweep() { ContinuousSweep(false); }
void ContinuousSyncSweep() { ContinuousSweep(true); }
void OneSweepFree() { OneSweep(false); }
void OneSweepSync() { OneSweep(true); }

void SweepAxes() {
  pc::SetColor(9);
  pc::SetLineStyle(pc::UserBitLn, 0x8080, pc::NormWidth);
  for (int k = 0; k <= 9; ++k) pc::Line(0, 48 * k, 600, 48 * k);
  const auto step = static_cast<std::int16_t>(static_cast<std::int16_t>(TopHz - BottomHz) / 10);
  for (int k = 0; k <= 9; ++k) {
    const auto label = static_cast<std::int16_t>((k + 1) * step + BottomHz);
    pc::OutTextXY(600, k == 9 ? 0 : 477 - 48 * (k + 1), pc::Str(label, 5));
  }
  SolidLines();
}

void GridDots(std::uint16_t column) {
  if (column % 8 != 0) return;
  for (int k = 0; k <= 9; ++k) pc::PutPixel(column, 48 * k, 9);
}

void SweepFooter(std::uint16_t ticks) {
  pc::SetColor(7);
  pc::SetFillStyle(pc::EmptyFill, 0);
  const double ms_per_column = ticks * 54.8 / 640;
  pc::SetLineStyle(pc::UserBitLn, 0x8888, pc::NormWidth);
  std::int32_t next = 0;
  for (int x = 0; x <= 599; ++x) {
    if (std::lround(x * ms_per_column) >= next) {
      pc::Line(x, 0, x, 450);
      next += GridStepMs;
    }
  }
  const std::string line_time = pc::StrReal(ticks * 55.0, 8, 2);
  const std::string time_base = pc::Str(GridStepMs, 5);
  pc::Bar(0, 468, 370, 480);
  pc::OutTextXY(0, 471, "LINETIME: " + line_time + " mS");
  pc::OutTextXY(200, 471, "TIMEBASE: " + time_base + " mS");
  SolidLines();
}

void SpectrumAxes() {
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 0);
  pc::SetColor(14);
  pc::SetLineStyle(pc::UserBitLn, 0xFFFF, pc::NormWidth);
  pc::Line(0, 455, 640, 455);
  pc::Line(639, 455, 639, 460);
  for (int i = 0; i <= 9; ++i) pc::Line(64 * i, 455, 64 * i, 460);
  const auto step = static_cast<std::int16_t>(static_cast<std::int16_t>(TopHz - BottomHz) / 10);
  for (int i = 0; i <= 10; ++i) {
    const std::string label = pc::Str(static_cast<std::int16_t>(i * step + BottomHz));
    const int w = pc::TextWidth(label);
    const int x = i == 0 ? 0 : i == 10 ? 640 - w : 64 * i - w / 2;
    pc::OutTextXY(x, 462, label);
  }
  pc::OutTextXY(318, 472, "Hz");
  pc::SetColor(9);
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 2);
  const std::string title = "FREQUENCY SPECTRUM ANALYSE";
  pc::OutTextXY(320 - pc::TextWidth(title) / 2, 0, title);
  pc::SetTextStyle(pc::SmallFont, pc::HorizDir, 2);
  const std::string clear = "CLEAR SCREEN PRESS <C> KEY";
  pc::OutTextXY(640 - pc::TextWidth(clear), 473, clear);
  pc::OutTextXY(0, 473, "PAUSE PRESS <SPACE> KEY");
  SolidLines();
}

void SpectrumDisplay() {
  ScannerGraphicsOn();
  InterruptTotal = static_cast<std::uint8_t>(LastTotal);
  for (bool restart = true; restart;) {
    restart = false;
    pc::ClearDevice();
    PreviousY = 0;
    int span = TopHz - BottomHz;
    if (span < 640) span = 640;
    const double hz_per_column = span / 640.0;
    SpectrumBins.fill(0);
    SpectrumAxes();
    for (;;) {
      const int x = pc::Random(640);
      ModemStatusStep();
      if (InterruptTotal != LastTotal) {
        const auto v = static_cast<std::uint16_t>(Frequency - BottomHz);
        const long n = std::lround(v / hz_per_column);
        if (n < 640 && SpectrumBins[static_cast<std::size_t>(n)] < 410) {
          auto& bin = SpectrumBins[static_cast<std::size_t>(n)];
          bin = static_cast<std::uint16_t>(bin + 2);
          pc::SetColor(10);
          pc::Line(static_cast<int>(n), 453 - bin, static_cast<int>(n), 453);
        }
      }
      auto& bin = SpectrumBins[static_cast<std::size_t>(x)];
      if (bin > 0) {
        bin = static_cast<std::uint16_t>(bin - 2);
        pc::PutPixel(x, 452 - bin, 1);
        pc::PutPixel(x, 451 - bin, 1);
      }
      if (!pc::KeyPressed()) continue;
      g_key = pc::ReadKey();
      if (g_key == ' ') {
        WaitForSpace();
        continue;
      }
      if (g_key == 'c' || g_key == 'C') {
        restart = true;
        break;
      }
      MenuChoice = MenuKeyPosition(g_key);
      break;
    }
  }
  ScannerGraphicsOff();
}

void ShowFrequencyScreen() {
  textscreen::HideCursor();
  pc::ClrScr();
  RingIndex = 0;
  FreqRing.fill(0);
  textscreen::WriteLineAt(0, 5, "SHOW FREQUENCY ON COMPORT WITH ADR: " + ComPortText);
  textscreen::WriteLineAt(0, 24, "MAIN MENU THEN PRESS <Q> KEY");
  textscreen::WriteLineAt(0, 25, "EXIT THEN PRESS <ESC> KEY");
  // A pass lasts about half a millisecond (the loop over the 256 values), shorter than the time
  // between the interrupts of a signal below 1 kHz: a value counts as measured when an interrupt
  // came in any of the passes since the value was last shown, and only a signal that has stopped
  // for all of them shows 0.
  bool interrupted = false;
  while (!pc::KeyPressed()) {
    ModemStatusStep();
    FreqRing[RingIndex] = static_cast<std::uint16_t>(Frequency + 1);
    RingIndex = static_cast<std::uint8_t>(RingIndex + 1);
    std::uint32_t sum = 0;
    for (std::uint16_t v : FreqRing) {
      sum += v;
      pc::Spend(pc::cost::kLoopRound);  // each word is read from memory; interrupts come between
    }
    if (InterruptTotal != LastTotal) interrupted = true;
    if (RingIndex == 255) {
      const std::uint32_t average = interrupted ? sum / 256 : 0;
      pc::GotoXY(30, 10);
      pc::Write("FREQENCY: " + pc::Str(static_cast<long>(average), 8) + " Hz");
      interrupted = false;
    }
    LastTotal = InterruptTotal;
  }
  textscreen::RestoreCursor();
}

}  // namespace freqscan
