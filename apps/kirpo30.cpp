// KIRPO30: the setup program of the 32768-colour station.
#include "pc/machine.h"
#include "setup/setup.h"

int main(int argc, char** argv) { return pc::RunProgram(argc, argv, {"KIRPO30.EXE"}, setup::SetupMain); }
