// Set-up and shutdown of each device module for one machine run, called by RunProgram in this
// order (shutdown in reverse). Each module documents its own options.
#pragma once

#include "pc/machine.h"

namespace pc {

void InitBios(const Options& options);       // bios.cpp: keyboard buffer, video services
void InitRuntime(const Options& options);    // runtime.cpp: text screen, console, delays, tones
void InitDos(const Options& options);        // dos.cpp: station folder, files, date and time
void InitCmos(const Options& options);       // cmos.cpp: the real-time clock on ports 70h/71h
void InitGraphics(const Options& options);   // graph.cpp: the BGI-style library and its drivers
void InitAudio(const Options& options);      // audio.cpp: sources and sinks
void InitInterface(const Options& options);  // interface.cpp: the printer-port interface
void InitSerial(const Options& options);     // serial.cpp: UART and interrupt controller

void ShutdownAudio();
void ShutdownGraphics();
void ShutdownDos();

// front.cpp: the headless or window front end (key script, snapshots, window). OpenFrontEnd
// opens the window when one is asked for and can be opened (true then), before the devices are
// set up; StartFrontEnd starts the rest once they are.
bool OpenFrontEnd(const Options& options);
void StartFrontEnd(const Options& options);
void StopFrontEnd(int exit_code);
// A headless run of a whole program ends once nothing more can happen (see kExitPlayedOut).
void StartPlayedOutWatch();

}  // namespace pc
