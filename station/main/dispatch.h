// The global key handler of the main loop and the mode menu.
#pragma once

namespace station {

// Acts on the key a receive loop left (or reads one): mode keys, "L", "M", Alt-T, transmit keys,
// Alt-W of the colour SSTV receive screens (the transmit slide show);
// reprograms the line timer when the mode changed. Runs again while further keys wait.
void HandleGlobalKeys();
// The text-screen mode menu; returns in graphics mode.
void SelectModeMenu();

}  // namespace station
