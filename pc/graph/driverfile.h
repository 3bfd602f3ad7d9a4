// The layout of the machine's graphics driver files (our own format; the build writes them).
//
//   offset  size  field
//   0       4     magic "PCGD"
//   4       1     format version (1)
//   5       1     pixel model: 1 hi-colour 5-5-5 (GetMaxColor 32767), 2 hi-colour 5-6-5
//                 (GetMaxColor 65535), 3 palette of 256 DAC indexes (GetMaxColor 255)
//   6       1     number of modes n (1..16); InitGraph's mode picks one of them
//   7       1     reserved, 0
//   8       4n    per mode: width, height (16-bit each, low byte first)
//   8+4n    ...   a description text ended by a zero byte (optional, not read)
//
// A file that is shorter than its mode list, has another magic, version or model, no modes, or
// a mode outside 1..4096 pixels in either direction is an invalid driver file.
#pragma once

#include <cstdint>

namespace pc::driverfile {

constexpr char kMagic[4] = {'P', 'C', 'G', 'D'};
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kModelHi15 = 1;
constexpr std::uint8_t kModelHi16 = 2;
constexpr std::uint8_t kModelPalette = 3;
constexpr int kHeaderSize = 8;
constexpr int kMaxModes = 16;
constexpr int kMaxSide = 4096;

}  // namespace pc::driverfile
