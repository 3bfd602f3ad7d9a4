// The station's state as a whole.
#pragma once

namespace station {

// Sets every piece of the station's state, in every room, to the value the program starts with:
// the program's start, the tests, the benchmarks and the fuzz harness begin from it.
void ResetStationState();

}  // namespace station
