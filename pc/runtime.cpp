#include "pc/runtime.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pc/bios.h"
#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/modules.h"
#include "pc/spinwatch.h"
#include "pc/video.h"

namespace pc {

std::uint8_t TextAttr = 0x07;
bool DirectVideo = true;

namespace {

std::uint8_t g_pending_scan = 0;  // the second half of an extended key given by ReadKey
bool g_scan_pending = false;
std::uint32_t g_rand_seed = 0;

std::uint16_t& Cell(int column, int row) { return TextMemory()[row * kScreenColumns + column]; }

void LineFeed() {
  if (CursorRow() < kScreenRows - 1) {
    SetCursorPosition(CursorColumn(), CursorRow() + 1);
  } else {
    ScrollTextUp(TextAttr);
  }
}

// One character of console output in TextAttr.
void PutChar(std::uint8_t ch) {
  if (GraphicsActive()) {
    BiosTeletype(ch);
    return;
  }
  Spend(cost::kCharacter);
  switch (ch) {
    case 7: Beep(); return;
    case 8:
      if (CursorColumn() > 0) SetCursorPosition(CursorColumn() - 1, CursorRow());
      return;
    case 13: SetCursorPosition(0, CursorRow()); return;
    case 10: LineFeed(); return;
    default:
      Cell(CursorColumn(), CursorRow()) = static_cast<std::uint16_t>(TextAttr << 8 | ch);
      if (CursorColumn() < kScreenColumns - 1) {
        SetCursorPosition(CursorColumn() + 1, CursorRow());
      } else {
        SetCursorPosition(0, CursorRow());
        LineFeed();
      }
      return;
  }
}

std::string Pad(std::string text, int width) {
  if (width > 0 && static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

}  // namespace

void InitRuntime(const Options&) {
  TextAttr = 0x07;
  DirectVideo = true;
  g_scan_pending = false;
  g_pending_scan = 0;
  g_rand_seed = 0;
}

// ---- text screen ----

void TextColor(std::uint8_t color) {
  Spend(cost::kCall);
  TextAttr = static_cast<std::uint8_t>((TextAttr & 0x70) | (color & 0x8F));
}

void TextBackground(std::uint8_t color) {
  Spend(cost::kCall);
  TextAttr = static_cast<std::uint8_t>((TextAttr & 0x8F) | ((color & 0x07) << 4));
}

void ClrScr() {
  Spend(cost::kCall);
  const std::uint16_t blank = static_cast<std::uint16_t>(TextAttr << 8 | ' ');
  std::uint16_t* cells = TextMemory();
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) cells[i] = blank;
  SetCursorPosition(0, 0);
}

void ClrEol() {
  Spend(cost::kCall);
  const std::uint16_t blank = static_cast<std::uint16_t>(TextAttr << 8 | ' ');
  for (int c = CursorColumn(); c < kScreenColumns; ++c) Cell(c, CursorRow()) = blank;
}

void GotoXY(int x, int y) {
  Spend(cost::kCall);
  if (x < 1 || x > kTextColumns || y < 1 || y > kTextRows) return;
  SetCursorPosition(x - 1, y - 1);
}

int WhereX() {
  Spend(cost::kCall);
  return CursorColumn() + 1;
}

int WhereY() {
  Spend(cost::kCall);
  return CursorRow() + 1;
}

void Write(std::string_view text) {
  Spend(cost::kCall);
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
}

void Write(long value, int width) { Write(Str(value, width)); }

void Writeln(std::string_view text) {
  Write(text);
  PutChar(13);
  PutChar(10);
}

std::string ReadLn(int max_length) {
  std::string line;
  for (;;) {
    const std::uint8_t c = ReadKey();
    if (c == 0) {
      ReadKey();  // an extended key: its code is not part of a line
      continue;
    }
    if (c == 13) break;
    if (c == 8) {
      if (!line.empty()) {
        line.pop_back();
        Write("\b \b");
      }
      continue;
    }
    if (c < 32 || static_cast<int>(line.size()) >= max_length) continue;
    line.push_back(static_cast<char>(c));
    PutChar(c);
  }
  PutChar(13);
  PutChar(10);
  return line;
}

std::uint16_t TextCell(int x, int y) {
  if (x < 1 || x > kTextColumns || y < 1 || y > kTextRows) return 0;
  return Cell(x - 1, y - 1);
}

// ---- keyboard ----

bool KeyPressed() {
  Spend(cost::kKeyboardPoll);
  if (g_scan_pending) return true;
  NoteKeyboardPoll();
  if (KeyWaiting()) return true;
  IdleHint();
  return false;
}

std::uint8_t ReadKey() {
  Spend(cost::kCall);
  if (g_scan_pending) {
    g_scan_pending = false;
    return g_pending_scan;
  }
  NoteKeyboardPoll();
  std::uint8_t ch = 0, scan = 0;
  while (!TakeKey(ch, scan)) {
    {
      const ProgramWaits waits;
      WaitForEvent();
    }
    NoteKeyboardPoll();
  }
  if (ch == 0) {
    g_pending_scan = scan;
    g_scan_pending = true;
  }
  return ch;
}

// ---- time and tones ----

void Delay(unsigned milliseconds) {
  Spend(cost::kCall);
  const ProgramWaits waits;
  WaitUntil(Now() + FromMillis(milliseconds));
}

void Sound(unsigned hz) {
  Spend(cost::kCall);
  if (hz <= 18) return;
  const unsigned divisor = 1193181u / hz;
  const std::uint8_t gate = InPort(0x61);
  const bool was_off = (gate & 3) == 0;
  if (was_off) OutPort(0x43, 0xB6);
  OutPort(0x42, static_cast<std::uint8_t>(divisor & 0xFF));
  OutPort(0x42, static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
  if (was_off) OutPort(0x61, gate | 3);
}

void NoSound() {
  Spend(cost::kCall);
  OutPort(0x61, InPort(0x61) & ~3);
}

// ---- numbers ----

long Val(std::string_view text, int* code) {
  Spend(cost::kCall);
  auto fail = [&](std::size_t index) {
    if (code != nullptr) *code = static_cast<int>(index) + 1;
    return 0L;
  };
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i >= text.size()) return fail(i);
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return fail(i);
    }
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    // Decimal numbers must fit a 32-bit signed value; hexadecimal ones 32 bits.
    if (hex ? value > 0xFFFFFFFFull : value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return fail(i);
  }
  if (code != nullptr) *code = 0;
  const std::int64_t v =
      hex ? static_cast<std::int32_t>(static_cast<std::uint32_t>(value)) : static_cast<std::int64_t>(value);
  return static_cast<long>(negative ? -v : v);
}

double ValReal(std::string_view text, int* code) {
  Spend(cost::kCall);
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t start = i;
  auto digits = [&]() {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  bool ok = true;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  ok = digits();
  if (ok && i < text.size() && text[i] == '.') {
    ++i;
    ok = digits();
  }
  if (ok && i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    ok = digits();
  }
  if (!ok || i < text.size()) {
    if (code != nullptr) *code = static_cast<int>(i) + 1;
    return 0.0;
  }
  if (code != nullptr) *code = 0;
  return std::strtod(std::string(text.substr(start)).c_str(), nullptr);
}

std::string Str(long value, int width) {
  char digits[24];
  const std::size_t n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  const std::size_t size = width > 0 && static_cast<std::size_t>(width) > n ? static_cast<std::size_t>(width) : n;
  std::string text(size, ' ');
  std::copy_n(digits, n, text.end() - static_cast<std::ptrdiff_t>(n));
  return text;
}

std::string StrReal(double value, int width, int decimals) {
  char buf[64];
  if (decimals < 0) {
    std::snprintf(buf, sizeof buf, "%.10E", value);
  } else {
    std::snprintf(buf, sizeof buf, "%.*f", decimals > 30 ? 30 : decimals, value);
  }
  return Pad(buf, width);
}

// The run time's linear congruential generator on a 32-bit seed.
void Randomize() {
  Spend(cost::kCall);
  g_rand_seed = static_cast<std::uint32_t>(Now() ^ (Now() >> 32));
}

int Random(int range) {
  Spend(cost::kCall);
  g_rand_seed = g_rand_seed * 134775813u + 1u;
  if (range <= 0) return 0;
  return static_cast<int>((static_cast<std::uint64_t>(g_rand_seed) * static_cast<std::uint64_t>(range)) >> 32);
}

double RandomReal() {
  Spend(cost::kCall);
  g_rand_seed = g_rand_seed * 134775813u + 1u;
  return static_cast<double>(g_rand_seed) / 4294967296.0;
}

}  // namespace pc
