// Which edition of the station program this build is: the 32768-colour edition (VELDO30) or,
// with STATION_256 defined, the 256-colour edition (VELDO14).
#pragma once

namespace station {
#ifdef STATION_256
constexpr bool kPaletteEdition = true;
constexpr const char* kEditionDigits = "14";
#else
constexpr bool kPaletteEdition = false;
constexpr const char* kEditionDigits = "30";
#endif
const char* EditionName();
}  // namespace station
