// Test helpers: keys by their script names or as typed text, pushed into the keyboard buffer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Character and scan code of each key.
using KeyPresses = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

// The keys by the names the key script takes; std::invalid_argument for a name it does not know.
KeyPresses NamedKeys(const std::vector<std::string>& names);
// Each character of text as its key.
KeyPresses TypedKeys(const std::string& text);
// Pushes the keys into the keyboard buffer in order.
void PushKeys(const KeyPresses& keys);

}  // namespace testsupport
