// Drawing a GIF picture: the header and global colour table into PicturePalette, the first image
// (its descriptor right after the table), LZW codes of up to 12 bits decoded into rows that go to
// the screen as they complete, in interlaced order when the image is interlaced.
#pragma once

#include <cstdint>
#include <string_view>

namespace station {

// The picture with its top-left corner at (x0, y0), rows cut at the right screen edge. Space
// pauses, Esc stops: the screen is cleared, AbortFlag is 1 and LastKey extended F1. Errors are
// written to the console and leave the picture undrawn.
void DrawGifFile(std::int16_t x0, std::int16_t y0, std::string_view name);

// One line of a picture reader's message on the console, ended by a line end; on the graphics
// screen of the 256-colour edition drawn readable in whatever palette is loaded.
void WritePictureMessage(std::string_view line);

}  // namespace station
