// The services every screen uses: graphics on and off, the key reader, the CMOS clock and the
// version line with the program file's date.
#include "station/core/services.h"

#include <array>
#include <cstdint>
#include <string>

#include "pc/bios.h"
#include "pc/bus.h"
#include "pc/dos.h"
#include "pc/files.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/timing.h"
#include "station/edition.h"

namespace station {

namespace {

constexpr const char* kCreditText = "   SSTV and FAX for radio amateurs";

constexpr std::array<const char*, 12> kMonthNameTable = {"Jan.", "Feb.", "Marts", "April", "May",  "June",
                                                         "July", "Aug.", "Sept.", "Oct.",  "Nov.", "Dec."};

constexpr char kBel = 7;

// Two digits with a leading "0" below 10.
std::string TwoDigits(std::uint16_t v) {
  std::string s = pc::Str(v);
  return v < 10 ? "0" + s : s;
}

std::uint8_t ReadCmosRegister(std::uint8_t r) {
  pc::OutPort(0x70, r);
  return pc::InPort(0x71);
}

}  // namespace

std::string VersionText() {
  pc::File program;
  program.Assign(kEdition.program_file);
  program.Reset(1);
  std::uint32_t stamp = program.GetFTime();
  program.Close();
  pc::DateTime dt;
  pc::UnpackTime(stamp, dt);
  std::string month = dt.month >= 1 && dt.month <= 12 ? kMonthNameTable[dt.month - 1u] : "";
  std::string text =
      std::string(kEdition.version_start) + pc::Str(dt.day, 2) + "." + month + " " + pc::Str(dt.year) + kCreditText;
  return text.substr(0, 80);
}

void GraphicsOn(std::uint16_t driver, std::uint16_t mode) {
  pc::DirectVideo = false;
  int d = static_cast<std::int16_t>(driver);
  int m = static_cast<std::int16_t>(mode);
  pc::InitGraph(d, m, "");
  int result = pc::GraphResult();
  if (result != pc::grOk) {
    pc::GotoXY(1, 11);
    pc::Writeln(std::string("Please run KIRPO") + kEdition.digits + ".EXE !!!" + kBel);
    pc::Writeln();
    pc::Writeln("Graphic error: " + pc::GraphErrorMsg(result) + kBel);
    pc::Writeln();
    pc::Halt(1);
  }
  pc::ClearDevice();
  MaxColor = static_cast<std::uint16_t>(pc::GetMaxColor());
  MaxX = static_cast<std::uint16_t>(pc::GetMaxX());
  MaxY = static_cast<std::uint16_t>(pc::GetMaxY());
}

void GraphicsOff() {
  pc::CloseGraph();
  pc::Registers regs;
  regs.ax = 0x0003;
  pc::Intr(0x10, regs);
  pc::TextColor(15);
  pc::TextBackground(0);
  std::uint8_t start_mode = pc::StartupVideoMode();
  pc::TextColor(start_mode == 1 || start_mode == 3 ? 14 : 15);
  pc::ClrScr();
}

void ReadKeyCode() {
  LastKey.character = 0;
  LastKey.code = 0;
  std::uint8_t c = pc::ReadKey();
  if (c != 0) {
    LastKey.character = c;
    LastKey.extended = 0;
  } else {
    LastKey.extended = 1;
    LastKey.code = pc::ReadKey();
  }
}

void ReadRtc() {
  std::array<std::uint16_t, 10> value{};
  for (std::uint8_t r = 0; r <= 9; ++r) {
    std::uint8_t raw = ReadCmosRegister(r);
    std::uint8_t decoded = static_cast<std::uint8_t>((raw & 0x0F) + 10 * (raw >> 4));
    LineBuffer[r][0] = raw;
    LineBuffer[r][1] = decoded;
    value[r] = decoded;
  }
  RtcSecond = value[0];
  RtcMinute = value[2];
  RtcHour = value[4];
  RtcDay = value[7];
  RtcMonth = value[8];
  RtcYear = static_cast<std::uint16_t>(1900 + value[9]);
  RtcHundredths = 0;
  RtcDateText = TwoDigits(value[9]) + TwoDigits(RtcMonth) + TwoDigits(RtcDay) + "  " + TwoDigits(RtcHour) + ":" +
                TwoDigits(RtcMinute);
}

void RestoreDosClock() {
  SetTimerDivisor(65535);
  ReadRtc();
  pc::SetTime(RtcHour, RtcMinute, RtcSecond, 0);
  pc::SetDate(RtcYear, RtcMonth, RtcDay);  // DOS keeps its date for years outside 1980..2099
}

}  // namespace station
