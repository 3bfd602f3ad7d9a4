// Saving screen areas as BMP files, and the layout of every BMP file the station writes.
//
// A file holds the 54-byte header, then the pixel rows bottom-up: the area (x0, y0)-(x1, y1)
// gives biWidth x1 - x0 (columns x0..x1-1) and biHeight y1 - y0, and y1 - y0 + 1 rows are
// stored, row y1 first and row y0 last. A 16-bit pixel is the driver's colour word, low byte
// first; rows are padded with zero bytes to a multiple of 4 bytes. The 256-colour edition saves
// 8 bits a pixel, the palette index, with the picture palette (blue, green, red, 0, each times 4)
// in 1024 bytes after the header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "station/edition.h"

namespace station {

#pragma pack(push, 1)
struct BmpHeaderRecord {
  std::uint16_t bfType = 0x4D42;  // "BM"
  std::uint32_t bfSize = 0;
  std::uint16_t bfReserved1 = 0;
  std::uint16_t bfReserved2 = 0;
  std::uint32_t bfOffBits = 0;
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BmpHeaderRecord) == 54);

// The station's one copy of the header, written and read as one 54-byte record (the host is
// little-endian, as the files are).
extern BmpHeaderRecord BmpHeader;

constexpr const char* kSaveTempFile = "IMAGE.IMG";
constexpr const char* kSnapshotPrefix = "-SNAP-";
// Below this many free bytes on the destination drive nothing is saved; the 256-colour edition,
// with one byte a pixel, asks less, and less again for a snapshot.
constexpr std::int32_t kSaveMinimumFree = kEdition.save_minimum_free;
constexpr std::int32_t kSnapshotMinimumFree = kEdition.snapshot_minimum_free;
// The 256-colour edition's files: 8 bits a pixel after the 1024-byte palette.
constexpr auto kSavedBits = static_cast<std::uint16_t>(8 * kEdition.pixel_bytes);
constexpr std::uint32_t kPaletteBlockBytes = 1024;
constexpr unsigned kSaveRowBufferBytes = 4096;
// At most this many names are looked at by the numbering.
constexpr int kNumberingListMax = 250;

// Fills BmpHeader for an area of width x height (the stored rows are height + 1) with pixels of
// bits bits, offbits bytes before the first row.
void FillBmpHeader(std::uint32_t width, std::uint32_t height, std::uint16_t bits, std::uint32_t offbits);
// The bytes of one stored row of width pixels of bits bits, padding included.
std::uint32_t BmpRowBytes(std::uint32_t width, std::uint16_t bits);

// Free bytes of the drive that folder names ("E:\PICS\" asks drive 5, anything without a drive
// the current drive); -1 for a drive that does not exist. Upper-cases the folder's first 30
// characters into InputText.
std::int32_t FreeSpaceOfFolder(std::string_view folder);
// The free-space text: 1234567 as "1.234.567" (at most two separators).
std::string FreeSpaceText(std::int32_t bytes);

// The two-digit number for the next picture of prefix in folder: the first of 00..99 that no
// listed name carries right after the prefix; "100" when all are in use. Lists at most 250 names
// into FileNameList; DosError is 0 afterwards only when the listing stopped at that limit.
std::string CallsignNumbering(std::string_view folder, std::string_view prefix);

// Saves the screen area (x0, y0)-(x1, y1) into the received-picture folder of the mode
// (FolderForMode with ListContext 0), asking for a call sign or a file name. LastKey is Alt-I
// afterwards.
void SavePicture(std::uint16_t x0, std::uint16_t y0, std::uint16_t x1, std::uint16_t y1);
// Saves the area as the next "-SNAP-NN.BMP" in SstvColorPictureFolder without a dialog,
// updates the last-saved record and counts seconds down.
void SaveSnapshot(std::uint16_t x0, std::uint16_t y0, std::uint16_t x1, std::uint16_t y1, std::uint16_t seconds);
// In the strip of the save texts, with the alarm: the last-saved record could not be written.
void ReportRecordNotWritten();

}  // namespace station
