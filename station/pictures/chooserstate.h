// The file chooser's shared state: what it is choosing for and what it answered.
#pragma once

#include <cstdint>
#include <string>

namespace station {

// 0 received pictures, 1.. transmit compositions, 5 the replay list.
extern std::uint8_t ListContext;
extern std::uint8_t AbortFlag;
extern std::string ChosenFileName;
extern std::string FileMask;

}  // namespace station
