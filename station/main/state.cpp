#include "station/main/state.h"

#include "station/core/state.h"
#include "station/pictures/state.h"
#include "station/receive/state.h"
#include "station/screen/state.h"
#include "station/transmit/state.h"

namespace station {

void ResetStationState() {
  ResetCoreState();
  ResetScreenState();
  ResetPicturesState();
  ResetReceiveState();
  ResetTransmitState();
}

}  // namespace station
