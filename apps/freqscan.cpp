// FREQSCAN: the frequency scanner on a serial port's modem-status input.
#include "freqscan/freqscan.h"
#include "pc/machine.h"

int main(int argc, char** argv) { return pc::RunProgram(argc, argv, {"FREQSCAN.EXE"}, freqscan::MainProgram); }
