// The receive room's state: the one definition of every variable its headers declare, and the
// start values, set before main and again by ResetReceiveState.
#include "station/receive/state.h"

#include "station/receive/avt.h"
#include "station/receive/sstvfree.h"

namespace station {

// avt.h
std::uint16_t AvtRow;

// sstvfree.h
std::uint8_t DetectPending;
std::uint8_t GreySkip;
std::uint16_t GreySkipCount;

namespace {

// The start values of the variables above (this file's own: set before main as well).
void SetStartValues() {
  // avt.h
  AvtRow = 0;

  // sstvfree.h
  DetectPending = 0;
  GreySkip = 0;
  GreySkipCount = 0;
}

[[maybe_unused]] const bool kStartValuesSet = (SetStartValues(), true);

}  // namespace

void ResetReceiveState() {
  SetStartValues();
  ResetAvtState();
  ResetFaxBwState();
  ResetFaxColorState();
  ResetSstvBwState();
  ResetSstvFreeState();
  ResetSstvSyncedState();
}

}  // namespace station
