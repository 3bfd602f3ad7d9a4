// The station's shared work buffers: LineBuffer, the composition lines TxText, the picture
// cursor, and the screen image file that keeps the left part of the graphics screen while
// another screen is shown.
#pragma once

#include <cstdint>
#include <string>

#include "station/edition.h"

namespace station {

constexpr int kLineBufferCells = 4097;  // cells 0..4096 of 4 bytes
constexpr int kTxTextLines = 15;
constexpr unsigned kTxTextLineMax = 50;

constexpr const char* ScreenImageFile = kEdition.screen_image_file;

// Shown instead of the rest of the picture when a block of the screen image file claims more
// pixels than the block holds.
constexpr const char* kScreenImageDamaged = "SCREEN IMAGE FILE DAMAGED";

// LineBuffer[cell][byte]: each user gives the bytes its own meaning (line slots of the colour
// SSTV receivers, red/green/blue rows of colour FAX, bit planes of the FAX label, clock scratch).
extern std::uint8_t LineBuffer[kLineBufferCells][4];
// Lines 1..15 of the current composition, each at most 50 characters; index 0 unused.
extern std::string TxText[kTxTextLines + 1];
// The picture cursor of the receive loops: column of the next sample, row of the current line.
extern std::uint16_t PictureX, PictureY;
// 1 while the screen image file holds a picture that the free-running colour receiver puts back.
extern std::uint8_t ScreenImageSaved;

// Clears all of LineBuffer when clear is 1, then sets the picture cursor; extra has no effect.
void ResetPicture(std::uint16_t x, std::uint16_t y, std::uint16_t extra, std::uint16_t clear);
// Bytes 0..2 of cells 0..2000 := the low byte of v; byte 3 and the cells above stay.
void FillLineBuffer(std::uint16_t v);
// Empties lines first..last of TxText (nothing when first > last); all 15 by default.
void ClearTxText(std::uint8_t first = 1, std::uint8_t last = kTxTextLines);
// Writes the left part of the screen into the screen image file ("PLEASE WAIT" with a progress
// line while it runs); ScreenImageSaved := 1.
void SaveScreenImage();
// Puts the screen image file back when it exists (ScreenImageSaved := 0); else does nothing.
void RestoreScreenImage();

}  // namespace station
