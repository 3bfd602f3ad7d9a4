// IFADJUST's frame: start and end, the menu, the base address and the port primitives.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/textscreen/textscreen.h"
#include "ifadjust/ifadjust.h"
#include "pc/bios.h"
#include "pc/bus.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/runtime.h"

namespace ifadjust {

std::string BaseAddressText = "$0378";
std::uint16_t BasePort = 0x378;
std::uint16_t LastTimerStep = 0;
int MaxColor = 0, MaxX = 0, MaxY = 0;

namespace {

constexpr const char* kDefaultAddress = "$0378";
std::uint8_t g_start_mode = 3;

// Block-letter banners, seven rows: '#' full block, '[' left half block, ']' right half block.
constexpr std::array<const char*, 7> kVeldoBanner = {
    "##     ## ###### ##     #####   ]#####[      ", "]#[   ]#[ ##     ##     ##  ]#[ ##   ##      ",
    " ##   ##  ##     ##     ##   ## ##   ##      ", " ]#[ ]#[  #####  ##     ##   ## ##   ## #####",
    "  ## ##   ##     ##     ##   ## ##   ##      ", "  ]###[   ##     ##     ##  ]#[ ##   ##      ",
    "   ]#[    ###### ###### #####   ]#####[      ",
};
constexpr std::array<const char*, 7> kTestBanner = {
    "####### ######  ##### #######", "  ###   ##     ##       ###  ", "  ###   ##     ##       ###  ",
    "  ###   #####   ####    ###  ", "  ###   ##         ##   ###  ", "  ###   ##         ##   ###  ",
    "  ###   ###### #####    ###  ",
};

std::string BlockText(std::string_view pattern) {
  std::string out;
  for (char c : pattern) {
    switch (c) {
      case '#': out += static_cast<char>(219); break;
      case '[': out += static_cast<char>(221); break;
      case ']': out += static_cast<char>(222); break;
      default: out += ' '; break;
    }
  }
  return out;
}

void WriteAt(int column, int row, std::string_view text) {
  pc::GotoXY(column, row);
  pc::Write(text);
}

// The last refused address answer, shown on the menu until an address is taken.
std::string g_refused;

// BaseAddressText := text when it is a usable address; otherwise the refusal is noted.
void TakeAddress(const std::string& text) {
  if (UsableAddress(text)) {
    BaseAddressText = text;
    g_refused.clear();
  } else {
    g_refused = text.substr(0, 18);
  }
}

}  // namespace

std::string AddressTextFor(std::string_view answer) {
  std::string text(answer);
  if (text.find('$') == std::string::npos) text.insert(0, "$");
  if (text.size() > 255) text.resize(255);
  return text;
}

bool UsableAddress(std::string_view text, std::uint16_t* port) {
  int code = 0;
  const long value = pc::Val(text, &code);
  if (code != 0 || value < 3 || value > 0xFFFD) return false;
  if (port != nullptr) *port = static_cast<std::uint16_t>(value);
  return true;
}

void SetBasePort() {
  std::uint16_t port = 0;
  if (UsableAddress(BaseAddressText, &port)) BasePort = port;
}

std::uint8_t AdValueOf(std::uint8_t status) {
  const std::uint8_t mask = (status & 0x80) != 0 ? 0x7C : 0x78;
  return static_cast<std::uint8_t>(((status & mask) >> 2) ^ 0x1F);
}

std::uint8_t ReadAdValue() {
  pc::OutPort(BasePort, 1);
  pc::SpinRounds(200);
  pc::OutPort(BasePort, 0);
  pc::SpinRounds(200);
  pc::OutPort(BasePort, 2);
  pc::SpinRounds(200);
  return AdValueOf(pc::InPort(static_cast<std::uint16_t>(BasePort + 1)));
}

void StrobeConverter(std::uint32_t rounds_after_low, std::uint32_t rounds_after_high) {
  SetBasePort();
  pc::OutPort(BasePort, 1);
  WaitPitStep();
  pc::OutPort(BasePort, 0);
  WaitPitStep();
  if (rounds_after_low != 0) pc::SpinRounds(rounds_after_low);
  pc::OutPort(BasePort, 2);
  WaitPitStep();
  if (rounds_after_high != 0) pc::SpinRounds(rounds_after_high);
}

std::uint16_t ReadTimerCount() {
  pc::DisableInterrupts();
  pc::OutPort(0x43, 0x06);
  const std::uint8_t low = pc::InPort(0x40);
  const std::uint8_t high = pc::InPort(0x40);
  pc::EnableInterrupts();
  return static_cast<std::uint16_t>(high * 256 + low);
}

void WaitPitStep() {
  while ((ReadTimerCount() >> 10) == LastTimerStep) {
  }
  LastTimerStep = static_cast<std::uint16_t>(ReadTimerCount() >> 10);
}

void VgaGraphicsOn() {
  pc::DirectVideo = false;
  int driver = pc::VGA;
  int mode = pc::VGAHi;
  pc::InitGraph(driver, mode, "");
  if (pc::GraphResult() != pc::grOk) {
    pc::GotoXY(1, 11);
    pc::Write("You can only use VGA card!!!");
    pc::Writeln();
    pc::Writeln();
    pc::Delay(5000);
    pc::Halt(1);
  }
  MaxColor = static_cast<int>(pc::GetMaxColor());
  MaxX = pc::GetMaxX();
  MaxY = pc::GetMaxY();
}

void VgaGraphicsOff() { pc::CloseGraph(); }

void ChangeBaseAddress() {
  pc::TextColor(0);
  pc::TextBackground(10);
  pc::ClrScr();
  textscreen::WriteLineAt(0, 10, "Baseaddress is now: " + BaseAddressText);
  textscreen::WriteLineAt(0, 14, "Select new portaddress in HEX format: ");
  const std::string answer = pc::ReadLn(255);
  if (answer.empty()) return;
  TakeAddress(AddressTextFor(answer));
}

void InterfaceAdjustMenu() {
  static constexpr std::array<const char*, 11> kItems = {
      "1:  Display binary status",
      "2:  Display graphics test",
      "3:  Adjustment program for FM-part",
      "4:  DC measurement with 1200Hz tone",
      "5:  DC measurement with 1500Hz tone",
      "6:  DC measurement with 2300Hz tone",
      "7:  DC measurement without signal",
      "8:  Adjustment program for AM-part",
      "9:  Change base address",
      "0:",
      "Esc: EXIT",
  };
  for (;;) {
    pc::TextColor(1);
    pc::TextBackground(7);
    pc::ClrScr();
    WriteAt(60, 25, "Base adr.: " + BaseAddressText);
    if (!g_refused.empty()) WriteAt(20, 25, "Not a port address: " + g_refused);
    for (int r = 0; r < 7; ++r) {
      WriteAt(2, r + 1, BlockText(kVeldoBanner[static_cast<std::size_t>(r)]));
      WriteAt(52, r + 1, BlockText(kTestBanner[static_cast<std::size_t>(r)]));
    }
    WriteAt(20, 9, "M E N U ");
    for (std::size_t i = 0; i < kItems.size(); ++i) WriteAt(20, 11 + static_cast<int>(i), kItems[i]);
    WriteAt(20, 23, "Select: ");
    const std::uint8_t key = pc::ReadKey();
    switch (key) {
      case '1': BinaryStatusScreen(); break;
      case '2': InterfaceSweepTest(); break;
      case '3': FmAdjustScreen(); break;
      case '4': DcMeasurementScreen(1200); break;
      case '5': DcMeasurementScreen(1500); break;
      case '6': DcMeasurementScreen(2300); break;
      case '7': DcMeasurementScreen(0); break;
      case '8': AmAdjustScreen(); break;
      case '9': ChangeBaseAddress(); break;
      case 27: return;
      default: break;
    }
  }
}

void InterfaceAdjustMain() {
  pc::NoSound();
  pc::Registers regs;
  regs.ax = 0x0F00;
  pc::Intr(0x10, regs);
  g_start_mode = regs.al();

  if (pc::RegisterBGIdriver(pc::BuiltinVgaDriver()) < 0) pc::Halt(1);

  BaseAddressText = kDefaultAddress;
  g_refused.clear();
  if (pc::ParamCount() == 1) {
    TakeAddress(AddressTextFor(pc::ParamStr(1)));
  }

  textscreen::HideCursor();
  SetBasePort();
  pc::TextColor(15);
  pc::TextBackground(1);

  InterfaceAdjustMenu();

  textscreen::RestoreCursor();
  pc::TextColor(7);
  pc::TextBackground(0);
  regs = {};
  regs.ax = g_start_mode;  // AH = 00h: set mode
  pc::Intr(0x10, regs);
  pc::ClrScr();
  pc::Halt(0);
}

void MainProgram() { InterfaceAdjustMain(); }

}  // namespace ifadjust
