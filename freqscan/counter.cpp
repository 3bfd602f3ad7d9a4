// The frequency counter: the modem-status interrupt handler, its installation on the UART and the
// interrupt controller, the program's start and end, and the menu's five prompts.
#include <cstdint>
#include <string>

#include "common/textscreen/textscreen.h"
#include "freqscan/freqscan.h"
#include "pc/bus.h"
#include "pc/dos.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "pc/serial.h"

namespace freqscan {

std::int16_t ComPortAddress = 0x3F8;
std::string ComPortText = "$03F8";
std::uint8_t IrqNumber = 4;
std::string IrqText = "4";
const std::array<std::uint8_t, 5> IrqMaskTable = {0xF7, 0xEF, 0xDF, 0xBF, 0x7F};
void (*SavedIrqVector)() = nullptr;
std::uint16_t LastCount = 0;
std::uint32_t PeriodSum = 0;
std::uint8_t EdgeCount = 0;
volatile std::uint16_t Frequency = 0;
volatile std::uint8_t InterruptTotal = 0;
std::int16_t BottomHz = 500, TopHz = 2500;
std::uint16_t GridStepMs = 30;
std::uint16_t ColumnDelay = 0;
std::uint16_t TimebaseOption = 0;
std::uint8_t SignalSync = 0;
std::uint8_t SolidCurves = 0;
std::uint16_t MenuChoice = 0;
std::string ComPortRefused;

namespace {

std::uint16_t Port(int offset) { return static_cast<std::uint16_t>(ComPortAddress + offset); }

std::uint8_t MaskEntry() { return IrqMaskTable[static_cast<std::size_t>(IrqNumber - 3)]; }

void EndOfInterrupt() { pc::OutPort(0x20, static_cast<std::uint8_t>(0x60 + IrqNumber)); }

// Edits one field on the cursor's row at column 20, only Enter ending it; the row is cleared after.
std::string Prompt(std::string_view prompt, std::uint8_t width, std::uint8_t position, std::string_view value) {
  const int row = pc::WhereY();
  std::string text = textscreen::EditLine(20, row, width, position, prompt, value, "", "");
  pc::GotoXY(1, row);
  pc::ClrEol();
  return text;
}

}  // namespace

void ModemStatusCounter() {
  pc::DisableInterrupts();
  pc::OutPort(0x43, 0x06);
  const std::uint8_t low = pc::InPort(0x40);
  const std::uint8_t high = pc::InPort(0x40);
  const std::uint16_t count = static_cast<std::uint16_t>(low | (high << 8));
  pc::OutPort(Port(4), 0x02);
  // The count falls from 65535 and reloads: a count at or above the last one has passed a reload.
  const std::uint16_t d = count < LastCount ? static_cast<std::uint16_t>(LastCount - count)
                                            : static_cast<std::uint16_t>(65535 - count + LastCount);
  LastCount = count;
  PeriodSum += d;
  ++EdgeCount;
  if (EdgeCount == 4) {
    Frequency = PeriodSum > 8 ? static_cast<std::uint16_t>(1193181 / (PeriodSum >> 2)) : 1;
    EdgeCount = 0;
    PeriodSum = 0;
  }
  pc::InPort(Port(6));
  EndOfInterrupt();
  pc::OutPort(Port(4), 0x0A);
  InterruptTotal = static_cast<std::uint8_t>(InterruptTotal + 1);
  pc::EnableInterrupts();
}

void InstallCounter() {
  pc::SetIntVec(static_cast<std::uint8_t>(IrqNumber + 8), ModemStatusCounter);
  pc::OutPort(Port(3), 0x40);
  pc::OutPort(Port(4), 0x00);
  pc::OutPort(Port(3), static_cast<std::uint8_t>(pc::InPort(Port(3)) | 0x80));
  pc::OutPort(Port(0), 1);
  pc::OutPort(Port(1), 0);
  pc::OutPort(Port(3), static_cast<std::uint8_t>(pc::InPort(Port(3)) & 0x3F));
  pc::OutPort(Port(1), 0x08);
  pc::OutPort(Port(4), 0x0A);
  EndOfInterrupt();
  pc::OutPort(0x21, static_cast<std::uint8_t>(pc::InPort(0x21) & MaskEntry()));
  EndOfInterrupt();
  pc::OutPort(Port(4), 0x0A);
}

void RemoveCounter() {
  pc::OutPort(0x21, static_cast<std::uint8_t>(pc::InPort(0x21) | static_cast<std::uint8_t>(~MaskEntry())));
  pc::SetIntVec(static_cast<std::uint8_t>(IrqNumber + 8), SavedIrqVector);
  pc::OutPort(Port(4), 0x0A);
}

void ResetPitRate() {
  pc::DisableInterrupts();
  pc::OutPort(0x43, 0x36);
  pc::OutPort(0x40, 0xFF);
  pc::OutPort(0x40, 0xFF);
  pc::EnableInterrupts();
}

CmosClock ReadCmosClock() {
  std::uint16_t r[10];
  for (std::uint8_t i = 0; i < 10; ++i) {
    pc::OutPort(0x70, i);
    const std::uint8_t v = pc::InPort(0x71);
    r[i] = static_cast<std::uint16_t>((v & 0x0F) + 10 * (v >> 4));
  }
  return CmosClock{static_cast<std::uint16_t>(r[9] + 1900), r[8], r[7], r[4], r[2], r[0], 0};
}

void SetDosClockFromCmos() {
  const CmosClock c = ReadCmosClock();
  pc::SetTime(c.hour, c.minute, c.second, c.hundredths);
  pc::SetDate(c.year, c.month, c.day);
}

void AskIrq() {
  const std::string text = Prompt("INDTAST IRQ FOR ADR.: " + ComPortText + ": ", 1, 0, IrqText);
  const long value = pc::Val(text);
  // Only lines 3 to 7 have a mask entry; any other answer leaves the counter where it is.
  if (value < 3 || value > 7) return;
  IrqText = text.substr(0, 4);
  const auto line = static_cast<std::uint8_t>(value);
  if (line != IrqNumber) {
    RemoveCounter();
    IrqNumber = line;
    SavedIrqVector = pc::GetIntVec(static_cast<std::uint8_t>(IrqNumber + 8));
  }
  InstallCounter();
}

bool UsableComPort(std::string_view text, std::int16_t* port) {
  int code = 0;
  const long value = pc::Val(text, &code);
  // A UART's eight registers from a base above the system board's ports (timer, interrupt
  // controller, DMA) to the last base of the ISA port space.
  if (text.empty() || code != 0 || value < 0x100 || value > 0x3F8 || value % 8 != 0) return false;
  if (port != nullptr) *port = static_cast<std::int16_t>(value);
  return true;
}

bool UartAnswers(std::uint16_t base) {
  // The line control register of an 8250 or 16450 reads back what was written; where no UART
  // decodes the port, the bus reads FFh.
  const auto lcr = static_cast<std::uint16_t>(base + 3);
  const std::uint8_t saved = pc::InPort(lcr);
  pc::OutPort(lcr, 0x1B);
  const bool first = pc::InPort(lcr) == 0x1B;
  pc::OutPort(lcr, 0x03);
  const bool second = pc::InPort(lcr) == 0x03;
  pc::OutPort(lcr, saved);
  return first && second;
}

std::string ComPortRefusal(std::string_view text, std::int16_t* port) {
  int code = 0;
  pc::Val(text, &code);
  if (text.size() < 2 || text[0] != '$' || code != 0) return "NOT A HEX NUMBER";
  std::int16_t base = 0;
  if (!UsableComPort(text, &base)) return "NOT A COMPORT ADR.";
  if (!UartAnswers(static_cast<std::uint16_t>(base))) return "NO COMPORT AT THIS ADR.";
  if (port != nullptr) *port = base;
  return "";
}

void AskComPort() {
  pc::OutPort(Port(4), 0x00);
  std::string text = Prompt("INDTAST COMPORT ADR. IN HEX: ", 5, 2, ComPortText);
  if (!text.empty() && text.find('$') == std::string::npos) text = "$" + text;
  // Anything but the address of a serial port of the machine leaves the old port, and the menu
  // says why; an empty answer keeps the port without a word.
  ComPortRefused.clear();
  if (!text.empty()) {
    const std::string why = ComPortRefusal(text, &ComPortAddress);
    if (why.empty()) {
      ComPortText = text;
    } else {
      ComPortRefused = text.substr(0, 8) + " REFUSED: " + why;
    }
  }
  InstallCounter();
}

void AskBottom() {
  const std::string text = Prompt("INDTAST BUTTOM FREKVENS IN HZ: ", 5, 1, pc::Str(BottomHz, 5));
  if (!text.empty()) BottomHz = static_cast<std::int16_t>(pc::Val(text));
}

void AskTop() {
  const std::string text = Prompt("INDTAST TOP FREKVENS IN HZ: ", 5, 1, pc::Str(TopHz, 5));
  if (!text.empty()) TopHz = static_cast<std::int16_t>(pc::Val(text));
}

void AskGridStep() {
  const std::string text = Prompt("INDTAST TIMEBASE IN mS ...: ", 5, 1, pc::Str(GridStepMs, 5));
  if (!text.empty()) GridStepMs = static_cast<std::uint16_t>(pc::Val(text));
}

void ScannerMain() {
  if (pc::RegisterBGIdriver(pc::BuiltinVgaDriver()) < 0) pc::Halt(1);
  InterruptTotal = 0;
  ResetPitRate();
  ComPortText = "$03F8";
  ComPortRefused.clear();
  IrqText = "4";
  ComPortAddress = static_cast<std::int16_t>(pc::Val(ComPortText));
  IrqNumber = static_cast<std::uint8_t>(pc::Val(IrqText));
  SavedIrqVector = pc::GetIntVec(static_cast<std::uint8_t>(IrqNumber + 8));
  InstallCounter();
  pc::ClrScr();
  BottomHz = 500;
  TopHz = 2500;
  GridStepMs = 30;
  ColumnDelay = 0;
  TimebaseOption = 0;
  SignalSync = 0;
  SolidCurves = 0;
  MenuChoice = 0;
  ScannerMenu();
  ResetPitRate();
  SetDosClockFromCmos();
  RemoveCounter();
  pc::TextColor(7);
  pc::TextBackground(0);
  pc::ClrScr();
  pc::Halt(0);
}

}  // namespace freqscan
