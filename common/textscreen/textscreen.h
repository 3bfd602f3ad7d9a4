// The text-screen utilities that all six programs share: upper-casing with the national
// letters, key reading into a key record, a one-line field editor, writing a line centred or at
// a column, waiting seconds or a key, hiding and restoring the text cursor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The graphics-screen text entry lives beside these:
#include "common/textscreen/graphicinput.h"

namespace textscreen {

// The three lower-case national letters of code page 865 and their upper-case forms.
struct NationalLetter {
  std::uint8_t lower;
  std::uint8_t upper;
};
extern const NationalLetter NationalLetterTable[3];  // ae, o-slash, a-ring

// The key record filled by ReadKeyPair (and so by EditLine, whose ending key stays here).
extern std::uint8_t EditKeyChar;      // 0 for an extended key
extern std::uint8_t EditKeyScan;      // the extended code, 0 for an ordinary key
extern std::uint8_t EditKeyExtended;  // 1 for an extended key
// The cursor shape kept by HideCursor (and EditLine) for RestoreCursor.
extern std::uint16_t SavedCursorShape;

// "a".."}" become 32 lower ("{|}" the 7-bit forms "[\]"), then the national letters their upper
// forms; at most 255 characters.
std::string UpcaseName(std::string_view text);

// Waits for one key and stores it in the key record.
void ReadKeyPair();

// Edits a text in a field of width characters at (column + length of prompt, row), the cursor
// starting at position. Ends on Enter, on a character listed in exit_chars or an extended key
// whose code is listed in exit_codes; returns the text (at most 255 characters).
std::string EditLine(int column, int row, std::uint8_t width, std::uint8_t position, std::string_view prompt,
                     std::string_view default_text, std::string_view exit_chars, std::string_view exit_codes);

// Clears the row from column (column 0: the whole row, the text then centred) and writes text.
void WriteLineAt(int column, int row, std::string_view text);

// Returns after seconds x 19 BIOS ticks or as soon as a key waits (the key is left unread).
void WaitSecondsOrKey(int seconds);

void HideCursor();
void RestoreCursor();

}  // namespace textscreen
