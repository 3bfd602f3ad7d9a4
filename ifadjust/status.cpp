// Menus 1 and 2: the binary status screen (the three port registers, the converter value against
// the connector pins, the held sync line) and the graphics sweep test.
#include <cstdint>
#include <string>
#include <string_view>

#include "ifadjust/ifadjust.h"
#include "pc/bus.h"
#include "pc/graph.h"
#include "pc/runtime.h"

namespace ifadjust {

int StatusPassCounter = 0;
std::uint8_t HeldSyncValue = 0;

namespace {

void WriteAt(int column, int row, std::string_view text) {
  pc::GotoXY(column, row);
  pc::Write(text);
}

std::string RegisterLine(const char* name, std::uint8_t value) {
  return std::string(name) + pc::Str(value, 4) + pc::Str(value ^ 255, 5) + "      " + BinaryText(value);
}

// The guide of the sweep test: the wanted characteristic and its leads to the trimmer labels.
void SweepGuideLines() {
  pc::SetColor(11);
  pc::Line(250, 450, 500, 80);
  pc::Line(250, 450, 250, 470);
  pc::Line(500, 60, 500, 80);
}

}  // namespace

std::string BinaryText(std::uint8_t value) {
  std::string text;
  for (int bit = 7; bit >= 0; --bit) {
    text += ((value >> bit) & 1) != 0 ? '1' : '0';
    if (bit == 4) text += '-';
  }
  return text;
}

void BinaryStatusPass() {
  StrobeConverter();

  const std::uint8_t d = pc::InPort(BasePort);
  WriteAt(1, 5, RegisterLine("BASE + 0  ", d));
  const std::uint8_t s = pc::InPort(static_cast<std::uint16_t>(BasePort + 1));
  WriteAt(1, 8, RegisterLine("BASE + 1  ", s));
  const std::uint8_t k = pc::InPort(static_cast<std::uint16_t>(BasePort + 2));
  WriteAt(1, 11, RegisterLine("BASE + 2  ", k));

  // A 0 on the sync line shows at once and is held until the counter comes round to 10.
  const std::uint8_t sync = (k >> 1) & 1;
  if (StatusPassCounter == 10 || sync == 0) HeldSyncValue = sync;
  if (++StatusPassCounter > 10) StatusPassCounter = 0;

  const std::uint8_t v = ReadAdValue();
  const std::uint8_t n = v ^ 31;
  const std::string bits = BinaryText(v);
  WriteAt(1, 15,
          "A/D value:" + pc::Str(n, 4) + pc::Str(v, 4) + "    Binary: " + bits +
              "      Sync 1:" + pc::Str(HeldSyncValue, 2));

  WriteAt(1, 17, "Function    LPT DB25 Status");
  // 1-based character positions in BinaryText: 4 is bit 4, 6..9 are bits 3..0.
  WriteAt(1, 18, std::string("A/D bit 4    Pin 10    ") + bits[3]);
  WriteAt(1, 19, std::string("A/D bit 0    Pin 11    ") + bits[8]);
  WriteAt(1, 20, std::string("A/D bit 3    Pin 12    ") + bits[5]);
  WriteAt(1, 21, std::string("A/D bit 2    Pin 13    ") + bits[6]);
  WriteAt(1, 22, "Syncbit      Pin 14    " + pc::Str(sync));
  WriteAt(1, 23, std::string("A/D bit 1    Pin 15    ") + bits[7]);
  WriteAt(1, 24, "N/A          Pin 16    " + pc::Str((k >> 2) & 1));

  // The marker above the scale: a block at column 44 + v.
  const std::string marker = std::string(33, ' ') + static_cast<char>(219) + std::string(40, ' ');
  WriteAt(42, 18, marker.substr(n, 34));
}

void BinaryStatusScreen() {
  pc::TextColor(15);
  pc::TextBackground(1);
  pc::ClrScr();
  WriteAt(1, 1, "BASEADR.: " + BaseAddressText);
  WriteAt(13, 4, "OR  XOR  BIN.  H    L ");
  WriteAt(44, 19, "00000000001111111111222222222233");
  WriteAt(44, 20, "01234567890123456789012345678901");
  while (!pc::KeyPressed()) BinaryStatusPass();
  pc::ClrScr();
}

void SweepTestAxes() {
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  pc::SetColor(7);
  for (int k = 1; k <= 16; ++k) {
    const int y = MaxY - 24 * k;
    pc::Line(35, y, MaxX - 40, y);
    const std::string label = pc::Str(2 * (k - 1), 2);
    pc::OutTextXY(10, y, label);
    pc::OutTextXY(MaxX - 24, y, label);
  }
  pc::OutTextXY(MaxX - 50, MaxY - 20, "Hz");
  pc::OutTextXY(MaxX / 2, 1, "Hz");
  for (int f = 800; f <= 2600; ++f) {
    if (f % 100 == 0) pc::Line((f - 800) / 3, 24, (f - 800) / 3, MaxY - 24);
    if (f % 300 == 0) {
      const std::string label = pc::Str(f, 4);
      pc::OutTextXY((f - 860) / 3, MaxY - 20, label);
      pc::OutTextXY((f - 860) / 3, 17, label);
    }
  }
  pc::SetFillStyle(pc::SolidFill, 10);
  pc::Bar(400, 47, 575, 60);
  pc::Bar(175, 470, 350, 480);
  pc::SetColor(0);
  pc::OutTextXY(400, 50, "<-- Adjust with P1 -->");
  pc::OutTextXY(175, 472, "<-- Adjust with P4 -->");
  SweepGuideLines();
}

void InterfaceSweepTest() {
  VgaGraphicsOn();
  SweepTestAxes();
  int f = 900;
  while (!pc::KeyPressed()) {
    pc::Sound(static_cast<unsigned>(f));
    StrobeConverter(39, 79);
    pc::InPort(BasePort);
    pc::InPort(static_cast<std::uint16_t>(BasePort + 1));
    const std::uint8_t control = pc::InPort(static_cast<std::uint16_t>(BasePort + 2));

    const int v = ReadAdValue();
    const bool sync_active = ((control >> 1) & 1) == 0;

    const int x = (f - 800) / 3;
    pc::SetColor(0);
    pc::Line(x, 70, x, 455);
    if (sync_active) {
      pc::SetColor(11);
      pc::Line(x, 70, x, MaxY - 24);
    }
    pc::SetColor(10);
    pc::Line(x, MaxY - 25 - 12 * v, x, MaxY - 24);
    for (int k = 1; k <= 16; ++k) pc::PutPixel(x - 1, MaxY - 24 * k, 7);
    if ((f - 2) % 100 == 0) {
      const int gx = (f - 799) / 3 - 1;
      pc::SetColor(7);
      pc::Line(gx, 70, gx, 455);
      SweepGuideLines();
    }
    f += 2;
    if (f > 2600) f = 900;
    pc::OutPort(BasePort, 0);
  }
  pc::NoSound();
  VgaGraphicsOff();
}

}  // namespace ifadjust
