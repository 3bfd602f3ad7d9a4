// The station's settings from the setup file (SetupData), read once at start-up.
#pragma once

#include <cstdint>
#include <string>

namespace station {

constexpr int kModeTimingRows = 16;
constexpr int kModeTimingColumns = 8;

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
extern std::string OwnCall;         // at most 10
extern std::uint8_t CwAtStart, CwAtEnd;
extern std::uint8_t StartMode;
extern std::uint16_t CwToneHz;
extern std::uint8_t ContestMode;
extern std::uint8_t SaveBeforeTransmit;
extern std::uint8_t RxAutostart;    // the receive autostart flag (1 when the file's byte is not 0)

}  // namespace station
