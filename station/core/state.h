// The core room's state, declared by the room's headers and defined together in state.cpp.
#pragma once

namespace station {

// Sets every variable of the room to its start value, as the program starts with it.
void ResetCoreState();

}  // namespace station
