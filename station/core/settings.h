// The station's settings from the setup file (SetupData), read once at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "common/setupfile/setupdata.h"
#include "station/edition.h"

namespace station {

constexpr const char* kSetupFileName = kEdition.setup_file;
constexpr const char* ContestSerialFile = kEdition.contest_serial_file;
// Stands for an empty OwnCall (Morse identification is then off).
constexpr const char* kCreditCall = "NOCALL";

// The settings the station runs with: the setup file's record as LoadSetupData takes it (folder
// and driver names upper-cased, a usable screen size, RxAutostart 0 or 1, OwnCall kCreditCall and
// the Morse options off when the file holds no call sign). Before the setup file is read every
// field is 0 or empty but CwToneHz (800): the record of an all-zero file with the default tone.
// Of its fields the station uses ClockMhz, AdResolution (1, 2: 4-bit converter; 3: 5-bit
// converter), ModeTimingTable, PortAddress, DriverName, ViewfileFolder, GraphicsMode, ScreenWidth,
// ScreenHeight, the eight folders, OwnCall, CwAtStart, CwAtEnd, StartMode, CwToneHz, ContestMode,
// SaveBeforeTransmit and RxAutostart (which Alt-A toggles).
extern SetupData Settings;
// Settings as the program starts with them.
SetupData SettingsAtStart();

// Morse identification enabled; cleared when the setup file holds no call sign.
extern std::uint8_t CwIdOn;
// The contest serial number, kept in the contest serial file as its unsigned decimal digits.
extern std::uint16_t ContestNumber;

// Reads the setup file into the settings above (and StrobeDelay), then sets up the converter and,
// in contest mode, reads and writes back the contest serial file. Without a setup file, or with
// one too short for its fields (damaged), the program ends after asking for the setup program.
void LoadSetupData();
// What the folder and the file chooser are for: 0 received pictures (also every picture save),
// 1 transmit compositions, 5 the replay list, 255 list only (the transmit catalogue).
extern std::uint8_t ListContext;
// The folder of received pictures (ListContext 0 and 5) or of transmit compositions (any other
// ListContext) for ModeNumber; empty for modes without one.
std::string FolderForMode();
// Reads ContestNumber from its file, steps it on a "+" or "-" in LastKey and writes it back
// (creating the file when it is missing). A file that cannot be written (a read-only file or
// folder, a full disk) stays as it was, with a bell; the number goes on in memory.
void UpdateContestSerial();

}  // namespace station
