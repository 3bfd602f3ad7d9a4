// The composition editor: the 15 lines of TxText edited on the text screen, saved as a
// composition file, then drawn on the graphics screen and handed to the mode's transmit screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace station {

// The key that ended the last line edit: the scan code of F1 (59, also for Esc and Alt-Q),
// F5 (63), F8 (66), F9 (67); 252 Alt-S, 253 Enter, 254 Up, 255 Down; 0 otherwise.
extern std::uint8_t EditKey;
// The caret column within a line (0 = before the first character); carries over between lines.
extern std::uint8_t EditCaret;
// 1 insert, 0 overwrite; kept for the whole run.
extern std::uint8_t InsertMode;

// Edits TxText; returns with the composition drawn on the graphics screen (after F8 or F9, the
// colour modes through their transmit screen, modes 15 and 16 with F9 pending), or with the
// text screen cleared and F1 pending (after F1, Esc or Alt-Q).
void EditComposition();
// Edits one line (at most 50 characters, the first 40 shown) in a field of width characters at
// (column, row); returns the whole line (upper-cased when it holds "#" or "@") and sets EditKey.
// A character that would make the line longer than 50 is refused with a beep.
std::string EditStxLine(std::string_view line, int column, int row, int width);
// Reads one key into LastKey (character, and the scan code of an extended key).
void ReadEditorKey();
// Asks for the file name on row 3 (ChosenFileName offered) and writes the 15 lines of TxText,
// each ended by CR LF, into the mode's composition folder.
void SaveStxFile();

}  // namespace station
