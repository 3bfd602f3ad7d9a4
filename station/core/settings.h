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

// SetupData fields as the station holds them.
extern std::int16_t ClockMhz;
extern std::uint16_t AdResolution;  // 1, 2: 4-bit converter; 3: 5-bit converter
// ModeTimingTable[row 1..16][column 1..8]; index 0 unused.
extern std::int16_t ModeTimingTable[kModeTimingRows + 1][kModeTimingColumns + 1];
extern std::uint16_t PortAddress;
extern std::string DriverName;      // at most 50 characters
extern std::string ViewfileFolder;  // at most 25
extern std::uint8_t GraphicsMode;
extern std::uint16_t ScreenWidth;
extern std::uint16_t ScreenHeight;
extern std::string FaxBwTextFolder, FaxColorTextFolder, SstvBwTextFolder, SstvColorTextFolder;
extern std::string FaxBwPictureFolder, FaxColorPictureFolder, SstvBwPictureFolder, SstvColorPictureFolder;
extern std::string OwnCall;  // at most 10
extern std::uint8_t CwAtStart, CwAtEnd;
extern std::uint8_t StartMode;
extern std::uint16_t CwToneHz;
extern std::uint8_t ContestMode;
extern std::uint8_t SaveBeforeTransmit;
extern std::uint8_t RxAutostart;  // the receive autostart flag (1 when the file's byte is not 0)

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
