#include "pc/bios.h"

#include <array>
#include <cstring>

#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/dac.h"
#include "pc/modules.h"
#include "pc/spinwatch.h"
#include "pc/video.h"

namespace pc {
namespace {

// The BIOS keyboard buffer at 0040:001E: a ring of 16 words that holds at most 15 keys; a key
// typed into a full buffer is lost.
constexpr int kKeyRing = 16;
std::array<std::uint16_t, kKeyRing> g_keys{};
int g_key_head = 0;
int g_key_tail = 0;
void (*g_poll_hook)() = nullptr;
std::uint32_t g_keyboard_polls = 0;

std::array<std::uint16_t, kScreenColumns * kScreenRows> g_text{};
int g_cursor_column = 0;
int g_cursor_row = 0;
std::uint8_t g_startup_mode = 3;
std::uint8_t g_mode = 3;
std::uint16_t g_cursor_shape = 0x0607;

std::uint16_t NormalCursorShape(std::uint8_t mode) { return mode == 7 ? 0x0B0C : 0x0607; }

void EnterTextMode(std::uint8_t mode) {
  g_mode = mode;
  g_text.fill(0x0720);
  g_cursor_column = 0;
  g_cursor_row = 0;
  g_cursor_shape = NormalCursorShape(mode);
}

void Int10(Registers& regs) {
  switch (regs.ah()) {
    case 0x00:
      if ((regs.al() & 0x7F) == 3 || (regs.al() & 0x7F) == 7) EnterTextMode(regs.al() & 0x7F);
      break;
    case 0x01: g_cursor_shape = regs.cx; break;
    case 0x02: SetCursorPosition(regs.dx & 0xFF, regs.dx >> 8); break;
    case 0x03:
      regs.cx = g_cursor_shape;
      regs.dx = static_cast<std::uint16_t>(g_cursor_row << 8 | g_cursor_column);
      break;
    case 0x0E: BiosTeletype(regs.al()); break;
    case 0x0F:
      regs.ax = static_cast<std::uint16_t>(kScreenColumns << 8 | g_mode);
      regs.bx &= 0x00FF;  // page 0
      break;
    case 0x10:
      if (regs.al() == 0x12 && regs.buffer != nullptr) LoadDacBlock(regs.bx, regs.cx, regs.buffer);
      break;
    default: break;
  }
}

void Int16(Registers& regs) {
  switch (regs.ah()) {
    case 0x00: {
      NoteKeyboardPoll();
      std::uint8_t ch = 0, scan = 0;
      while (!TakeKey(ch, scan)) {
        const ProgramWaits waits;
        WaitForEvent();
        NoteKeyboardPoll();
      }
      regs.ax = static_cast<std::uint16_t>(scan << 8 | ch);
      break;
    }
    case 0x01:
      Spend(cost::kKeyboardPoll - cost::kCall);
      NoteKeyboardPoll();
      if (KeyWaiting()) {
        regs.ax = g_keys[static_cast<std::size_t>(g_key_head)];
        regs.flags &= static_cast<std::uint16_t>(~0x40);
      } else {
        regs.flags |= 0x40;
        IdleHint();
      }
      break;
    default: break;
  }
}

}  // namespace

void InitBios(const Options& options) {
  g_key_head = g_key_tail = 0;
  g_poll_hook = nullptr;
  g_startup_mode = options.Get("text-mode", "color") == "mono" ? 7 : 3;
  EnterTextMode(g_startup_mode);
}

void Intr(std::uint8_t number, Registers& regs) {
  Spend(cost::kCall);
  if (number == 0x10) Int10(regs);
  if (number == 0x16) Int16(regs);
}

void PushKey(std::uint8_t character, std::uint8_t scan) {
  const int next = (g_key_tail + 1) % kKeyRing;
  if (next == g_key_head) return;
  g_keys[static_cast<std::size_t>(g_key_tail)] = static_cast<std::uint16_t>(scan << 8 | character);
  g_key_tail = next;
}

bool TakeKey(std::uint8_t& character, std::uint8_t& scan) {
  if (g_key_head == g_key_tail) return false;
  const std::uint16_t k = g_keys[static_cast<std::size_t>(g_key_head)];
  g_key_head = (g_key_head + 1) % kKeyRing;
  character = static_cast<std::uint8_t>(k & 0xFF);
  scan = static_cast<std::uint8_t>(k >> 8);
  return true;
}

bool KeyWaiting() { return g_key_head != g_key_tail; }
int KeysWaiting() { return (g_key_tail - g_key_head + kKeyRing) % kKeyRing; }

std::uint32_t KeyboardPolls() { return g_keyboard_polls; }
void AddKeyboardPolls(std::uint32_t polls) { g_keyboard_polls += polls; }

void NoteKeyboardPoll() {
  ++g_keyboard_polls;
  NoteProgramLooked();
  if (g_poll_hook != nullptr) g_poll_hook();
}

void SetKeyboardPollHook(void (*hook)()) { g_poll_hook = hook; }

std::uint8_t StartupVideoMode() { return g_startup_mode; }
std::uint8_t CurrentVideoMode() { return g_mode; }
std::uint16_t CursorShape() { return g_cursor_shape; }

std::uint16_t* TextMemory() { return g_text.data(); }
int CursorColumn() { return g_cursor_column; }
int CursorRow() { return g_cursor_row; }

void SetCursorPosition(int column, int row) {
  g_cursor_column = column < 0 ? 0 : column >= kScreenColumns ? kScreenColumns - 1 : column;
  g_cursor_row = row < 0 ? 0 : row >= kScreenRows ? kScreenRows - 1 : row;
}

void ScrollTextUp(std::uint8_t fill_attribute) {
  std::memmove(g_text.data(), g_text.data() + kScreenColumns,
               sizeof(std::uint16_t) * kScreenColumns * (kScreenRows - 1));
  const std::uint16_t blank = static_cast<std::uint16_t>(fill_attribute << 8 | ' ');
  for (int c = 0; c < kScreenColumns; ++c)
    g_text[static_cast<std::size_t>((kScreenRows - 1) * kScreenColumns + c)] = blank;
}

void TextTeletype(std::uint8_t ch) {
  Spend(cost::kCharacter);
  auto cell = [](int column, int row) -> std::uint16_t& {
    return g_text[static_cast<std::size_t>(row * kScreenColumns + column)];
  };
  switch (ch) {
    case 7: Beep(); return;
    case 8:
      if (g_cursor_column > 0) --g_cursor_column;
      return;
    case 13: g_cursor_column = 0; return;
    case 10: break;
    default: {
      std::uint16_t& c = cell(g_cursor_column, g_cursor_row);
      c = static_cast<std::uint16_t>((c & 0xFF00) | ch);
      if (++g_cursor_column < kScreenColumns) return;
      g_cursor_column = 0;
      break;
    }
  }
  // A line feed, or the wrap at the end of a row.
  if (g_cursor_row < kScreenRows - 1) {
    ++g_cursor_row;
  } else {
    ScrollTextUp(static_cast<std::uint8_t>(cell(g_cursor_column, g_cursor_row) >> 8));
  }
}

void Beep() {
  constexpr unsigned kDivisor = 1193181 / 800;
  const std::uint8_t gate = InPort(0x61);
  OutPort(0x43, 0xB6);
  OutPort(0x42, kDivisor & 0xFF);
  OutPort(0x42, kDivisor >> 8);
  OutPort(0x61, gate | 3);
  {
    const ProgramWaits waits;
    WaitUntil(Now() + FromMillis(100));
  }
  OutPort(0x61, gate);
}

}  // namespace pc
