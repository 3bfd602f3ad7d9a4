// The screen room's state: the one definition of every variable its headers declare, and the
// start values, set before main and again by ResetScreenState.
#include "station/screen/state.h"

#include "station/screen/rxframe.h"
#include "station/screen/sstvline.h"
#include "station/screen/tools.h"
#include "station/edition.h"

namespace station {

// rxframe.h
std::uint16_t MarkerColor;
std::uint8_t NegativeMode;
std::uint8_t PictureScrolled;
std::uint16_t Interlace;
std::uint16_t InterlaceCount;
std::uint16_t ManualSyncColumn;
std::uint8_t ManualSyncPasses;
std::uint8_t GrayRampScreen;

// sstvline.h
std::int16_t Segment1Start;
std::int16_t Segment2Start;
std::int16_t Segment3Start;
std::int16_t MeasuredLineLength;
std::uint8_t ComponentOrder;
std::uint8_t ForcedLineEnd;
std::uint8_t SnapshotDone;
std::uint8_t RxAutosave;
std::uint16_t PictureLines;
std::uint16_t PictureWidth;
std::uint16_t SavedPictureY;
std::uint16_t SavedPictureLines;

// tools.h
std::uint16_t ZoomMark;
std::string QsoPartnerCalls[kQsoPartners + 1];
std::uint8_t QsoPartnerCount;

namespace {

// The start values of the variables above (this file's own: set before main as well).
void SetStartValues() {
  // rxframe.h
  MarkerColor = 736;
  NegativeMode = 0;
  PictureScrolled = 0;
  Interlace = kEdition.start_interlace;
  InterlaceCount = 0;
  ManualSyncColumn = 0;
  ManualSyncPasses = 0;
  GrayRampScreen = 0;

  // sstvline.h
  Segment1Start = 2;
  Segment2Start = 0;
  Segment3Start = 0;
  MeasuredLineLength = 630;
  ComponentOrder = 1;
  ForcedLineEnd = 0;
  SnapshotDone = 0;
  RxAutosave = 0;
  PictureLines = 240;
  PictureWidth = 320;
  SavedPictureY = 0;
  SavedPictureLines = 0;

  // tools.h
  ZoomMark = 0;
  for (std::string& s : QsoPartnerCalls) s.clear();
  QsoPartnerCount = 1;
}

[[maybe_unused]] const bool kStartValuesSet = (SetStartValues(), true);

}  // namespace

void ResetScreenState() { SetStartValues(); }

}  // namespace station
