// The small services every screen uses: entering and leaving graphics, reading a key, the CMOS
// clock and the version line.
#pragma once

#include <cstdint>
#include <string>

namespace station {

// The driver number InstallUserDriver gave for DriverName, and the mode from the setup file;
// every graphics screen passes both to GraphicsOn.
extern std::uint16_t GraphDriver;
extern std::uint16_t GraphMode;
// GetMaxColor, GetMaxX and GetMaxY of the last successful GraphicsOn (639 x 479 at 640 x 480).
extern std::uint16_t MaxColor;
extern std::uint16_t MaxX;
extern std::uint16_t MaxY;

// The CMOS clock as ReadRtc last read it: "YYMMDD  HH:MM" and the single values.
extern std::string RtcDateText;
extern std::uint16_t RtcHour, RtcMinute, RtcSecond, RtcHundredths;
extern std::uint16_t RtcYear, RtcMonth, RtcDay;

// "FAX PROGRAM VERSION ..." with the program file's date; at most 80 characters.
std::string VersionText();

// Enters the graphics screen (or ends the program with the setup hint when the driver fails).
void GraphicsOn(std::uint16_t driver, std::uint16_t mode);
// Leaves the graphics screen for the 80 x 25 text screen, cleared.
void GraphicsOff();

// Reads the CMOS clock (ports 70h/71h) into the Rtc values and RtcDateText.
void ReadRtc();
// Timer channel 0 back to its standard rate, the DOS clock set from the CMOS clock.
void RestoreDosClock();

}  // namespace station
