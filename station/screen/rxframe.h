// What every receive loop shares: the receive state that lives for the whole run, the exit-key
// test, the Space pause, the RX timer-offset keys and the way a loop is left.
#pragma once

#include <cstddef>
#include <cstdint>

namespace station {

// Colour of the status texts and markers of the receive screens (green 736 unless a screen
// says otherwise); the saving routines draw their texts in it too.
extern std::uint16_t MarkerColor;
// 1: the FAX receivers draw the negative picture.
extern std::uint8_t NegativeMode;
// 1 once the picture scrolled (or was restarted) since the screen was opened or last saved.
extern std::uint8_t PictureScrolled;
// The FAX interlace ratio 1..6 and the lines received since the last dropped row.
extern std::uint16_t Interlace;
extern std::uint16_t InterlaceCount;

// The column of the manual phasing marker, and the passes of PictureX over it still to go
// before the line clock restarts there (0: nothing pending).
extern std::uint16_t ManualSyncColumn;
extern std::uint8_t ManualSyncPasses;

// 256-colour edition: 1 while a black-and-white receive screen shows the grey ramp; MarkerColor
// is then a palette index (128), not a colour word. Always 0 in the 32768-colour edition.
extern std::uint8_t GrayRampScreen;

// True when LastKey is a key that leaves every receive loop: "l", "L", "m", "M", Esc, F1..F10,
// Shift-, Ctrl- and Alt-F1..F10, F12.
bool IsRxExitKey();
// True when LastKey's character is the letter (given in lower case) in either case.
bool IsRxLetter(char lower);
// The Space pause: blinks "Pause = ON" until a key comes, then reads that key; its character
// becomes 219 (an extended key keeps its code, so an extended exit key still leaves).
void RxPause();
// Left and Right (character 0) step RxTimerOffset, show it and reprogram timer channel 0 with
// PitDivisor + RxTimerOffset. Anything with the extended code 75 or 77 redraws and reprograms.
void RxTimerOffsetKeys();
// Leaves a receive loop: graphics off, LastKey marked as read for the global key handler.
void LeaveRxLoop();
// Black bar from (x1, y1) to (x2, y2) and a text in a colour word: the drawing steps of the
// receive screens.
void RxBlackBar(int x1, int y1, int x2, int y2);
void RxText(int x, int y, std::uint16_t color, const char* text);
// A text in a colour as the graphics library takes it (a palette index on a palette screen).
void RxInkText(int x, int y, unsigned ink, const char* text);
// The marker colour as the graphics library takes it: DrawColor(MarkerColor), or MarkerColor
// itself on a grey-ramp screen; and a text in it.
unsigned MarkerInk();
void RxMarkerText(int x, int y, const char* text);
// Writes a panel's key list, one text every 15 rows from (x, y).
template <std::size_t N>
void RxTextLines(int x, int y, std::uint16_t color, const char* const (&lines)[N]) {
  for (const char* line : lines) {
    RxText(x, y, color, line);
    y += 15;
  }
}

}  // namespace station
