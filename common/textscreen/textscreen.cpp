#include "common/textscreen/textscreen.h"

#include "pc/bios.h"
#include "pc/pit.h"
#include "pc/runtime.h"

namespace textscreen {

const NationalLetter NationalLetterTable[3] = {{0x91, 0x92}, {0x9B, 0x9D}, {0x86, 0x8F}};

std::uint8_t EditKeyChar = 0;
std::uint8_t EditKeyScan = 0;
std::uint8_t EditKeyExtended = 0;
std::uint16_t SavedCursorShape = 0;

namespace {

constexpr std::size_t kMaxText = 255;

std::uint16_t ReadCursorShape() {
  pc::Registers r;
  r.ax = 0x0300;
  pc::Intr(0x10, r);
  return r.cx;
}

void SetCursorShape(std::uint16_t shape) {
  pc::Registers r;
  r.ax = 0x0100;
  r.cx = shape;
  pc::Intr(0x10, r);
}

bool Lists(std::string_view list, std::uint8_t c) { return list.find(static_cast<char>(c)) != std::string_view::npos; }

}  // namespace

std::string UpcaseName(std::string_view text) {
  std::string out(text.substr(0, kMaxText));
  for (char& ch : out) {
    auto c = static_cast<std::uint8_t>(ch);
    if (c >= 0x61 && c <= 0x7D) c = static_cast<std::uint8_t>(c - 32);
    for (const NationalLetter& n : NationalLetterTable) {
      if (c == n.lower) c = n.upper;
    }
    ch = static_cast<char>(c);
  }
  return out;
}

void ReadKeyPair() {
  EditKeyScan = 0;
  const std::uint8_t c = pc::ReadKey();
  EditKeyChar = c;
  if (c != 0) {
    EditKeyExtended = 0;
  } else {
    EditKeyExtended = 1;
    EditKeyScan = pc::ReadKey();
  }
}

std::string EditLine(int column, int row, std::uint8_t width, std::uint8_t position, std::string_view prompt,
                     std::string_view default_text, std::string_view exit_chars, std::string_view exit_codes) {
  SavedCursorShape = ReadCursorShape();
  bool insert = false;
  unsigned pos = position > width ? width : position;
  pc::GotoXY(column, row);
  pc::Write(prompt);
  const int p = static_cast<int>(prompt.size());
  std::string text(default_text.substr(0, kMaxText));
  std::size_t len = 0;
  for (;;) {
    len = text.size();
    if (pos >= width) {
      // Once the cursor reaches the width the text is cut to it.
      pos = width;
      if (text.size() > width) text.resize(width);
      len = text.size();
    }
    pc::GotoXY(column + p, row);
    pc::Write(std::string_view(text).substr(0, len));
    pc::Write(" ");
    pc::GotoXY(column + p + static_cast<int>(pos), row);
    ReadKeyPair();
    if (EditKeyChar == 13 || Lists(exit_chars, EditKeyChar) || Lists(exit_codes, EditKeyScan)) break;
    if (EditKeyChar == 0) {
      switch (EditKeyScan) {
        case 0x4B:  // Left
          if (pos > 0) --pos;
          break;
        case 0x4D:  // Right
          if (pos < len) ++pos;
          break;
        case 0x53:  // Del
          if (pos < len) {
            text.erase(pos, 1);
            --len;
          }
          break;
        case 0x47:  // Home
          pos = 0;
          break;
        case 0x52:  // Ins: a block cursor while inserting
          insert = !insert;
          SetCursorShape(insert ? 0x0007 : SavedCursorShape);
          break;
        default: break;
      }
    } else {
      const std::uint8_t c = EditKeyChar;
      if (c == 8) {
        if (pos == len && pos > 0) {
          --pos;
          text.resize(pos);
          len = pos;
        }
      } else if (c > 13) {
        if (pos == len) {
          if (text.size() < kMaxText) text.push_back(static_cast<char>(c));
          ++pos;
        } else if (pos < len) {
          if (insert) {
            text.insert(pos, 1, static_cast<char>(c));
            if (text.size() > kMaxText) text.resize(kMaxText);
          } else {
            text[pos] = static_cast<char>(c);
          }
          ++pos;
        }
      }
    }
    if (pos > width) pos = width;
  }
  SetCursorShape(SavedCursorShape);
  return text.substr(0, len);
}

void WriteLineAt(int column, int row, std::string_view text) {
  if (column == 0) {
    pc::GotoXY(1, row);
    pc::ClrEol();
    pc::GotoXY(40 - static_cast<int>(text.size()) / 2, row);
  } else {
    pc::GotoXY(column, row);
    pc::ClrEol();
  }
  pc::Write(text);
}

void WaitSecondsOrKey(int seconds) {
  // Counted as ticks elapsed since the start, so a wait across the wrap of the 16-bit tick word
  // lasts as long as any other.
  const std::uint16_t start = pc::BiosTickWord();
  const auto span = static_cast<std::uint16_t>(19 * seconds);
  while (!pc::KeyPressed()) {
    if (static_cast<std::uint16_t>(pc::BiosTickWord() - start) > span) return;
  }
}

void HideCursor() {
  SavedCursorShape = ReadCursorShape();
  SetCursorShape(0x2000);
}

void RestoreCursor() { SetCursorShape(SavedCursorShape); }

}  // namespace textscreen
