// KIRPO14: the setup program of the 256-colour station.
#include "pc/machine.h"
#include "setup/setup.h"

int main(int argc, char** argv) { return pc::RunProgram(argc, argv, {"KIRPO14.EXE"}, setup::SetupMain); }
