// The BGI-style graphics library of the machine, with drivers loaded from driver files in the
// station folder (our own file format) or linked into the program (the VGA driver).
//
// Pixel models, decided by the driver:
//   hi-colour: pixels are 15-bit colour words (red*1024 + green*32 + blue); SetRGBPalette with
//     1024, 1025 and 1026 sets the drawing, fill and pixel colour; the byte given to SetColor,
//     SetFillStyle and PutPixel is then not a colour. GetMaxColor 32767 (65535: 5-6-5 variant).
//   palette: pixels are indexes into the 256-entry DAC (6-bit components); GetMaxColor 255.
//   VGA: 640 x 480, 16 colours (EGA colour numbers); GetMaxColor 15.
// Everything clips to the screen silently; reads off the screen give 0.
// A drawing call before a successful InitGraph ends the program with
// "BGI Error: Graphics not initialized (use InitGraph)" and exit code 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// Drivers and modes.
constexpr int Detect = 0;
constexpr int VGA = 9;
constexpr int VGAHi = 2;  // 640 x 480 x 16

// GraphResult codes.
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grFileNotFound = -3;
constexpr int grInvalidDriver = -4;
constexpr int grNoLoadMem = -5;
constexpr int grNoScanMem = -6;
constexpr int grNoFloodMem = -7;
constexpr int grFontNotFound = -8;
constexpr int grNoFontMem = -9;
constexpr int grInvalidMode = -10;
constexpr int grError = -11;
constexpr int grIOerror = -12;
constexpr int grInvalidFont = -13;
constexpr int grInvalidFontNum = -14;

// Fonts and text.
constexpr int DefaultFont = 0;
constexpr int TriplexFont = 1;
constexpr int SmallFont = 2;
constexpr int SansSerifFont = 3;
constexpr int GothicFont = 4;
constexpr int ScriptFont = 5;
constexpr int BoldFont = 10;
constexpr int HorizDir = 0;

// Fill and line styles.
constexpr int EmptyFill = 0;
constexpr int SolidFill = 1;
constexpr int SolidLn = 0;
constexpr int UserBitLn = 4;
constexpr int NormWidth = 1;

// PutImage operations.
constexpr int NormalPut = 0;
constexpr int XORPut = 1;
constexpr int OrPut = 2;
constexpr int AndPut = 3;
constexpr int NotPut = 4;

// Hi-colour colour slots of SetRGBPalette.
constexpr int kDrawColorSlot = 1024;
constexpr int kFillColorSlot = 1025;
constexpr int kPixelColorSlot = 1026;

// Registers the driver file name + ".BGI" (opened only by InitGraph); returns its driver number.
int InstallUserDriver(std::string_view name, void* detect = nullptr);
// Registers a driver linked into the program; negative on failure.
int RegisterBGIdriver(const void* driver);
// The VGA driver that IFADJUST and FREQSCAN link in.
const void* BuiltinVgaDriver();

void InitGraph(int& driver, int& mode, std::string_view path);
int GraphResult();  // the last error, then grOk
std::string GraphErrorMsg(int code);
void CloseGraph();  // back to the text mode active before InitGraph
void ClearDevice();

int GetMaxX();
int GetMaxY();
unsigned GetMaxColor();

void SetColor(unsigned color);
unsigned GetColor();
unsigned GetBkColor();
void SetFillStyle(int pattern, unsigned color);
void SetLineStyle(int style, unsigned pattern, int thickness);
void SetRGBPalette(int color, int red, int green, int blue);

void PutPixel(int x, int y, unsigned color);
// The library's result: the low byte of the pixel in hi-colour, the index otherwise.
unsigned GetPixel(int x, int y);
// The full pixel word of the last GetPixel, as the hi-colour driver delivers it.
std::uint16_t LastPixelWord();

void Line(int x1, int y1, int x2, int y2);  // both ends included, current line style
void Bar(int x1, int y1, int x2, int y2);   // filled, corners included, no outline
void Circle(int x, int y, unsigned radius);

void SetTextStyle(int font, int direction, unsigned size);
void OutTextXY(int x, int y, std::string_view text);  // anchored top left, drawing colour
int TextWidth(std::string_view text);
int TextHeight(std::string_view text);

// Image blocks: 16-bit width-1, 16-bit height-1 (low byte first), rows top down, no padding;
// 2 bytes a pixel (colour word, low byte first) in hi-colour, 1 byte otherwise.
unsigned ImageSize(int x1, int y1, int x2, int y2);
void GetImage(int x1, int y1, int x2, int y2, void* bitmap);
void PutImage(int x, int y, const void* bitmap, int op);

}  // namespace pc
