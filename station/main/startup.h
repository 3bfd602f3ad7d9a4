// The station program as a whole: start-up, title, main loop and shutdown.
#pragma once

namespace station {

// The program's entry: start-up, main loop, shutdown. Ends with exit code 0 (1 when the
// graphics driver does not start).
void MainProgram();

// The title screen with the free-disk check; returns, or ends the program when the disk is full.
void TitleScreen();
// The station's start values, before the setup file is read.
void InitDefaults();

}  // namespace station
