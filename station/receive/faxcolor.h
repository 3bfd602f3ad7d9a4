// The colour FAX receiver (modes 17 to 22): each picture row comes as a red, a green and a blue
// line; the latest level of each component per column lives in LineBuffer (bytes 0, 1, 2 of the
// column's cell), and every sample redraws its column from the three.
#pragma once

namespace station {

// The receive screen of modes 17 to 22; returns when a key arrives that it leaves to the global
// key handler (at once, drawing nothing, when a key is already waiting).
void ReceiveFaxColor();

}  // namespace station
