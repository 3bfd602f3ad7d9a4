#include "tests/support/key_presses.h"

#include <stdexcept>

#include "pc/bios.h"
#include "pc/keys.h"

namespace testsupport {

KeyPresses NamedKeys(const std::vector<std::string>& names) {
  KeyPresses keys;
  for (const std::string& name : names) {
    auto key = pc::KeyByName(name);
    if (!key) throw std::invalid_argument("no key named " + name);
    keys.emplace_back(key->character, key->scan);
  }
  return keys;
}

KeyPresses TypedKeys(const std::string& text) {
  KeyPresses keys;
  for (char c : text) {
    const pc::KeyCode key = pc::KeyForCharacter(static_cast<std::uint8_t>(c));
    keys.emplace_back(key.character, key.scan);
  }
  return keys;
}

void PushKeys(const KeyPresses& keys) {
  for (auto [character, scan] : keys) pc::PushKey(character, scan);
}

}  // namespace testsupport
