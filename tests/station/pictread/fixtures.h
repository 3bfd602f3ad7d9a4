// Small picture files built in the tests: BMP files of 8, 16 and 24 bits (rows bottom-up, padded
// to 4 bytes), GIF files with an LZW encoder of our own, and the screen's colour words.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pictread {

void Put16(std::string& s, std::uint32_t v);
void Put32(std::string& s, std::uint32_t v);

// A BMP file of width x height (header) with rows stored rows, bits 8/16/24 (any value is
// written into the header). value(p, i) of stored row i: an index (8), the word (16) or
// 0xRRGGBB (24). palette: 0xRRGGBB entries stored as blue, green, red, 0 after the header.
std::string Bmp(int width, int height, int rows, int bits, const std::function<std::uint32_t(int, int)>& value,
                const std::vector<std::uint32_t>& palette = {});
// A 16-bit pattern word of pixel p of stored row i.
std::uint16_t Pattern(int p, int i);

// The colour word at (x, y) of the screen.
std::uint16_t ScreenWord(int x, int y);
// The word the readers make of 8-bit components.
std::uint16_t Word15(int r, int g, int b);

// LZW codes (least significant bit first) of pixels with minimum code size m, starting with a
// clear code, clearing when the table is full, ended by the end code; as raw bytes.
std::vector<std::uint8_t> Lzw(const std::vector<std::uint8_t>& pixels, int m);
struct GifPicture {
  int width = 0, height = 0, bits = 1;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB, 2^bits entries
  std::vector<std::uint8_t> pixels;    // top row first
  bool interlaced = false;
  int min_code = 0;       // 0: max(2, bits)
  int first_block = 255;  // the length of the first data sub-block
};
// A GIF87a file with a global table, one image descriptor, the data sub-blocks and the trailer.
std::string Gif(const GifPicture& picture);
// The rows in the order an interlaced image stores them.
std::vector<int> InterlaceOrder(int height);
// A GIF file with every extension block in front of its image descriptor removed.
std::string StripExtensions(const std::string& gif);

// Runs a shell command; false when it failed.
bool Shell(const std::string& command);

// A 37 x 23 binary PPM for other programs to convert: odd row lengths (padded rows in a BMP) and
// colours over the whole range.
std::string GradientPpm();

}  // namespace pictread
