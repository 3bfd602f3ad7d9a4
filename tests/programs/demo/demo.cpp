// A demonstration program: a coloured text screen with national letters, line characters and a
// blinking text; waits for a key, reads a line and ends with the line's length as exit code.
#include <string>

#include "pc/machine.h"
#include "pc/runtime.h"

namespace {

void Demo() {
  pc::TextBackground(1);
  pc::TextColor(14);
  pc::ClrScr();
  pc::GotoXY(20, 3);
  pc::Write("\xDB\xDB\xDD \xDE\xDB\xDB  DEMO  \xDB\xDB\xDD \xDE\xDB\xDB");
  pc::GotoXY(10, 5);
  pc::Write("\xC9" + std::string(58, '\xCD') + "\xBB");
  pc::GotoXY(10, 6);
  pc::Write("\xBA  S\x91rlig \x92 \x9B \x9D \x86 \x8F  " + std::string(38, ' ') + "\xBA");
  pc::GotoXY(10, 7);
  pc::Write("\xC8" + std::string(58, '\xCD') + "\xBC");
  pc::GotoXY(10, 9);
  pc::Write("\xB3 left \xB3" + std::string(10, '\xC4') + "\xB3 right \xB3");
  pc::TextColor(255);
  pc::GotoXY(36, 12);
  pc::Write("BLINKING");
  pc::TextColor(10);
  pc::TextBackground(0);
  pc::GotoXY(1, 20);
  pc::Write("Press a key ");
  std::uint8_t key = pc::ReadKey();
  if (key == 0) key = pc::ReadKey();
  pc::Writeln("code " + pc::Str(key));
  pc::TextColor(15);
  pc::Write("Your name: ");
  const std::string name = pc::ReadLn(40);
  pc::Writeln("Hello, " + name + "!\a");
  pc::Halt(static_cast<int>(name.size()));
}

}  // namespace

int main(int argc, char** argv) { return pc::RunProgram(argc, argv, {"DEMO.EXE"}, Demo); }
