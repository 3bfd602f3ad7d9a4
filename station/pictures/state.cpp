// The pictures room's state: the one definition of every variable its headers declare, and the
// start values, set before main and again by ResetPicturesState.
#include "station/pictures/state.h"

#include "station/pictures/bmpsave.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/lastsaved.h"
#include "station/pictures/viewer.h"

namespace station {

// bmpsave.h
BmpHeaderRecord BmpHeader;

// chooserstate.h
std::uint8_t AbortFlag;
std::string ChosenFileName;
std::string FileMask;
std::string FileNameList[kFileNameListEntries];
std::uint16_t FileNameCount;
std::uint8_t ChooserResult;
std::uint8_t ChooserAutoSelect;
std::uint16_t ChooserPage;
ChooserCursorRecord ChooserCursor;
std::uint8_t TransmitDone;

// lastsaved.h
std::string LastSavedName;
std::string CurrentPictureName;

// viewer.h
std::string ViewerPath;
std::uint16_t SlideSeconds;
std::string SlideStartName;
std::string SlideStopName;
std::uint8_t ShowSlideNames;

namespace {

// The start values of the variables above (this file's own: set before main as well).
void SetStartValues() {
  // bmpsave.h
  BmpHeader = BmpHeaderRecord{};

  // chooserstate.h
  AbortFlag = 0;
  ChosenFileName.clear();
  FileMask.clear();
  for (std::string& s : FileNameList) s.clear();
  FileNameCount = 0;
  ChooserResult = 0;
  ChooserAutoSelect = 0;
  ChooserPage = 0;
  ChooserCursor = ChooserCursorRecord{};
  TransmitDone = 0;

  // lastsaved.h
  LastSavedName.clear();
  CurrentPictureName.clear();

  // viewer.h
  ViewerPath.clear();
  SlideSeconds = 0;
  SlideStartName = "-";
  SlideStopName = "Z";
  ShowSlideNames = 1;
}

[[maybe_unused]] const bool kStartValuesSet = (SetStartValues(), true);

}  // namespace

void ResetPicturesState() {
  SetStartValues();
  ResetChooserState();
  ResetGifState();
  ResetViewerState();
}

}  // namespace station
