// VELDO30: the station program, 32768-colour edition.
#include "pc/machine.h"
#include "station/main/startup.h"

int main(int argc, char** argv) { return pc::RunProgram(argc, argv, {"VELDO30.EXE"}, station::MainProgram); }
