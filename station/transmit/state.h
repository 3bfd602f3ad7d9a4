// The transmit room's state, declared by the room's headers and defined together in state.cpp.
#pragma once

namespace station {

// Sets every variable of the room to its start value, as the program starts with it.
void ResetTransmitState();

// The file-local state of the room's modules: each module resets its own, for ResetTransmitState.
void ResetFaxTxState();
void ResetSstvBwTxState();

}  // namespace station
