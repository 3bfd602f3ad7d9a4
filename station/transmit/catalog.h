// Viewfiles and the transmit catalogue: small thumbnails of the SSTV compositions (one twelfth
// of the screen each way, sampled from the composition drawn on the screen), and a 12 x 12 grid
// of them in which the operator frames one to send or to edit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace station {

constexpr int kCatalogCells = 144;  // 12 x 12
constexpr int kCatalogPageStep = 72;

// The FileNameList index where the catalogue page starts: 0, 72 or 144; kept for the run.
extern std::uint16_t CatalogTop;
// The framed cell (column and row 0..11) and the one framed before it; kept for the run.
struct CatalogCursorRecord {
  std::uint8_t column = 0, row = 0;
  std::uint8_t previous_column = 0, previous_row = 0;
};
extern CatalogCursorRecord CatalogCursor;
// Cell c (row by row) shows the composition of FileNameList index CatalogCellTable[c]; 0 when empty.
extern std::uint16_t CatalogCellTable[289];
// The number of viewfiles ("*.st!" in ViewfileFolder) when the catalogue opened.
extern std::uint16_t ViewfileCount;

// Draws the compositions from FileNameList index on (only that one with "S", all up to the end
// of the list with "A") and stores each one's thumbnail as its viewfile; F1 is left pending.
// "Q" or Esc at the question: ChooserResult 9, AbortFlag 1, F1 pending.
void GenerateViewfiles(std::uint16_t index);
// Writes the thumbnail whose pixels start at (x + 1, y + 1) (ScreenWidth / s by ScreenHeight / s)
// to name with its last character replaced by "!". The old viewfile is replaced only by a
// complete new one; gives the DOS error code when it cannot be written (0: written).
int SaveViewfile(std::string_view name, int x, int y, int s);
// Puts the thumbnail of a viewfile at (x, y); a file too short leaves the rest black, one that
// cannot be read leaves the cell black.
void LoadViewfile(std::string_view name, int x, int y, int s);
// The catalogue page from CatalogTop; answers ChooserResult 1 with F9 pending (send the chosen
// composition), 1 with F10 pending (edit it; it is in TxText), 9 with F1 pending (quit).
void ShowTransmitCatalog();
// Moves the frame over the page until a choice is made (cells is the number of thumbnails).
void NavigateCatalog();
// "CALL-1".."CALL-5" at the line's text position in its font and colours.
void DrawViewfileCallPlaceholders(std::string_view line);

}  // namespace station
