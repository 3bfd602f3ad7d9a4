// IFADJUST: the interface adjustment program; its one argument is the printer port in hexadecimal.
#include "ifadjust/ifadjust.h"
#include "pc/machine.h"

int main(int argc, char** argv) { return pc::RunProgram(argc, argv, {"IFADJUST.EXE"}, ifadjust::MainProgram); }
