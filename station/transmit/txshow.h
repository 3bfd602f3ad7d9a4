// The transmit slide show: the SSTV compositions of a folder drawn four at a time, one in each
// quarter of the screen, labelled with their names and pictures, without transmitting.
#pragma once

namespace station {

// The prompt screen (folder, seconds, labels, name range), then the show until Q or Esc;
// returns with the graphics screen on.
void ShowTransmitFiles();
// FileNameList := the names of ViewerPath + "*.STX" (at most 289), sorted; FileNameCount their
// number; ChosenFileName emptied.
void ListTransmitFiles();

}  // namespace station
