// What the two SSTV transmit screens share: text and bars in colour words, the file and Morse
// lines of the panel, the key classes of their loops and the way they leave.
#pragma once

#include <cstdint>
#include <string_view>

namespace station {

// The colour register of the light texts (LightColorReg of 320 x 240: in the 256-colour edition
// the brightest colour of the picture), taken on entry to a transmit screen; it stands for green,
// yellow and white in texts and marks.
extern std::uint8_t TxScreenColor;
void TakeTxScreenColor();
// The driver colour of colour word w for texts and marks (DrawColor, PixelColor); green 736,
// yellow 24288 and white 0x7FFF through the colour seam as register TxScreenColor.
unsigned TxInk(std::uint16_t w);
unsigned TxPixelInk(std::uint16_t w);

void TxScreenText(int x, int y, std::uint16_t color, std::string_view text, unsigned size = 1);
void TxBlackBar(int x1, int y1, int x2, int y2);
// The status line at (40, 354) cleared and written.
void TxStatus(std::uint16_t color, std::string_view text);
// Text and picture file, the contest lines in contest mode and the Morse lines when on.
void DrawTxFileLines();
// The replay caption when the current picture is sent ("*"), on a bar of the colour word; in the
// 256-colour edition on a bar of palette index bar_index.
void DrawReplayBar(std::uint16_t bar_color, std::uint8_t bar_index);

void ClearTxKey();
// A character of waiting (" -+*cCsS" unless given), Alt-T, Alt-C, Alt-N: the screen is drawn
// again and waits.
bool KeepsScreenWaiting(std::string_view waiting = " -+*cCsS");
// "q"/"Q", F1, F10; Up or Down in contest mode.
bool IsTxLeaveKey();
// Up or Down in contest mode.
bool IsContestStepKey();
// Contest Up/Down open the chooser on the neighbouring entry, an abandoned composition opens
// it again; graphics off and the timer back to the receive rate.
void LeaveTxScreen();

}  // namespace station
