// VELDO14: the station program, 256-colour edition.
#include "pc/machine.h"
#include "station/main/startup.h"

int main(int argc, char** argv) { return pc::RunProgram(argc, argv, {"VELDO14.EXE"}, station::MainProgram); }
