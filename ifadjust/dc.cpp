// Menus 4 to 7: tables of the DC voltages a working interface shows at its IC pins, with a steady
// test tone on the speaker (1200, 1500 or 2300 Hz) or with the input left open.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ifadjust/ifadjust.h"
#include "pc/bus.h"
#include "pc/runtime.h"

namespace ifadjust {

namespace {

void WriteAt(int column, int row, std::string_view text) {
  pc::GotoXY(column, row);
  pc::Write(text);
}

const std::vector<const char*> kTable1200 = {
    "U2A  324   4  12,0", "U2A  324  11 -12,0", "U2A  324   8 -12,0", "U2A  324   9   3,4", "U2B  324  10   1,4",
};
const std::vector<const char*> kTable1500 = {
    "U1  4046   9   1,37", "U3B  324   7   1,15", "U3A  324   1   1,15", "U3D  324  14   1,79",
    "U3C  324   9   0,70", "U3C  324  10   1,08", "U3C  324   8  -0.50", "U4   449   6",
};
const std::vector<const char*> kTable2300 = {
    "U1  4046   9   2,13", "U3B  324   7   1,75", "U3A  324   1   1,78", "U3D  324  14   1,16",
    "U3C  324   9   0,70", "U3C  324  10   1,08", "U3C  324   8   4,33", "U4   449   6",
};

struct IcBlock {
  const char* heading;
  std::vector<const char*> volts;  // pin 1 first
};

constexpr const char* kUnstable = "-,--";

const std::array<IcBlock, 6> kOpenInputBlocks = {{
    {"U1     4046",
     {kUnstable, kUnstable, kUnstable, kUnstable, kUnstable, kUnstable, kUnstable, kUnstable, "0,00", kUnstable,
      kUnstable, "3,78", kUnstable, "2,28", "0,18", "5,00"}},
    {"U3      324",
     {"0,00", "0,00", "0,00", "12,00", "0,00", "0,00", "0,00", "-9,27", "-1,08", "-1,07", "-12,00", "0,00", "0,00",
      "0,00"}},
    {"U4    ZN449",
     {"4,95", kUnstable, kUnstable, kUnstable, kUnstable, kUnstable, "2,50", "2,50", "0,00", "5,00", kUnstable,
      kUnstable, kUnstable, kUnstable, kUnstable, kUnstable, kUnstable, kUnstable}},
    {"U6     4093",
     {kUnstable, kUnstable, kUnstable, kUnstable, kUnstable, kUnstable, "0,00", kUnstable, kUnstable, kUnstable,
      kUnstable, kUnstable, kUnstable, "5,00"}},
    {"U5     7406",
     {kUnstable, kUnstable, kUnstable, kUnstable, kUnstable, kUnstable, "0,00", kUnstable, kUnstable, kUnstable,
      kUnstable, kUnstable, kUnstable, "5,00"}},
    {"U2      324",
     {"-12,00", "0,00", "0,00", "12,00", "0,00", "0,00", "0,00", "10,60", "0,00", "1,38", "-12,00", "0,00", "0,00",
      "11,30"}},
}};

std::string RightAligned(std::string_view text, std::size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out += text;
  return out;
}

void WaitForKeyAndLeave() {
  while (!pc::KeyPressed()) {
  }
  pc::TextColor(7);
  pc::NoSound();
}

void ToneTableScreen(unsigned tone_hz) {
  SetBasePort();
  pc::TextColor(14);
  pc::TextBackground(1);
  pc::Sound(tone_hz);
  pc::ClrScr();
  pc::GotoXY(1, 1);
  pc::Write("TX signal from computer must be connected to the interface ");
  pc::Write("signal input");
  pc::Writeln();
  WriteAt(31, 3, "Tone is now " + pc::Str(tone_hz) + " Hz");
  WriteAt(31, 8, "IC  TYPE  PIN  DC");
  const std::vector<const char*>& rows = tone_hz == 1200 ? kTable1200 : tone_hz == 1500 ? kTable1500 : kTable2300;
  for (std::size_t i = 0; i < rows.size(); ++i) WriteAt(31, 10 + 2 * static_cast<int>(i), rows[i]);
  WaitForKeyAndLeave();
}

void OpenInputScreen() {
  pc::OutPort(BasePort, 0);
  pc::TextColor(15);
  pc::TextBackground(1);
  pc::ClrScr();
  for (int row = 3; row <= 23; ++row) {
    for (int column : {13, 26, 39, 52, 65}) WriteAt(column, row, std::string(1, static_cast<char>(179)));
  }
  WriteAt(1, 5, std::string(79, '-'));
  pc::TextColor(14);
  WriteAt(20, 1, "The input on the interface must not be connected.");
  WriteAt(1, 25, std::string("All measurements value are ") + static_cast<char>(241) + "20%");
  WriteAt(40, 25, "All measurements marked -,-- is unstable");
  for (std::size_t b = 0; b < kOpenInputBlocks.size(); ++b) {
    const int column = 1 + 13 * static_cast<int>(b);
    WriteAt(column, 3, kOpenInputBlocks[b].heading);
    WriteAt(column, 4, "PIN      DC");
    const auto& volts = kOpenInputBlocks[b].volts;
    for (std::size_t pin = 1; pin <= volts.size(); ++pin) {
      WriteAt(column, 5 + static_cast<int>(pin), pc::Str(static_cast<long>(pin), 3) + RightAligned(volts[pin - 1], 8));
    }
  }
  WaitForKeyAndLeave();
}

}  // namespace

void DcMeasurementScreen(unsigned tone_hz) {
  if (tone_hz == 0) {
    OpenInputScreen();
  } else {
    ToneTableScreen(tone_hz);
  }
}

}  // namespace ifadjust
