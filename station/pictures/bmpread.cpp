#include "common/fileops/fileops.h"
#include "station/pictures/bmpread.h"

#include <cstring>
#include <string>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/files.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/settings.h"
#include "station/edition.h"
#include "station/palette/indexed.h"
#include "station/pictures/bmpconvert.h"
#include "station/pictures/bmpsave.h"
#include "station/pictures/chooserstate.h"
#include "station/screen/tools.h"

namespace station {

namespace {

constexpr unsigned kDrawBuffer = 2048;
constexpr unsigned kLoadBuffer = 4096;
// 256-colour edition: LoadPicture's row buffer is the smaller one, LoadPictureTurned's the larger.
constexpr unsigned kLoadPictureBuffer = kEdition.load_row_buffer;
// Bytes of a converted pixel: a colour word, or a palette index in the 256-colour edition.
constexpr std::int32_t kOutBytes = kEdition.pixel_bytes;
constexpr std::uint8_t kEsc = 27;
constexpr unsigned kNameMax = 50;

bool FileFound(const std::string& name) {
  pc::SearchRec rec;
  pc::FindFirst(name, pc::kArchive, rec);
  return pc::DosError == 0;
}

// Opens the file for reading as records of record_size bytes; false when DOS refuses (a name
// the directory search matched but no file has, such as one with wildcards).
bool OpenToRead(pc::File& file, const std::string& name, unsigned record_size) {
  return fileops::Quietly([&] {
           file.Assign(name);
           file.Reset(record_size);
         }) == 0;
}

// The row size of the header's width and depth, raised to a multiple of 4, computed without
// overflow (a width of up to 2^31 pixels of 3 bytes). The readers keep its low 16 bits as the
// stride; a file whose row size does not fit their buffer is refused before that matters.
std::int64_t RowBytes() {
  std::int64_t bytes = static_cast<std::int64_t>(BmpHeader.biBitCount >> 3) * BmpHeader.biWidth;
  if (bytes % 4 != 0) bytes += 4 - bytes % 4;
  return bytes;
}

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The bytes a block of width pixels takes in the row buffer after its 4-byte head: the converted
// pixels as written, and the pixels as the driver in use reads them (ImageSize), whichever is more.
std::int64_t BlockBytes(std::int64_t width) {
  const std::int64_t driver = static_cast<std::int64_t>(pc::ImageSize(0, 0, 0, 0)) - 4;
  return (driver > kOutBytes ? driver : kOutBytes) * width;
}

// Where the palette starts: after the file header and the info header (biSize bytes; 40 in the
// station's own files, 108 or 124 in the larger headers). A size that does not fit before the
// pixels is not taken, and the palette is looked for right after a 40-byte header.
std::int64_t PaletteStart(std::uint16_t offbits) {
  const std::int64_t info = BmpHeader.biSize;
  return info >= 40 && 14 + info <= offbits ? 14 + info : 54;
}
void PutWord(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// The colour word of pixel p of the row at row (the bytes as read from the file).
std::uint16_t PixelWord(const std::uint8_t* row, std::int32_t p) {
  switch (BmpHeader.biBitCount) {
    case 8: {
      const PaletteEntry& e = PicturePalette[row[p]];
      return PackRgb15(e.red >> 1, e.green >> 1, e.blue >> 1);
    }
    case 16: return Word(row + 2 * p);
    default: {
      const std::uint8_t* b = row + 3 * p;
      return PackRgb15(b[2] >> 3, b[1] >> 3, b[0] >> 3);
    }
  }
}

// The screen colour of pixel p of a row as read: in the 256-colour edition its palette index.
unsigned ScreenPixel(const std::uint8_t* row, std::int32_t p) {
  if constexpr (kPaletteEdition) return BmpPixelIndex(row, p, BmpHeader.biBitCount);
  return PixelColor(PixelWord(row, p));
}

// Pixels first, first + step, ... of the row in the buffer from byte 4 on, written there in place
// as count colour words (palette indexes in the 256-colour edition), each repeat times. Reading
// runs ahead of writing when a pixel takes more room than it did in the file, so that case
// converts from the last pixel back.
void ConvertRow(std::uint8_t* buffer, std::int32_t count, std::int32_t step, std::int32_t repeat) {
  std::uint8_t* row = buffer + 4;
  const std::int32_t in_bytes = (BmpHeader.biBitCount >> 3) * step;
  auto one = [&](std::int32_t j) {
    if constexpr (kPaletteEdition) {  // 256-colour edition: palette indexes
      const std::uint8_t index = BmpPixelIndex(row, j * step, BmpHeader.biBitCount);
      for (std::int32_t r = 0; r < repeat; ++r) row[j * repeat + r] = index;
    } else {
      const std::uint16_t w = PixelWord(row, j * step);
      for (std::int32_t r = 0; r < repeat; ++r) PutWord(row + 2 * (j * repeat + r), w);
    }
  };
  if (kOutBytes * repeat > in_bytes) {
    for (std::int32_t j = count - 1; j >= 0; --j) one(j);
  } else {
    for (std::int32_t j = 0; j < count; ++j) one(j);
  }
}

// An open picture file positioned at its first row, with the row buffer holding the block head.
struct Reader {
  pc::File file;
  std::uint8_t* buffer = nullptr;
  unsigned size = 0;
  std::uint16_t stride = 0;
  bool palette_read = false;

  ~Reader() {
    if (file.IsOpen()) file.Close();
    if (buffer) pc::FreeMem(buffer, size);
  }

  // False (nothing opened) for files the buffer cannot hold or a depth that is not read: with
  // fewer than 8 bits the row stride would be 0 and the row loop would never end. kept_bytes is
  // what a converted row keeps in the buffer after its 4-byte head.
  bool Open(const std::string& name, unsigned buffer_size, std::int64_t kept_bytes) {
    const std::int32_t bits = BmpHeader.biBitCount;
    const std::uint16_t offbits = static_cast<std::uint16_t>(BmpHeader.bfOffBits);
    const std::int64_t row_bytes = RowBytes();
    if ((bits != 8 && bits != 16 && bits != 24) || BmpHeader.biWidth <= 0 || offbits > buffer_size ||
        4 + row_bytes > buffer_size || 4 + kept_bytes > buffer_size)
      return false;
    stride = static_cast<std::uint16_t>(row_bytes);
    size = buffer_size;
    buffer = static_cast<std::uint8_t*>(pc::GetMem(size));
    std::memset(buffer, 0, size);
    if (!OpenToRead(file, name, 1)) return false;
    if (!file.Eof()) file.BlockRead(buffer, offbits);
    const std::int64_t start = PaletteStart(offbits);
    if (bits <= 8 && BmpHeader.bfOffBits >= start + 4) {
      std::int64_t entries = (static_cast<std::int64_t>(BmpHeader.bfOffBits) - start) / 4;
      if (entries > 256) entries = 256;
      if (entries > (static_cast<std::int64_t>(size) - start) / 4)
        entries = (static_cast<std::int64_t>(size) - start) / 4;
      for (std::int64_t k = 0; k < entries; ++k) {
        const std::uint8_t* e = buffer + start + 4 * k;
        PicturePalette[k] = {static_cast<std::uint8_t>(e[2] >> 2), static_cast<std::uint8_t>(e[1] >> 2),
                             static_cast<std::uint8_t>(e[0] >> 2)};
      }
      palette_read = true;
    }
    return true;
  }

  void BlockHead(std::int32_t width) {
    PutWord(buffer, static_cast<std::uint16_t>(width - 1));
    PutWord(buffer + 2, 0);
  }

  // The next stored row into the buffer at byte 4; a short last row keeps the bytes it lacks.
  void ReadRow() {
    unsigned got = 0;
    file.BlockRead(buffer + 4, stride, &got);
  }
};

void BlackBar(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  pc::Bar(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1), static_cast<std::int16_t>(x2),
          static_cast<std::int16_t>(y2));
}

void Put(std::int64_t x, std::int64_t y, const std::uint8_t* block, int op) {
  pc::PutImage(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), block, op);
}

// The scaled readers: every scale-th row and pixel, rows placed by place(i), put when rows
// passes; double repeats every pixel and row.
enum class Scale { Double, Full, Half, Third };

void DrawScaled(Scale scale, std::int64_t x, std::int64_t y, int op, std::string_view name_view) {
  const std::string name(name_view);
  if (!ReadBmpHeader(name)) return;
  // Row arithmetic in 64 bits: a hostile height near the 32-bit limits must not overflow; the
  // coordinates keep their low 16 bits as with 32-bit arithmetic.
  const std::int64_t h = BmpHeader.biHeight, w = BmpHeader.biWidth;
  const std::int64_t sw = Settings.ScreenWidth, sh = Settings.ScreenHeight;
  const std::int32_t step = scale == Scale::Half ? 2 : scale == Scale::Third ? 3 : 1;
  const std::int32_t repeat = scale == Scale::Double ? 2 : 1;
  const std::int64_t wide_block = scale == Scale::Double ? 2 * w : w / step;

  Reader reader;
  if (!reader.Open(name, kDrawBuffer, BlockBytes(wide_block))) return;
  const auto block_width = static_cast<std::int32_t>(wide_block);  // fits the buffer now
  LoadDacPalette();
  reader.BlockHead(block_width);
  if (h < 239) {
    switch (scale) {
      case Scale::Double: BlackBar(0, 2 * h, sw, sh); break;
      case Scale::Full: BlackBar(x, y + h, x + sw / 2, y + sh / 2); break;
      case Scale::Half: BlackBar(x, y + h / 2, x + sw / 4, y + sh / 4); break;
      case Scale::Third: BlackBar(x, y + h / 3, x + sw / 6, y + sh / 6); break;
    }
  }
  // A picture narrower than the scale (1 or 2 pixels at a third) leaves no pixel of a row to
  // put: only the clearing bar is drawn.
  for (std::int64_t i = 0; block_width > 0 && !reader.file.Eof(); ++i) {
    if (scale == Scale::Double && pc::KeyPressed()) break;
    reader.ReadRow();
    bool put = false;
    switch (scale) {
      case Scale::Double: put = h - i <= 240; break;
      case Scale::Full: put = h - i <= sh; break;
      case Scale::Half: put = h - i <= sh && i % 2 == 0; break;
      case Scale::Third: put = h - i <= 240 && i % 3 == 0; break;
    }
    if (!put) continue;
    ConvertRow(reader.buffer, block_width / repeat, step, repeat);
    switch (scale) {
      case Scale::Double:
        Put(0, 2 * (h - i), reader.buffer, pc::NormalPut);
        Put(0, 2 * (h - i) + 1, reader.buffer, pc::NormalPut);
        break;
      case Scale::Full: Put(x, y + h - i, reader.buffer, pc::NormalPut); break;
      case Scale::Half: Put(x, y + h / 2 - i / 2, reader.buffer, op); break;
      case Scale::Third: Put(x, y + h / 3 - i / 3, reader.buffer, op); break;
    }
  }
}

void Banner(const std::string& name) {
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 2);
  pc::OutTextXY(350, 60, EditionName());
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  pc::OutTextXY(350, 120, "LOADING PICTURE FROM DISK");
  pc::OutTextXY(150, 430, "FILENAME: " + name);
}

// The shared part of both loads; turned sets pixels instead of putting blocks.
void Load(bool turned, std::int64_t x, std::int64_t y, int op, std::string_view name_view, std::uint8_t flag) {
  const std::string name(name_view.substr(0, kNameMax));
  // 256-colour edition: the colour cube first, even for a missing file.
  if constexpr (kPaletteEdition) {
    if (!turned) BuildCubePalette();
  }
  if (!ReadBmpHeader(name)) return;
  AbortFlag = 0;
  if (flag == 0) Banner(name);
  const std::int64_t h = BmpHeader.biHeight, w = BmpHeader.biWidth;
  const std::int64_t sw = Settings.ScreenWidth, sh = Settings.ScreenHeight;
  {
    Reader reader;
    ZoomMark = 2;
    if (!reader.Open(name, turned ? kLoadBuffer : kLoadPictureBuffer, turned ? 0 : BlockBytes(w))) {
      ZoomMark = 0;
      return;  // a file these readers do not take: nothing drawn, nothing saved
    }
    {
      if constexpr (kPaletteEdition) {
        // 256-colour edition: an 8-bit file shows in its own palette, any other depth in the colour cube.
        if (BmpHeader.biBitCount == 8) {
          LoadDacPalette();
        } else {
          BuildCubePalette();
        }
      } else if (reader.palette_read) {
        LoadDacPalette();
      }
      auto width = static_cast<std::int32_t>(w);  // fits the buffer now
      while (width > 0 && x + (width - 1) >= sw) --width;
      reader.BlockHead(width);
      for (std::int64_t i = 0; !reader.file.Eof() && AbortFlag == 0; ++i) {
        LoadKeys();
        reader.ReadRow();
        if (turned) {
          for (std::int32_t p = 0; p < w; ++p) {
            pc::PutPixel(static_cast<std::int16_t>(sw - p), static_cast<std::int16_t>(i),
                         ScreenPixel(reader.buffer + 4, p));
          }
          continue;
        }
        ConvertRow(reader.buffer, static_cast<std::int32_t>(w), 1, 1);
        bool put = width > 0;
        if constexpr (kPaletteEdition) put = put && h - i <= sh;  // 256-colour edition: rows on the screen
        if (put) Put(x, y + h - i, reader.buffer, op);
      }
    }
  }
  ZoomMark = 0;
  bool clear = flag != 255;
  if constexpr (kPaletteEdition) clear = clear || !turned;  // 256-colour edition: LoadPicture always
  if (AbortFlag == 1 && clear) {
    pc::ClearDevice();
    return;
  }
  if (turned) {
    SavePicture(0, 0, static_cast<std::uint16_t>(sw), static_cast<std::uint16_t>(sh - 30));
    AbortFlag = 1;
  }
}

}  // namespace

bool ReadBmpHeader(std::string_view name) {
  if (!FileFound(std::string(name))) return false;
  pc::File file;
  if (!OpenToRead(file, std::string(name), 1)) return false;
  const long size = file.FileSize();
  BmpHeaderRecord header;
  const bool whole = size >= static_cast<long>(sizeof(BmpHeaderRecord));
  if (whole) file.BlockRead(&header, sizeof(BmpHeaderRecord));
  file.Close();
  // The readers take the header and palette block (bfOffBits, its low 16 bits) in one read: a
  // file that ends inside it is as short as one without a whole header.
  if (!whole || size < static_cast<long>(header.bfOffBits & 0xFFFF)) return false;
  BmpHeader = header;
  return true;
}

// Before each row of a load: a waiting key is read; Space pauses until Space, q, Q, Esc or
// Enter; Esc aborts.
void LoadKeys() {
  if (!pc::KeyPressed()) return;
  ReadKeyCode();
  if (LastKey.character == ' ') {
    do {
      ReadKeyCode();
    } while (LastKey.character != ' ' && LastKey.character != 'q' && LastKey.character != 'Q' &&
             LastKey.character != kEsc && LastKey.character != 13);
  }
  if (LastKey.character == kEsc) {
    AbortFlag = 1;
    LastKey.character = 0;
    LastKey.code = 0;
    LastKey.extended = 0;
  }
}

void DrawBmpDouble(std::string_view name) { DrawScaled(Scale::Double, 0, 0, pc::NormalPut, name); }
void DrawBmpFull(std::int16_t x, std::int16_t y, std::string_view name) {
  DrawScaled(Scale::Full, x, y, pc::NormalPut, name);
}
void DrawBmpHalf(std::int16_t x, std::int16_t y, std::uint8_t op, std::string_view name) {
  DrawScaled(Scale::Half, x, y, op, name);
}
void DrawBmpThird(std::int16_t x, std::int16_t y, std::uint8_t op, std::string_view name) {
  DrawScaled(Scale::Third, x, y, op, name);
}

void LoadPicture(std::int16_t x, std::int16_t y, std::uint8_t op, std::string_view name, std::uint8_t flag) {
  Load(false, x, y, op, name, flag);
}

void LoadPictureTurned(std::int16_t, std::int16_t, std::uint8_t, std::string_view name, std::uint8_t flag) {
  Load(true, 0, 0, pc::NormalPut, name, flag);
}

}  // namespace station
