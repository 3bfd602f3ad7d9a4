#include "common/fileops/fileops.h"
#include "station/pictures/gif.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <string>

#include "pc/files.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "common/colors/palette.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/edition.h"
#include "station/palette/indexed.h"
#include "station/pictures/bmpconvert.h"
#include "station/pictures/bmpread.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/state.h"

namespace station {

namespace {

constexpr unsigned kRowBuffer = 2048;
// A row pixel is a colour word, or one byte, the palette index, in the 256-colour edition.
constexpr unsigned kRowPixels = (kRowBuffer - 4) / kEdition.pixel_bytes;

// The pixels of a row that the driver in use can be given from the row buffer: as many as are
// stored, or fewer when the driver reads more bytes a pixel (ImageSize) than the reader stores.
unsigned ShownRowPixels() {
  const unsigned driver = pc::ImageSize(0, 0, 0, 0) - 4;
  return std::min(kRowPixels, (kRowBuffer - 4) / std::max(driver, 1u));
}
constexpr unsigned kPieceBytes = 6400;
constexpr unsigned kTopUpLimit = kPieceBytes - 255;
constexpr int kTableSize = 4096;
constexpr std::uint8_t kF1 = 59;

// The decoder's tables live in fixed data, outside the heap.
std::uint16_t Prefix[kTableSize];
std::uint8_t Suffix[kTableSize];
std::uint8_t Stack[kTableSize];

// The image and drawing state of the current call.
struct GifState {
  pc::File* file = nullptr;
  std::uint8_t* row = nullptr;
  std::int16_t x0 = 0, y0 = 0;
  std::uint16_t left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  std::uint8_t bits = 1;  // global bits per pixel
  std::uint16_t x = 0;
  std::int32_t y = 0;
  int pass = 0;
  // The file in pieces and the collected code bytes.
  std::uint8_t* piece = nullptr;
  unsigned piece_fill = 0, piece_pos = 0;
  std::uint8_t* codes = nullptr;
  unsigned codes_fill = 0;
  std::uint32_t bit_pos = 0;
  bool data_ended = false;  // the block terminator or the end of the file was reached
  int code_size = 0;
  std::uint16_t code_mask = 0;
};
GifState G;

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

void WritePictureMessage(std::string_view line) {
  // The graphics library reports a screen size only while graphics are on.
  const bool graphics = pc::GetMaxX() > 0;
  if constexpr (kPaletteEdition) {
    // 256-colour edition: the teletype draws in palette indexes 0..15, whose colours the last
    // picture's palette decides; the line is drawn again in its place to read whatever it holds.
    if (graphics) {
      const int x = (pc::WhereX() - 1) * 8, y = (pc::WhereY() - 1) * 8;
      pc::Writeln(line);
      RedrawLegibly(x, y, line);
      return;
    }
  }
  pc::Writeln(line);
}

namespace {

void Message(const std::string& first, const std::string& second) {
  WritePictureMessage(first);
  WritePictureMessage(second);
}

// The next byte of the file through the piece buffer; false at the end of the file.
bool NextFileByte(std::uint8_t& b) {
  if (G.piece_pos >= G.piece_fill) {
    unsigned got = 0;
    G.file->BlockRead(G.piece, kPieceBytes, &got);
    G.piece_fill = got;
    G.piece_pos = 0;
    if (got == 0) return false;
  }
  b = G.piece[G.piece_pos++];
  return true;
}

// Appends data sub-blocks to the code buffer until the terminator or the buffer is nearly full.
void ReadSubBlocks() {
  while (!G.data_ended) {
    std::uint8_t n = 0;
    if (!NextFileByte(n) || n == 0) {
      G.data_ended = true;
      return;
    }
    for (unsigned k = 0; k < n; ++k) {
      std::uint8_t b = 0;
      if (!NextFileByte(b)) {
        G.data_ended = true;
        return;
      }
      G.codes[G.codes_fill++] = b;
    }
    if (G.codes_fill > kTopUpLimit) return;
  }
}

// The next code, least significant bit first; false when the data holds no further whole code.
bool ReadCode(std::uint16_t& code) {
  std::uint32_t byte_pos = G.bit_pos / 8;
  if (byte_pos + 3 >= G.codes_fill + 0u || G.codes_fill < 3) {
    std::memmove(G.codes, G.codes + byte_pos, G.codes_fill - byte_pos);
    G.codes_fill -= byte_pos;
    ReadSubBlocks();
    G.bit_pos %= 8;
    byte_pos = 0;
  }
  if (G.bit_pos + G.code_size > 8u * G.codes_fill) return false;
  std::uint32_t value = G.codes[byte_pos];
  if (byte_pos + 1 < G.codes_fill) value |= static_cast<std::uint32_t>(G.codes[byte_pos + 1]) << 8;
  if (G.code_size >= 8 && byte_pos + 2 < G.codes_fill) value |= static_cast<std::uint32_t>(G.codes[byte_pos + 2]) << 16;
  code = static_cast<std::uint16_t>((value >> (G.bit_pos % 8)) & G.code_mask);
  G.bit_pos += G.code_size;
  return true;
}

void EndGifPixel();

// 256-colour edition: the palette index itself is the pixel.
void PutGifPixelIndexed(std::uint8_t p) {
  if (G.x < kRowPixels) G.row[4 + G.x] = p;
  EndGifPixel();
}

void PutGifPixel(std::uint8_t p) {
  if constexpr (kPaletteEdition) {  // 256-colour edition
    PutGifPixelIndexed(p);
    return;
  }
  const PaletteEntry& e = PicturePalette[p];
  const std::uint16_t colour = PackRgb15(e.red >> 1, e.green >> 1, e.blue >> 1);
  if (G.x < kRowPixels) {
    G.row[4 + 2 * G.x] = static_cast<std::uint8_t>(colour);
    G.row[5 + 2 * G.x] = static_cast<std::uint8_t>(colour >> 8);
  }
  EndGifPixel();
}

// After a pixel: on to the next column; at the row's end the row is put on the screen.
void EndGifPixel() {
  ++G.x;
  if (G.x < G.width) return;
  std::int32_t shown = G.width;
  const std::int32_t room = static_cast<std::int32_t>(Settings.ScreenWidth) - G.x0;
  if (room < shown) shown = room;
  if (shown > static_cast<std::int32_t>(ShownRowPixels())) shown = static_cast<std::int32_t>(ShownRowPixels());
  if (shown > 0) {
    G.row[0] = static_cast<std::uint8_t>(shown - 1);
    G.row[1] = static_cast<std::uint8_t>((shown - 1) >> 8);
    G.row[2] = G.row[3] = 0;
    pc::PutImage(G.x0, static_cast<std::int16_t>(G.y0 + G.y), G.row, pc::NormalPut);
  }
  G.x = G.left;
  if (!G.interlaced) {
    ++G.y;
    return;
  }
  // Passes 1..3 start at rows 4, 2 and 1 and step by 8, 4 and 2; a pass whose first row lies
  // past the picture's end (pictures 2 to 4 rows high) holds no row and is skipped.
  constexpr int kStep[4] = {8, 8, 4, 2};
  constexpr int kFirst[4] = {0, 4, 2, 1};
  G.y += kStep[G.pass];
  while (G.pass < 3 && G.y >= G.height) {
    ++G.pass;
    G.y = kFirst[G.pass];
  }
}

// No row still to come can land on the screen: the rows of a plain picture and of the last pass
// of an interlaced one only move down. Decoding stops there instead of running on through data
// that could only draw below the screen.
bool BelowScreen() { return (!G.interlaced || G.pass == 3) && G.y0 + G.y > pc::GetMaxY(); }

// No room for the decoder's pieces: the text screen says so as it says a file it cannot read.
void ReportNoDecoderRoom() {
  GraphicsOff();
  pc::Write("WRONG FILE FORMAT\a");
  pc::Writeln();
  pc::Write("Please press  Q ");
}

void DecodeGifLzw() {
  AbortFlag = 0;
  if (pc::MaxAvail() < static_cast<long>(kPieceBytes)) {
    ReportNoDecoderRoom();
    return;
  }
  G.codes = static_cast<std::uint8_t*>(pc::GetMem(kPieceBytes));
  if (pc::MaxAvail() < static_cast<long>(kPieceBytes)) {
    pc::FreeMem(G.codes, kPieceBytes);
    G.codes = nullptr;
    ReportNoDecoderRoom();
    return;
  }
  G.piece = static_cast<std::uint8_t*>(pc::GetMem(kPieceBytes));
  G.piece_fill = G.piece_pos = 0;
  G.codes_fill = 0;
  G.bit_pos = 0;
  G.data_ended = false;

  std::uint8_t m = 0;
  // Minimum code sizes other than 2..8 are not decoded.
  if (NextFileByte(m) && m >= 2 && m <= 8) {
    const std::uint16_t clear_code = static_cast<std::uint16_t>(1u << m);
    const std::uint16_t end_code = clear_code + 1;
    const std::uint16_t first_free = clear_code + 2;
    const std::uint16_t pixel_mask = static_cast<std::uint16_t>((1u << G.bits) - 1);
    std::uint16_t free_code = first_free;
    G.code_size = m + 1;
    std::uint32_t max_code = 1u << G.code_size;
    G.code_mask = static_cast<std::uint16_t>(max_code - 1);
    std::uint16_t old_code = 0, fin_char = 0;
    ReadSubBlocks();

    std::uint16_t code = 0;
    while (AbortFlag == 0 && !BelowScreen() && ReadCode(code) && code != end_code) {
      LoadKeys();
      if (code == clear_code) {
        G.code_size = m + 1;
        max_code = 1u << G.code_size;
        G.code_mask = static_cast<std::uint16_t>(max_code - 1);
        free_code = first_free;
        std::uint16_t k = 0;
        if (!ReadCode(k) || k == end_code) break;
        old_code = k;
        fin_char = k & pixel_mask;
        PutGifPixel(static_cast<std::uint8_t>(fin_char));
        continue;
      }
      std::uint16_t cur = code;
      const std::uint16_t in_code = code;
      int sp = 0;
      if (code >= free_code) {
        cur = old_code;
        Stack[sp++] = static_cast<std::uint8_t>(fin_char);
      }
      // A chain through entries that were never filled (corrupt data) ends when the stack is full.
      while (cur > pixel_mask && sp < kTableSize - 1) {
        Stack[sp++] = Suffix[cur];
        cur = Prefix[cur];
      }
      fin_char = cur & pixel_mask;
      Stack[sp++] = static_cast<std::uint8_t>(fin_char);
      while (sp > 0) PutGifPixel(Stack[--sp]);
      if (free_code < kTableSize) {
        Prefix[free_code] = old_code;
        Suffix[free_code] = static_cast<std::uint8_t>(fin_char);
        ++free_code;
        if (free_code >= max_code && G.code_size < 12) {
          ++G.code_size;
          max_code *= 2;
          G.code_mask = static_cast<std::uint16_t>(max_code - 1);
        }
      }
      old_code = in_code;
    }
  }
  pc::FreeMem(G.piece, kPieceBytes);
  pc::FreeMem(G.codes, kPieceBytes);
  G.piece = G.codes = nullptr;
}

// The 13-byte header and the global colour table; false (message written) when it is no GIF.
bool ReadGifHeader(const std::string& name) {
  std::uint8_t head[13] = {};
  unsigned got = 0;
  G.file->BlockRead(head, sizeof head, &got);
  if (got < sizeof head || std::memcmp(head, "GIF", 3) != 0) {
    Message(name + " NOT GIF FORMAT", "Please press Q");
    return false;
  }
  G.bits = static_cast<std::uint8_t>((head[10] & 7) + 1);
  std::uint8_t table[768] = {};
  if (head[10] & 0x80) G.file->BlockRead(table, 3u << G.bits, &got);
  for (int i = 0; i < 256; ++i)
    PicturePalette[i] = {static_cast<std::uint8_t>(table[3 * i] >> 2), static_cast<std::uint8_t>(table[3 * i + 1] >> 2),
                         static_cast<std::uint8_t>(table[3 * i + 2] >> 2)};
  // 256-colour edition: the picture's own colours go into the colour registers before its rows.
  if constexpr (kPaletteEdition) LoadDacFromTable(&PicturePalette[0].red);
  return true;
}

bool ReadGifImageDescriptor() {
  std::uint8_t d[10] = {};
  unsigned got = 0;
  G.file->BlockRead(d, sizeof d, &got);
  if (got < sizeof d || d[0] != ',') {
    Message("GIF resolution not found", "Please press  <Q>");
    return false;
  }
  G.left = Word(d + 1);
  G.top = Word(d + 3);
  G.width = Word(d + 5);
  G.height = Word(d + 7);
  G.interlaced = (d[9] & 0x40) != 0;
  return true;
}

}  // namespace

void DrawGifFile(std::int16_t x0, std::int16_t y0, std::string_view name_view) {
  const std::string name(name_view);
  G = GifState{};
  G.x0 = x0;
  G.y0 = y0;
  G.row = static_cast<std::uint8_t*>(pc::GetMem(kRowBuffer));
  std::memset(G.row, 0, kRowBuffer);
  pc::File file;
  G.file = &file;
  const int error = fileops::Quietly([&] {
    file.Assign(name);
    file.Reset(1);
  });
  if (error != 0) {
    Message(name + " NOT FOUND", "Please press   Q");
  } else if (ReadGifHeader(name) && ReadGifImageDescriptor()) {
    G.x = G.left;
    G.y = G.top;
    G.pass = 0;
    DecodeGifLzw();
  }
  pc::FreeMem(G.row, kRowBuffer);
  if (file.IsOpen()) file.Close();
  G = GifState{};
  if (AbortFlag == 1) {
    pc::ClearDevice();
    LastKey.character = 0;
    LastKey.code = kF1;
    LastKey.extended = 1;
  }
}

void ResetGifState() {
  G = GifState{};
  std::fill(std::begin(Prefix), std::end(Prefix), 0);
  std::fill(std::begin(Suffix), std::end(Suffix), 0);
  std::fill(std::begin(Stack), std::end(Stack), 0);
}

}  // namespace station
