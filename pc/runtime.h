// The language run time as the programs see it: the text screen and keyboard of the console,
// delays and tones, numeric conversion and random numbers. Texts are byte strings in code page
// 865 (std::string holds bytes; characters above 127 are the national letters and line
// characters of the code page).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// ---- text screen (80 x 25 cells of character and attribute) ----
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;

// The current text attribute (foreground in bits 0..3, background 4..6, blink 7).
extern std::uint8_t TextAttr;
// The classic run time's switch between writing straight into video memory (true, the
// default) and writing through the BIOS (false). Both give the same text screen here, and output
// while graphics are on always goes through the BIOS teletype onto the graphics screen, so the
// switch is kept for the programs that set it but changes nothing.
extern bool DirectVideo;

void TextColor(std::uint8_t color);       // keeps color and 8Fh (so 255 is blinking white)
void TextBackground(std::uint8_t color);  // keeps color and 7
void ClrScr();                            // clears in the current background, cursor to (1,1)
void ClrEol();
void GotoXY(int x, int y);  // 1-based; out-of-range calls are ignored
int WhereX();
int WhereY();

// Write/Writeln: characters at the cursor in TextAttr. BEL (7) beeps on the speaker, BS (8) moves
// the cursor left without erasing, CR and LF move it, Writeln ends with CR LF; writing on the
// last row's end or a LF there scrolls the screen up.
void Write(std::string_view text);
void Write(long value, int width = 0);  // decimal, right-aligned in a field of width
void Writeln(std::string_view text = {});

// ReadLn: reads a line from the keyboard with echo and backspace editing, at most max_length
// characters (further keys are ignored), ended by Enter; the cursor goes to the next line.
std::string ReadLn(int max_length = 255);

// The cell at (x, y), 1-based: character in the low byte, attribute in the high byte.
std::uint16_t TextCell(int x, int y);

// ---- keyboard ----
bool KeyPressed();  // does not consume; costs a keyboard poll
// The next key's character; an extended key gives 0, then its scan code on the next call.
// Waits (blocking) when no key is there.
std::uint8_t ReadKey();

// ---- time and tones ----
void Delay(unsigned milliseconds);  // real milliseconds of the machine's clock, not timer ticks
void Sound(unsigned hz);            // channel 2 tone; 18 Hz and below are ignored
void NoSound();

// ---- numbers ----
// Val: leading blanks skipped, optional sign, "$" hexadecimal in either case; code is 0 when the
// whole text was a number, else the 1-based position of the first bad character (value then 0).
long Val(std::string_view text, int* code = nullptr);
double ValReal(std::string_view text, int* code = nullptr);
std::string Str(long value, int width = 0);                  // right-aligned in width
std::string StrReal(double value, int width, int decimals);  // Str(x:width:decimals)

void Randomize();
int Random(int range);  // 0 .. range-1
double RandomReal();    // [0, 1)

}  // namespace pc
