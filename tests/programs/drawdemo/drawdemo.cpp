// Draws one screen of everything the library offers on the hi-colour driver, writes a line
// through the BIOS teletype and, given the argument "wait", waits for a key.
#include <cstdint>
#include <vector>

#include "pc/bios.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "pc/video.h"

namespace {

void Slot(int slot, std::uint16_t w) { pc::SetRGBPalette(slot, (w >> 10) & 31, (w >> 5) & 31, w & 31); }

void Draw() {
  int driver = pc::InstallUserDriver("HICOL32");
  int mode = 0;
  pc::InitGraph(driver, mode, "");
  if (pc::GraphResult() != pc::grOk) pc::Halt(1);
  pc::ClearDevice();
  // 32 grey bars.
  for (int i = 0; i < 32; ++i) {
    Slot(pc::kFillColorSlot, static_cast<std::uint16_t>(1057 * i));
    pc::SetFillStyle(pc::SolidFill, 0);
    pc::Bar(20 * i, 0, 20 * i + 19, 59);
  }
  // A colour field: red rising to the right, green downwards, blue fixed.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 256; ++x) {
      pc::SetRGBPalette(pc::kPixelColorSlot, x / 8, y / 2, 16);
      pc::PutPixel(x, 64 + y, 0);
    }
  }
  // Lines: solid, then the scanner's patterns.
  Slot(pc::kDrawColorSlot, 0x7FFF);
  pc::Line(0, 140, 639, 140);
  pc::SetLineStyle(pc::UserBitLn, 0x8080, pc::NormWidth);
  pc::Line(0, 150, 639, 150);
  pc::SetLineStyle(pc::UserBitLn, 0x8888, pc::NormWidth);
  pc::Line(0, 160, 639, 160);
  pc::SetLineStyle(pc::SolidLn, 0, pc::NormWidth);
  Slot(pc::kDrawColorSlot, 24288);  // yellow
  pc::Circle(560, 100, 30);
  // Texts in every font.
  Slot(pc::kDrawColorSlot, 0x7FFF);
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  pc::OutTextXY(10, 180, "Default font 8x8 \x18\x19");
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 2);
  pc::OutTextXY(10, 195, "Size 2");
  pc::SetTextStyle(pc::TriplexFont, pc::HorizDir, 4);
  pc::OutTextXY(10, 215, "Triplex size 4 Hg \x92\x9D\x8F \x91\x9B\x86");
  pc::SetTextStyle(pc::SmallFont, pc::HorizDir, 2);
  pc::OutTextXY(10, 265, "SMALL FONT SIZE 2: CLEAR SCREEN PRESS <C> KEY");
  pc::SetTextStyle(pc::ScriptFont, pc::HorizDir, 4);
  pc::OutTextXY(10, 280, "Script size 4");
  pc::SetTextStyle(pc::BoldFont, pc::HorizDir, 4);
  pc::OutTextXY(10, 330, "Bold size 4 \x92\x9D\x8F \x91\x9B\x86");
  // The bars' left half again, XORed onto a white area.
  std::vector<std::uint8_t> block(pc::ImageSize(0, 0, 319, 59));
  pc::GetImage(0, 0, 319, 59, block.data());
  Slot(pc::kFillColorSlot, 0x7FFF);
  pc::Bar(320, 400, 639, 459);
  pc::PutImage(320, 400, block.data(), pc::XORPut);
  // Console output through the BIOS lands on the graphics screen.
  pc::SetCursorPosition(50, 22);
  for (char c : std::string_view("TELETYPE")) pc::BiosTeletype(static_cast<std::uint8_t>(c));
  if (pc::ParamCount() >= 1 && pc::ParamStr(1) == "wait") pc::ReadKey();
}

}  // namespace

int main(int argc, char** argv) { return pc::RunProgram(argc, argv, pc::ProgramInfo{"DRAWDEMO.EXE"}, Draw); }
