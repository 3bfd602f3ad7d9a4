#include "pc/keys.h"

#include <cctype>
#include <charconv>
#include <string>

namespace pc {
namespace {

// Scan codes of the letters A..Z.
constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

struct Named {
  const char* name;
  KeyCode key;
};
constexpr Named kNamed[] = {
    {"enter", {13, 28}},      {"esc", {27, 1}},       {"space", {32, 57}},     {"backspace", {8, 14}},
    {"tab", {9, 15}},         {"home", {0, 71}},      {"up", {0, 72}},         {"pgup", {0, 73}},
    {"left", {0, 75}},        {"right", {0, 77}},     {"end", {0, 79}},        {"down", {0, 80}},
    {"pgdn", {0, 81}},        {"ins", {0, 82}},       {"del", {0, 83}},        {"ctrl-left", {0, 115}},
    {"ctrl-right", {0, 116}}, {"ctrl-end", {0, 117}}, {"ctrl-pgdn", {0, 118}}, {"ctrl-home", {0, 119}},
    {"ctrl-pgup", {0, 132}},
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<int> Number(std::string_view s, int low, int high) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < low || v > high) return std::nullopt;
  return v;
}

// F1..F12 with a prefix: the codes of F1..F10 and of F11, F12.
std::optional<KeyCode> FunctionKey(std::string_view n, int base, int f11) {
  if (n.size() < 2 || n[0] != 'f') return std::nullopt;
  auto k = Number(n.substr(1), 1, 12);
  if (!k) return std::nullopt;
  return KeyCode{0, static_cast<std::uint8_t>(*k <= 10 ? base + *k - 1 : f11 + *k - 11)};
}

}  // namespace

KeyCode KeyForCharacter(std::uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return {ch, kLetterScan[ch - 'a']};
  if (ch >= 'A' && ch <= 'Z') return {ch, kLetterScan[ch - 'A']};
  if (ch >= 1 && ch <= 26 && ch != 8 && ch != 9 && ch != 13) return {ch, kLetterScan[ch - 1]};
  static constexpr const char* kRow = "1234567890-=";
  static constexpr const char* kShiftedRow = "!@#$%^&*()_+";
  for (int i = 0; i < 12; ++i) {
    if (ch == static_cast<std::uint8_t>(kRow[i]) || ch == static_cast<std::uint8_t>(kShiftedRow[i])) {
      return {ch, static_cast<std::uint8_t>(2 + i)};
    }
  }
  struct Pair {
    char a, b;
    std::uint8_t scan;
  };
  static constexpr Pair kPunct[] = {{'[', '{', 26},  {']', '}', 27}, {';', ':', 39}, {'\'', '"', 40}, {'`', '~', 41},
                                    {'\\', '|', 43}, {',', '<', 51}, {'.', '>', 52}, {'/', '?', 53}};
  for (const Pair& p : kPunct) {
    if (ch == static_cast<std::uint8_t>(p.a) || ch == static_cast<std::uint8_t>(p.b)) return {ch, p.scan};
  }
  switch (ch) {
    case 8: return {8, 14};
    case 9: return {9, 15};
    case 13: return {13, 28};
    case 27: return {27, 1};
    case 32: return {32, 57};
    default: return {ch, 0};
  }
}

std::optional<KeyCode> KeyByName(std::string_view name) {
  if (name.size() == 1) return KeyForCharacter(static_cast<std::uint8_t>(name[0]));
  const std::string n = Lower(name);
  for (const Named& k : kNamed) {
    if (n == k.name) return k.key;
  }
  if (auto f = FunctionKey(n, 59, 133)) return f;
  auto prefixed = [&](std::string_view prefix) -> std::optional<std::string_view> {
    if (n.size() > prefix.size() && std::string_view(n).substr(0, prefix.size()) == prefix) {
      return std::string_view(n).substr(prefix.size());
    }
    return std::nullopt;
  };
  if (auto rest = prefixed("shift-")) return FunctionKey(*rest, 84, 135);
  if (auto rest = prefixed("ctrl-")) {
    if (auto f = FunctionKey(*rest, 94, 137)) return f;
    if (rest->size() == 1 && (*rest)[0] >= 'a' && (*rest)[0] <= 'z') {
      const int i = (*rest)[0] - 'a';
      return KeyCode{static_cast<std::uint8_t>(i + 1), kLetterScan[i]};
    }
    return std::nullopt;
  }
  if (auto rest = prefixed("alt-")) {
    if (auto f = FunctionKey(*rest, 104, 139)) return f;
    if (rest->size() == 1) {
      const char c = (*rest)[0];
      if (c >= 'a' && c <= 'z') return KeyCode{0, kLetterScan[c - 'a']};
      if (c >= '1' && c <= '9') return KeyCode{0, static_cast<std::uint8_t>(120 + c - '1')};
      if (c == '0') return KeyCode{0, 129};
    }
    return std::nullopt;
  }
  if (auto rest = prefixed("char-")) {
    if (auto v = Number(*rest, 0, 255)) return KeyCode{static_cast<std::uint8_t>(*v), 0};
    return std::nullopt;
  }
  if (auto rest = prefixed("code-")) {
    if (auto v = Number(*rest, 0, 255)) return KeyCode{0, static_cast<std::uint8_t>(*v)};
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace pc
