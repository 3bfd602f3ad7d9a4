#include "pc/video.h"

#include <png.h>

#include <cstdio>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/fonts.h"

namespace pc {
namespace {

FrameRenderer g_renderer;
TeletypeHook g_teletype;

// The 16 colours of the VGA text mode (attribute controller and DAC defaults).
constexpr std::uint32_t kTextPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                            0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                            0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Foreground and background of an attribute. Bit 7 is blink (cells are shown in their visible
// phase), so backgrounds are 0..7. The monochrome mode knows only normal, bright, reverse and
// invisible.
void AttributeColours(std::uint8_t attr, bool mono, std::uint32_t& fg, std::uint32_t& bg) {
  if (!mono) {
    fg = kTextPalette[attr & 0x0F];
    bg = kTextPalette[(attr >> 4) & 0x07];
    return;
  }
  const int fore = attr & 0x07;
  const int back = (attr >> 4) & 0x07;
  const bool bright = (attr & 0x08) != 0;
  if (fore == 0 && back == 7) {
    fg = 0x000000;
    bg = 0xAAAAAA;
  } else if (fore == 0) {
    fg = bg = 0x000000;
  } else {
    fg = bright ? 0xFFFFFF : 0xAAAAAA;
    bg = 0x000000;
  }
}

void RenderTextScreen(Frame& f) {
  f.width = kScreenColumns * 8;
  f.height = kScreenRows * 16;
  f.rgb.assign(static_cast<std::size_t>(f.width * f.height), 0);
  const bool mono = CurrentVideoMode() == 7;
  const std::uint16_t* cells = TextMemory();
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenColumns; ++col) {
      const std::uint16_t cell = cells[row * kScreenColumns + col];
      const std::uint8_t ch = static_cast<std::uint8_t>(cell & 0xFF);
      std::uint32_t fg, bg;
      AttributeColours(static_cast<std::uint8_t>(cell >> 8), mono, fg, bg);
      for (int y = 0; y < 16; ++y) {
        const std::uint8_t bits = kFontCp865_8x16[ch * 16 + y];
        std::uint32_t* out = &f.rgb[static_cast<std::size_t>((row * 16 + y) * f.width + col * 8)];
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
}

}  // namespace

void SetGraphicsRenderer(FrameRenderer renderer) { g_renderer = std::move(renderer); }
bool GraphicsActive() { return static_cast<bool>(g_renderer); }

void SetGraphicsTeletype(TeletypeHook hook) { g_teletype = std::move(hook); }

void BiosTeletype(std::uint8_t ch) {
  if (!GraphicsActive()) {
    TextTeletype(ch);
    return;
  }
  // On the graphics screen the BIOS sounds the bell itself and hands everything else to the
  // graphics library's teletype, before moving its own cursor as on the text screen.
  Spend(cost::kCharacter);
  if (ch == 7) {
    Beep();
    return;
  }
  if (g_teletype) g_teletype(ch);
  int col = CursorColumn();
  int row = CursorRow();
  switch (ch) {
    case 8:
      if (col > 0) --col;
      break;
    case 13: col = 0; break;
    case 10: ++row; break;
    default:
      if (++col == kScreenColumns) {
        col = 0;
        ++row;
      }
      break;
  }
  SetCursorPosition(col, row);
}

Frame CaptureFrame() {
  Frame f;
  CaptureFrame(f);
  return f;
}

void CaptureFrame(Frame& f) {
  if (g_renderer) {
    g_renderer(f);
  } else {
    RenderTextScreen(f);
  }
}

bool WritePng(const Frame& frame, const std::string& path) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgb.size() < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) {
    return false;
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  std::vector<png_byte> row(static_cast<std::size_t>(frame.width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    const std::uint32_t* src = &frame.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width)];
    for (int x = 0; x < frame.width; ++x) {
      row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(src[x] >> 16);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0;
}

}  // namespace pc
