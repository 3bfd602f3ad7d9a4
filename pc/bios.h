// The PC BIOS: software interrupts with registers, the keyboard buffer and the video services.
#pragma once

#include <cstdint>

namespace pc {

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0, flags = 0;
  std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
  // For services that take a buffer (INT 10h AX=1012h: 3 bytes per DAC register).
  const std::uint8_t* buffer = nullptr;
};

// Software interrupt n with the given registers. Supported:
//   INT 10h: AH=00h set mode (AL=3 text mode 3, AL=7 the monochrome text mode; other modes
//            ignored): the screen cleared, the cursor home and in its normal shape,
//            AH=02h set cursor position (DH row, DL column),
//            AH=01h set cursor shape (CX: 0007h block, 2000h hidden, or a saved shape),
//            AH=03h read cursor position and shape (CX = shape, DX = row/column),
//            AH=0Eh teletype output of AL, AH=0Fh current video mode in AL,
//            AX=1012h load BX..BX+CX-1 DAC registers from the buffer (6-bit R, G, B each).
//   INT 16h: AH=00h read key (AL character, AH scan code; waits), AH=01h key waiting
//            (flags bit 6, ZF, set when none).
void Intr(std::uint8_t number, Registers& regs);

// ---- the keyboard buffer (type-ahead of character + scan code pairs) ----
// Front ends put keys here; the run time and INT 16h take them. A key with character 0 is an
// extended key (its scan code is then its extended code).
void PushKey(std::uint8_t character, std::uint8_t scan);
bool KeyWaiting();  // without cost or effect
int KeysWaiting();
// Called by the run time's keyboard polls and reads, so that front ends can deliver keys that
// wait for the program's next look at the keyboard.
void NoteKeyboardPoll();
// How many times NoteKeyboardPoll was called (modulo 2^32), and the count raised by polls that a
// skip of identical rounds of a busy wait spent at once (see SkipPortPolls).
std::uint32_t KeyboardPolls();
void AddKeyboardPolls(std::uint32_t polls);

// ---- video ----
// The text mode active when the program started: 3 (colour) or 7 (monochrome); option
// --text-mode=mono gives 7.
std::uint8_t StartupVideoMode();
std::uint8_t CurrentVideoMode();
std::uint16_t CursorShape();

// ---- the text screen: video memory of the 80 x 25 text mode and the BIOS cursor ----
// One place for both the BIOS services and the run time's console. Cells hold the character in
// the low byte and the attribute in the high byte, row by row. Positions here are 0-based.
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
std::uint16_t* TextMemory();
int CursorColumn();
int CursorRow();
void SetCursorPosition(int column, int row);  // out-of-screen positions are clamped
// Moves every row up by one; the bottom row becomes blank in the given attribute.
void ScrollTextUp(std::uint8_t fill_attribute);
// The BIOS teletype on the text screen: BEL beeps, BS moves left (not past column 0), CR and LF
// move the cursor, other characters keep the attribute of their cell; scrolls at the bottom.
void TextTeletype(std::uint8_t ch);
// The BIOS bell: 800 Hz for 100 ms of machine time on the speaker, then port 61h as it was.
void Beep();

// Called on every NoteKeyboardPoll (the key script uses it); nullptr removes it. A poll that
// gave no key leaves the hook with nothing to do at the next poll until an event fires: busy
// waits skip those polls.
void SetKeyboardPollHook(void (*hook)());
// Takes the next key without waiting (false when none): character and scan code.
bool TakeKey(std::uint8_t& character, std::uint8_t& scan);

}  // namespace pc
