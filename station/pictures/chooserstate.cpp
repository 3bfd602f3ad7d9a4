#include "station/pictures/chooserstate.h"

namespace station {

std::uint8_t ListContext = 0;
std::uint8_t AbortFlag = 0;
std::string ChosenFileName;
std::string FileMask;

}  // namespace station
