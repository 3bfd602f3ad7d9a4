// The tools of the receive screens (some transmit screens use them too): grey-tone stretch,
// zoom, colour rotation, the QSO partner dialog and the tone keys with the test-tone dialog.
#pragma once

#include <cstdint>
#include <string>

namespace station {

// Tells ZoomPicture who called it: 0 received pictures, 2 while a picture file is read or
// converted, 240 the picture-loading screen, 250 the FAX transmit screens.
extern std::uint16_t ZoomMark;

// The partner call signs 1..6 (index 0 unused), each at most 20 characters, and how many of
// them the partner dialog took.
constexpr int kQsoPartners = 6;
constexpr unsigned kQsoCallMax = 20;
extern std::string QsoPartnerCalls[kQsoPartners + 1];
extern std::uint8_t QsoPartnerCount;

// Asks for a minimum and a maximum grey level and spreads the levels between them over 0..31
// in the area x1..x2, y1..y2 (inclusive). A key ends it after the current column.
void GraytoneStretch(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2);
// Shows the area (x2 at most 319, y2 at most 239) at twice its size from the top-left corner;
// a received picture is shrunk back after a key.
void ZoomPicture(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2);
// Rotates the colour components (red from blue, green from red, blue from green) of rows
// 0..last_row, columns 0..width-1; a waiting key stops it after a row (the key stays).
void ChangePalette(std::uint16_t width, std::uint16_t last_row);
// The F9 dialog: the number of partner calls, then each call.
void QsoPartnerDialog();
// "$" opens the test-tone dialog; "!" and character 171 play 1200 Hz until a key is waiting
// (the key stays) and leave "!" in LastKey.
void HandleToneKeys();
// Plays a typed frequency until a key is waiting (the key stays).
void TestToneDialog();

}  // namespace station
