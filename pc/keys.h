// Names of keys and the character and scan code pairs the BIOS keyboard delivers for them, as
// the key script and the window front end need them.
//
// Names: a single character stands for itself ("a", "A", "7", "!"); otherwise, case-insensitive:
// Enter Esc Space Backspace Tab, F1..F12, Shift-F1.., Ctrl-F1.., Alt-F1.., Alt-A..Alt-Z,
// Alt-0..Alt-9, Ctrl-A..Ctrl-Z, Up Down Left Right Home End PgUp PgDn Ins Del,
// Ctrl-Left Ctrl-Right Ctrl-Home Ctrl-End Ctrl-PgUp Ctrl-PgDn, Char-N (any byte N, scan code 0)
// and Code-N (an extended key of code N).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

struct KeyCode {
  std::uint8_t character = 0;  // 0 for an extended key
  std::uint8_t scan = 0;       // the extended code when character is 0
};

std::optional<KeyCode> KeyByName(std::string_view name);
// The key that types this character on a US keyboard (scan code 0 when there is none).
KeyCode KeyForCharacter(std::uint8_t character);

}  // namespace pc
