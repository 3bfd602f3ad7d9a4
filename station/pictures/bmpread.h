// Drawing uncompressed 8-, 16- and 24-bit BMP files (rows bottom-up) on the graphics screen at
// double, full, half and a third of their size, loading them with a banner, and loading them
// turned by 180 degrees to save them again. Every reader reads rows to the end of the file, so
// the extra row the station stores lands on the top row of the target area. BmpHeader is left
// holding the last file's header; a missing file is a silent return.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/colors/palette.h"

namespace station {

// Reads the file's header into BmpHeader; false, with BmpHeader unchanged, when the file is
// missing, shorter than a header or ends before the header and palette block that bfOffBits
// gives: such a file is no picture and the readers refuse it.
bool ReadBmpHeader(std::string_view name);

// Twice the stored size from the screen origin; a waiting key stops it (the key stays unread).
void DrawBmpDouble(std::string_view name);
// Stored size, top-left corner (x, y).
void DrawBmpFull(std::int16_t x, std::int16_t y, std::string_view name);
// Every second (third) row and pixel at (x, y), put with PutImage operation op.
void DrawBmpHalf(std::int16_t x, std::int16_t y, std::uint8_t op, std::string_view name);
void DrawBmpThird(std::int16_t x, std::int16_t y, std::uint8_t op, std::string_view name);

// Stored size at (x, y), cut at the right screen edge. flag 0 shows the banner; Space pauses,
// Esc aborts (AbortFlag 1, the screen cleared unless flag is 255). ZoomMark is 2 meanwhile.
void LoadPicture(std::int16_t x, std::int16_t y, std::uint8_t op, std::string_view name, std::uint8_t flag);
// The picture turned by 180 degrees from screen row 0 against the right edge, then saved with
// SavePicture(0, 0, SW, SH - 30) unless aborted; AbortFlag is 1 afterwards. x, y, op unused.
void LoadPictureTurned(std::int16_t x, std::int16_t y, std::uint8_t op, std::string_view name, std::uint8_t flag);

// Between rows of a picture being read: a waiting key is read; Space pauses until Space, q, Q,
// Esc or Enter; Esc sets AbortFlag and clears the key. Shared by the BMP and GIF readers.
void LoadKeys();

}  // namespace station
