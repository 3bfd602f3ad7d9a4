// The BGI-style graphics library: driver registration and start-up, colour state, primitives,
// image blocks, the monitor's renderer and the teletype on the graphics screen. Text and fonts
// are in text.cpp.
#include "pc/graph.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/dac.h"
#include "pc/dos.h"
#include "pc/fonts.h"
#include "pc/graph/driverfile.h"
#include "pc/graph/internal.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "pc/runtime.h"
#include "pc/video.h"

namespace pc {
namespace graph {

Screen g_screen;
Colors g_colors;

namespace {

struct UserDriver {
  std::string name;  // DOS name without ".BGI"
};
std::vector<UserDriver> g_user_drivers;
bool g_vga_registered = false;
int g_result = grOk;
std::string g_error_name;  // the file name that the last file error was about
int g_cp_x = 0, g_cp_y = 0;
unsigned g_line_pattern = 0xFFFF;
int g_line_style = SolidLn;

constexpr int kFirstUserDriver = 10;
constexpr int kMaxUserDrivers = 10;
const char kVgaToken[] = "built-in EGA/VGA driver";

// The 16 colours of the standard palette as hi-colour words, for the teletype.
constexpr std::uint16_t kEgaWords[16] = {0x0000, 0x0015, 0x02A0, 0x02B5, 0x5400, 0x5415, 0x5540, 0x56B5,
                                         0x294A, 0x295F, 0x2BEA, 0x2BFF, 0x7D4A, 0x7D5F, 0x7FEA, 0x7FFF};

std::uint8_t Expand5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
std::uint8_t Expand6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

void RenderFrame(Frame& f) {
  f.width = g_screen.width;
  f.height = g_screen.height;
  f.rgb.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height));
  const std::size_t n = f.rgb.size();
  const std::uint16_t* fb = g_screen.pixels.data();
  switch (g_screen.model) {
    case Model::kHi15:
      for (std::size_t i = 0; i < n; ++i) {
        const unsigned w = fb[i];
        f.rgb[i] = (std::uint32_t{Expand5((w >> 10) & 31)} << 16) | (std::uint32_t{Expand5((w >> 5) & 31)} << 8) |
                   Expand5(w & 31);
      }
      break;
    case Model::kHi16:
      for (std::size_t i = 0; i < n; ++i) {
        const unsigned w = fb[i];
        f.rgb[i] = (std::uint32_t{Expand5((w >> 11) & 31)} << 16) | (std::uint32_t{Expand6((w >> 5) & 63)} << 8) |
                   Expand5(w & 31);
      }
      break;
    case Model::kPalette:
    case Model::kVga: {
      // Palette indexes through the DAC as it is now; the VGA's 16 colours use DAC registers
      // 0..15, where the standard palette keeps them.
      std::uint32_t lut[256];
      for (int i = 0; i < 256; ++i) {
        std::uint8_t r, g, b;
        GetDacRegister(i, r, g, b);
        lut[i] = (std::uint32_t{Expand6(r & 63)} << 16) | (std::uint32_t{Expand6(g & 63)} << 8) | Expand6(b & 63);
      }
      for (std::size_t i = 0; i < n; ++i) f.rgb[i] = lut[fb[i] & 0xFF];
      break;
    }
  }
}

// BIOS teletype output while graphics are on: 8x8 glyphs in cells of 8x8 pixels at the BIOS
// cursor, in the foreground colour of the text attribute on black.
void GraphicsTeletype(std::uint8_t ch) {
  if (ch == 7 || ch == 8 || ch == 10 || ch == 13) return;
  const int x0 = CursorColumn() * 8;
  const int y0 = CursorRow() * 8;
  const unsigned fg_index = TextAttr & 15;
  const std::uint16_t fg = IsHiColour() ? kEgaWords[fg_index] : static_cast<std::uint16_t>(fg_index);
  for (int y = 0; y < 8; ++y) {
    const std::uint8_t bits = kFontCp865_8x8[ch * 8 + y];
    for (int x = 0; x < 8; ++x) Plot(x0 + x, y0 + y, (bits & (0x80 >> x)) ? fg : 0);
  }
}

bool ReadHostFile(const std::string& dos_name, std::vector<std::uint8_t>& bytes) {
  auto host = HostPath(dos_name);
  if (!host) return false;
  std::ifstream in(*host, std::ios::binary);
  if (!in) return false;
  bytes.clear();
  char block[16384];
  while (in.read(block, sizeof block) || in.gcount() > 0) bytes.insert(bytes.end(), block, block + in.gcount());
  return true;
}

// Reads a driver file; false (with g_result set) when it is missing or malformed.
bool LoadDriverFile(const std::string& file, int mode, Model& model, int& width, int& height) {
  g_error_name = file;
  std::vector<std::uint8_t> b;
  if (!ReadHostFile(SearchName(file), b)) {
    g_result = grFileNotFound;
    return false;
  }
  if (b.size() < driverfile::kHeaderSize || std::memcmp(b.data(), driverfile::kMagic, 4) != 0 ||
      b[4] != driverfile::kVersion || b[6] == 0 || b[6] > driverfile::kMaxModes ||
      b.size() < driverfile::kHeaderSize + 4u * b[6]) {
    g_result = grInvalidDriver;
    return false;
  }
  switch (b[5]) {
    case driverfile::kModelHi15: model = Model::kHi15; break;
    case driverfile::kModelHi16: model = Model::kHi16; break;
    case driverfile::kModelPalette: model = Model::kPalette; break;
    default: g_result = grInvalidDriver; return false;
  }
  const int modes = b[6];
  for (int m = 0; m < modes; ++m) {
    const std::uint8_t* p = &b[driverfile::kHeaderSize + 4 * m];
    const int w = p[0] | (p[1] << 8);
    const int h = p[2] | (p[3] << 8);
    if (w < 1 || h < 1 || w > driverfile::kMaxSide || h > driverfile::kMaxSide) {
      g_result = grInvalidDriver;
      return false;
    }
    if (m == mode) {
      width = w;
      height = h;
    }
  }
  if (mode < 0 || mode >= modes) {
    g_result = grInvalidMode;
    return false;
  }
  return true;
}

void OpenScreen(Model model, int width, int height) {
  g_screen.open = true;
  g_screen.model = model;
  g_screen.width = width;
  g_screen.height = height;
  g_screen.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  switch (model) {
    case Model::kHi15:
      g_screen.max_color = 32767;
      g_screen.mask = 0xFFFF;
      break;
    case Model::kHi16:
      g_screen.max_color = 65535;
      g_screen.mask = 0xFFFF;
      break;
    case Model::kPalette:
      g_screen.max_color = 255;
      g_screen.mask = 0xFF;
      break;
    case Model::kVga:
      g_screen.max_color = 15;
      g_screen.mask = 0x0F;
      break;
  }
  // The classic defaults: drawing and fill colour the highest colour, background 0, solid lines.
  const std::uint16_t white = IsHiColour() ? static_cast<std::uint16_t>(g_screen.max_color) : 0;
  g_colors = Colors{};
  g_colors.color = g_screen.max_color;
  g_colors.fill_color = g_screen.max_color;
  g_colors.draw_word = g_colors.fill_word = g_colors.pixel_word = white;
  g_line_style = SolidLn;
  g_line_pattern = 0xFFFF;
  g_cp_x = g_cp_y = 0;
  ResetTextState();
  SetGraphicsRenderer(RenderFrame);
  SetGraphicsTeletype(GraphicsTeletype);
}

}  // namespace

bool IsHiColour() { return g_screen.model == Model::kHi15 || g_screen.model == Model::kHi16; }

std::string SearchName(const std::string& file) {
  if (g_screen.path.empty()) return file;
  std::string p = g_screen.path;
  if (p.back() != '\\' && p.back() != ':') p += '\\';
  return p + file;
}

bool ReadStationFile(const std::string& file, std::vector<std::uint8_t>& bytes) {
  return ReadHostFile(SearchName(file), bytes);
}

void SetResult(int code, const std::string& name) {
  g_result = code;
  if (!name.empty()) g_error_name = name;
}

void RequireGraphics() {
  if (g_screen.open) return;
  const char* text = "BGI Error: Graphics not initialized (use InitGraph)";
  std::fprintf(stderr, "%s\n", text);
  for (const char* p = text; *p != '\0'; ++p) BiosTeletype(static_cast<std::uint8_t>(*p));
  BiosTeletype(13);
  BiosTeletype(10);
  Halt(1);
}

std::uint16_t DrawValue() {
  return IsHiColour() ? g_colors.draw_word : static_cast<std::uint16_t>(g_colors.color & g_screen.mask);
}

std::uint16_t FillValue() {
  if (g_colors.fill_pattern == EmptyFill) {
    return static_cast<std::uint16_t>(g_colors.bk_color & g_screen.mask);
  }
  return IsHiColour() ? g_colors.fill_word : static_cast<std::uint16_t>(g_colors.fill_color & g_screen.mask);
}

void FillSpan(int x1, int x2, int y, std::uint16_t value) {
  if (y < 0 || y >= g_screen.height) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, g_screen.width - 1);
  if (x1 > x2) return;
  std::uint16_t* row = &g_screen.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(g_screen.width)];
  std::fill(row + x1, row + x2 + 1, value);
}

}  // namespace graph

using namespace graph;

// ---- module set-up ----

void InitGraphics(const Options&) {
  g_screen = Screen{};
  g_colors = Colors{};
  g_user_drivers.clear();
  g_vga_registered = false;
  g_result = grOk;
  g_error_name.clear();
  ForgetFonts();
  ResetDac();
  InstallDacPorts();
}

void ShutdownGraphics() {
  if (g_screen.open) {
    SetGraphicsRenderer(nullptr);
    SetGraphicsTeletype(nullptr);
  }
  g_screen = Screen{};
  ForgetFonts();
}

// ---- drivers ----

int InstallUserDriver(std::string_view name, void*) {
  Spend(cost::kCall);
  std::string n(name);
  for (char& c : n) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  for (std::size_t i = 0; i < g_user_drivers.size(); ++i) {
    if (g_user_drivers[i].name == n) return kFirstUserDriver + static_cast<int>(i);
  }
  if (g_user_drivers.size() >= kMaxUserDrivers) return grError;
  g_user_drivers.push_back({n});
  return kFirstUserDriver + static_cast<int>(g_user_drivers.size()) - 1;
}

int RegisterBGIdriver(const void* driver) {
  Spend(cost::kCall);
  if (driver != kVgaToken) {
    g_result = grInvalidDriver;
    return grInvalidDriver;
  }
  g_vga_registered = true;
  return VGA;
}

const void* BuiltinVgaDriver() { return kVgaToken; }

void InitGraph(int& driver, int& mode, std::string_view path) {
  Spend(cost::kCall);
  if (g_screen.open) ShutdownGraphics();
  g_screen.path = std::string(path);
  const std::string saved_path = g_screen.path;
  g_result = grOk;
  if (driver == Detect) {
    // The only hardware to detect is the linked-in VGA.
    if (!g_vga_registered) {
      g_result = grNotDetected;
      return;
    }
    driver = VGA;
    mode = VGAHi;
  }
  Model model = Model::kVga;
  int width = 640, height = 480;
  if (driver == VGA) {
    if (!g_vga_registered) {
      g_error_name = "EGAVGA.BGI";
      g_result = grFileNotFound;
      return;
    }
    static constexpr int kVgaHeights[3] = {200, 350, 480};
    if (mode < 0 || mode > VGAHi) {
      g_result = grInvalidMode;
      return;
    }
    height = kVgaHeights[mode];
  } else if (driver >= kFirstUserDriver && driver < kFirstUserDriver + static_cast<int>(g_user_drivers.size())) {
    const std::string file = g_user_drivers[static_cast<std::size_t>(driver - kFirstUserDriver)].name + ".BGI";
    if (!LoadDriverFile(file, mode, model, width, height)) return;
  } else {
    g_result = grInvalidDriver;
    g_error_name.clear();
    return;
  }
  OpenScreen(model, width, height);
  g_screen.path = saved_path;
}

int GraphResult() {
  Spend(cost::kCall);
  const int r = g_result;
  g_result = grOk;
  return r;
}

std::string GraphErrorMsg(int code) {
  Spend(cost::kCall);
  switch (code) {
    case grOk: return "No error";
    case grNoInitGraph: return "(BGI) graphics not installed (use InitGraph)";
    case grNotDetected: return "Graphics hardware not detected";
    case grFileNotFound: return "Device driver file not found (" + g_error_name + ")";
    case grInvalidDriver: return "Invalid device driver file (" + g_error_name + ")";
    case grNoLoadMem: return "Not enough memory to load driver";
    case grNoScanMem: return "Out of memory in scan fill";
    case grNoFloodMem: return "Out of memory in flood fill";
    case grFontNotFound: return "Font file not found (" + g_error_name + ")";
    case grNoFontMem: return "Not enough memory to load font";
    case grInvalidMode: return "Invalid graphics mode for selected driver";
    case grError: return "Graphics error";
    case grIOerror: return "Graphics I/O error";
    case grInvalidFont: return "Invalid font file (" + g_error_name + ")";
    case grInvalidFontNum: return "Invalid font number";
    default: return "Graphics error #" + std::to_string(code);
  }
}

void CloseGraph() {
  Spend(cost::kCall);
  // The text mode in use before was never left: taking the renderer away shows it again.
  ShutdownGraphics();
}

void ClearDevice() {
  Spend(cost::kCall);
  RequireGraphics();
  std::fill(g_screen.pixels.begin(), g_screen.pixels.end(), 0);
  Spend(static_cast<Time>(g_screen.pixels.size() / 64) * cost::kPixelRun);
  g_cp_x = g_cp_y = 0;
}

int GetMaxX() {
  Spend(cost::kCall);
  return g_screen.open ? g_screen.width - 1 : 0;
}

int GetMaxY() {
  Spend(cost::kCall);
  return g_screen.open ? g_screen.height - 1 : 0;
}

unsigned GetMaxColor() {
  Spend(cost::kCall);
  return g_screen.open ? g_screen.max_color : 0;
}

// ---- colour state ----

void SetColor(unsigned color) {
  Spend(cost::kCall);
  g_colors.color = color;
}

unsigned GetColor() {
  Spend(cost::kCall);
  return g_colors.color;
}

unsigned GetBkColor() {
  Spend(cost::kCall);
  return g_colors.bk_color;
}

void SetFillStyle(int pattern, unsigned color) {
  Spend(cost::kCall);
  // Patterns other than empty fill are drawn solid.
  g_colors.fill_pattern = pattern;
  g_colors.fill_color = color;
}

void SetLineStyle(int style, unsigned pattern, int) {
  Spend(cost::kCall);
  static constexpr unsigned kPredefined[4] = {0xFFFF, 0xCCCC, 0xFC78, 0xF8F8};
  g_line_style = style;
  if (style == UserBitLn) {
    g_line_pattern = pattern & 0xFFFF;
  } else if (style >= 0 && style < 4) {
    g_line_pattern = kPredefined[style];
  } else {
    g_result = grError;
  }
}

void SetRGBPalette(int color, int red, int green, int blue) {
  Spend(cost::kCall);
  if (!g_screen.open) return;
  if (IsHiColour()) {
    // The colour slots take 5-bit components (red and blue; green 6-bit with the 5-6-5
    // driver). Larger values, which callers do pass (216, 32), are taken modulo the field size
    // so that they never spill into a neighbouring field.
    std::uint16_t word;
    if (g_screen.model == Model::kHi16) {
      word = static_cast<std::uint16_t>(((red & 31) << 11) | ((green & 63) << 5) | (blue & 31));
    } else {
      word = static_cast<std::uint16_t>(((red & 31) << 10) | ((green & 31) << 5) | (blue & 31));
    }
    switch (color) {
      case kDrawColorSlot: g_colors.draw_word = word; break;
      case kFillColorSlot: g_colors.fill_word = word; break;
      case kPixelColorSlot: g_colors.pixel_word = word; break;
      default: break;
    }
    return;
  }
  // Palette and VGA drivers: a DAC register, from the upper six bits of each component's byte.
  if (color < 0 || color > 255) return;
  SetDacRegister(color, static_cast<std::uint8_t>((red & 0xFF) >> 2), static_cast<std::uint8_t>((green & 0xFF) >> 2),
                 static_cast<std::uint8_t>((blue & 0xFF) >> 2));
}

// ---- primitives ----

void PutPixel(int x, int y, unsigned color) {
  Spend(cost::kPixel);
  RequireGraphics();
  Plot(x, y, IsHiColour() ? g_colors.pixel_word : static_cast<std::uint16_t>(color & g_screen.mask));
}

unsigned GetPixel(int x, int y) {
  Spend(cost::kPixel);
  RequireGraphics();
  const std::uint16_t w = Peek(x, y);
  g_colors.last_word = w;
  return IsHiColour() ? (w & 0xFFu) : w;
}

std::uint16_t LastPixelWord() { return g_colors.last_word; }

namespace graph {
void DrawLine(int x1, int y1, int x2, int y2, std::uint16_t value, unsigned pattern) {
  // Bresenham, both ends included; the pattern runs along the line from its first end, its top
  // bit first.
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  unsigned i = 0;
  // The 16-colour VGA keeps 8 pixels a byte in each plane: a line costs a read and a write of
  // every byte it changes.
  const bool planar = g_screen.model == Model::kVga;
  long long bytes = 0;
  long long last_byte = -1;
  for (;;) {
    if (pattern & (0x8000u >> (i & 15))) {
      Plot(x, y, value);
      if (planar && static_cast<unsigned>(x) < static_cast<unsigned>(g_screen.width) &&
          static_cast<unsigned>(y) < static_cast<unsigned>(g_screen.height)) {
        const long long byte = static_cast<long long>(y) * g_screen.width + (x >> 3);
        if (byte != last_byte) ++bytes;
        last_byte = byte;
      }
    }
    ++i;
    if (x == x2 && y == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  if (planar) {
    SpendThrough(static_cast<Time>(bytes) * cost::kPlanarByte);
  } else {
    Spend(static_cast<Time>(i) * cost::kPixelRun);
  }
}
}  // namespace graph

void Line(int x1, int y1, int x2, int y2) {
  Spend(cost::kCall);
  RequireGraphics();
  DrawLine(x1, y1, x2, y2, DrawValue(), g_line_pattern);
}

void Bar(int x1, int y1, int x2, int y2) {
  Spend(cost::kCall);
  RequireGraphics();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const std::uint16_t v = FillValue();
  const int top = std::max(y1, 0), bottom = std::min(y2, g_screen.height - 1);
  for (int y = top; y <= bottom; ++y) FillSpan(x1, x2, y, v);
  const int left = std::max(x1, 0), right = std::min(x2, g_screen.width - 1);
  if (bottom >= top && right >= left) {
    const long long rows = bottom - top + 1;
    if (g_screen.model == Model::kVga) {
      SpendThrough(static_cast<Time>(rows * ((right >> 3) - (left >> 3) + 1)) * cost::kPlanarByte);
    } else {
      Spend(static_cast<Time>((right - left + 1) * rows) * cost::kPixelRun);
    }
  }
}

void Circle(int cx, int cy, unsigned radius) {
  Spend(cost::kCall);
  RequireGraphics();
  const std::uint16_t v = DrawValue();
  int x = static_cast<int>(radius), y = 0, err = 1 - x;
  while (x >= y) {
    const int pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& p : pts) Plot(cx + p[0], cy + p[1], v);
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
  Spend(static_cast<Time>(8 * radius) * cost::kPixelRun);
}

// ---- image blocks ----

namespace {
int BytesPerPixel() { return IsHiColour() ? 2 : 1; }
}  // namespace

unsigned ImageSize(int x1, int y1, int x2, int y2) {
  Spend(cost::kCall);
  const long long w = std::max(0, x2 - x1 + 1), h = std::max(0, y2 - y1 + 1);
  return static_cast<unsigned>(4 + (g_screen.open ? BytesPerPixel() : 1) * w * h);
}

void GetImage(int x1, int y1, int x2, int y2, void* bitmap) {
  Spend(cost::kCall);
  RequireGraphics();
  auto* out = static_cast<std::uint8_t*>(bitmap);
  const int wm1 = x2 - x1, hm1 = y2 - y1;
  out[0] = static_cast<std::uint8_t>(wm1 & 0xFF);
  out[1] = static_cast<std::uint8_t>((wm1 >> 8) & 0xFF);
  out[2] = static_cast<std::uint8_t>(hm1 & 0xFF);
  out[3] = static_cast<std::uint8_t>((hm1 >> 8) & 0xFF);
  if (wm1 < 0 || hm1 < 0) return;
  std::uint8_t* p = out + 4;
  const bool hi = IsHiColour();
  for (int y = y1; y <= y2; ++y) {
    const bool row_on = y >= 0 && y < g_screen.height;
    const std::uint16_t* row =
        row_on ? &g_screen.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(g_screen.width)] : nullptr;
    for (int x = x1; x <= x2; ++x) {
      const std::uint16_t v = (row_on && x >= 0 && x < g_screen.width) ? row[x] : 0;
      *p++ = static_cast<std::uint8_t>(v & 0xFF);
      if (hi) *p++ = static_cast<std::uint8_t>(v >> 8);
    }
  }
  Spend(static_cast<Time>(wm1 + 1) * (hm1 + 1) * cost::kPixelRun);
}

void PutImage(int x, int y, const void* bitmap, int op) {
  Spend(cost::kCall);
  RequireGraphics();
  const auto* in = static_cast<const std::uint8_t*>(bitmap);
  // The header exactly as the caller wrote it: 16-bit width - 1 and height - 1.
  const long w = (in[0] | (in[1] << 8)) + 1L;
  const long h = (in[2] | (in[3] << 8)) + 1L;
  const int bpp = BytesPerPixel();
  const std::uint16_t mask = static_cast<std::uint16_t>(g_screen.mask);
  const long first_col = std::max(0L, -static_cast<long>(x));
  const long last_col = std::min(w - 1, static_cast<long>(g_screen.width) - 1 - x);
  const long first_row = std::max(0L, -static_cast<long>(y));
  const long last_row = std::min(h - 1, static_cast<long>(g_screen.height) - 1 - y);
  for (long r = first_row; r <= last_row && first_col <= last_col; ++r) {
    const std::uint8_t* src = in + 4 + (r * w + first_col) * bpp;
    std::uint16_t* dst = &g_screen.pixels[static_cast<std::size_t>(y + r) * static_cast<std::size_t>(g_screen.width) +
                                          static_cast<std::size_t>(x + first_col)];
    for (long c = first_col; c <= last_col; ++c, src += bpp, ++dst) {
      const std::uint16_t s = bpp == 2 ? static_cast<std::uint16_t>(src[0] | (src[1] << 8)) : src[0];
      switch (op) {
        case XORPut: *dst = static_cast<std::uint16_t>((*dst ^ s) & mask); break;
        case OrPut: *dst = static_cast<std::uint16_t>((*dst | s) & mask); break;
        case AndPut: *dst = static_cast<std::uint16_t>(*dst & s & mask); break;
        case NotPut: *dst = static_cast<std::uint16_t>(~s & mask); break;
        default: *dst = static_cast<std::uint16_t>(s & mask); break;
      }
    }
  }
  // The pixels put cost time; rows and columns that were dropped do not.
  if (first_row <= last_row && first_col <= last_col) {
    Spend(static_cast<Time>((last_row - first_row + 1) * (last_col - first_col + 1)) * cost::kPixelRun);
  }
}

}  // namespace pc
