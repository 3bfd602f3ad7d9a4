// A one-line text entry on the graphics screen.
#pragma once

#include <string>
#include <string_view>

namespace textscreen {

// Shows prompt at (x, y) in the current text style and drawing colour and collects key bytes
// until Enter or Esc: bytes 32..255 are appended, Backspace deletes the last one; an extended
// key gives its code byte as a character (Left adds "K"). Returns the text, empty after Esc.
std::string GraphicInputLine(int x, int y, std::string_view prompt);

}  // namespace textscreen
