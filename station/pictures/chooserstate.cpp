#include "station/pictures/chooserstate.h"

namespace station {

std::uint8_t AbortFlag = 0;
std::string ChosenFileName;
std::string FileMask;

std::string FileNameList[kFileNameListEntries];
std::uint16_t FileNameCount = 0;

void ClearFileNameList() {
  for (std::string& entry : FileNameList) entry = kBlankFileEntry;
}

std::uint8_t ChooserResult = 0;
std::uint8_t ChooserAutoSelect = 0;
std::uint16_t ChooserPage = 0;
ChooserCursorRecord ChooserCursor;

std::uint8_t TransmitDone = 0;

}  // namespace station
