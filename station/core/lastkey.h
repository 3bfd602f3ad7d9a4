// The key record shared by the station's screens.
#pragma once

#include <cstdint>

namespace station {

struct KeyRecord {
  std::uint8_t character = 0;     // 0 for an extended key
  std::uint8_t code = 0;          // extended (scan) code of an extended key, else 0
  std::uint8_t extended = 0;      // 1 for an extended key
  std::uint8_t already_read = 0;  // a screen read the key and leaves it for HandleGlobalKeys
};

extern KeyRecord LastKey;

// Waits for one key and stores it in LastKey (the already-read flag is not touched).
void ReadKeyCode();

}  // namespace station
