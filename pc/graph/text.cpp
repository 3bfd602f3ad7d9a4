// Text of the graphics library: font 0 from the video BIOS's 8x8 glyphs and the stroked fonts
// of the classic font files (".CHR"), read from the station folder when first chosen.
//
// Stroked font file layout (all words low byte first):
//   "PK" 08h 08h, a text ended by 1Ah, then: word header size (the file offset of the font
//   header), 4-character font name, word data size, version bytes, padding up to header size.
//   Font header: '+', word character count n, byte unused, byte first character, word offset
//   of the stroke data (from the font header), byte scan flag, signed bytes origin-to-capital,
//   origin-to-baseline, origin-to-descender, 5 bytes name/unused; then n words of stroke
//   offsets (from the stroke data), n bytes of widths, then the strokes: 2 bytes each, bit 7 of
//   each byte an op bit, bits 0-6 a signed coordinate (y up from the baseline). Ops (first,
//   second byte): 0,0 end of the character; 1,0 move; 1,1 draw; 0,1 scan (ignored).
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/fonts.h"
#include "pc/graph.h"
#include "pc/graph/internal.h"

namespace pc {
namespace graph {
namespace {

int SignedBits7(std::uint8_t b) { return (b & 0x40) ? static_cast<int>(b & 0x7F) - 128 : b & 0x7F; }

struct Stroke {
  bool draw;
  int x, y;
};

struct StrokedFont {
  int first = 0;
  int count = 0;
  int org_to_cap = 0;
  int org_to_base = 0;
  int org_to_dec = 0;
  std::vector<int> widths;
  // The stroke data as stored, decoded when drawn: characters may share or overlap their
  // stroke runs, so decoding each one ahead of time could multiply the file many times over.
  std::vector<std::uint8_t> data;
  std::vector<std::size_t> starts;  // each character's first stroke in data
  // Where each character's strokes end at the latest: the next character's start above its own,
  // or the end of the data. A character without an end mark stops there instead of drawing the
  // strokes of every character after it.
  std::vector<std::size_t> ends;
};

// Calls each(stroke) for the strokes of character i up to its end mark (or its end).
template <typename Each>
void ForEachStroke(const StrokedFont& f, int i, Each each) {
  const std::vector<std::uint8_t>& d = f.data;
  const std::size_t end = f.ends[static_cast<std::size_t>(i)];
  for (std::size_t p = f.starts[static_cast<std::size_t>(i)]; p + 1 < end; p += 2) {
    const bool op1 = (d[p] & 0x80) != 0, op2 = (d[p + 1] & 0x80) != 0;
    if (!op1 && !op2) break;
    if (!op1) continue;  // scan: nothing to draw
    each(Stroke{op2, SignedBits7(d[p]), SignedBits7(d[p + 1])});
  }
}

constexpr int kFontSlots = 11;
constexpr const char* kFontFiles[kFontSlots] = {nullptr,    "TRIP.CHR", "LITT.CHR", "SANS.CHR", "GOTH.CHR", "SCRI.CHR",
                                                "SIMP.CHR", "TSCR.CHR", "LCOM.CHR", "EURO.CHR", "BOLD.CHR"};
std::array<std::unique_ptr<StrokedFont>, kFontSlots> g_fonts;
std::array<bool, kFontSlots> g_font_tried{};

int g_font = DefaultFont;
unsigned g_size = 1;

// Size factors of the stroked fonts for sizes 1..10 (size 4 is the font's own size).
constexpr int kMult[11] = {1, 3, 2, 3, 1, 4, 5, 2, 5, 3, 4};
constexpr int kDiv[11] = {1, 5, 3, 4, 1, 3, 3, 1, 2, 1, 1};

int Word(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

// Parses a stroked font file; nullptr when it is not one.
std::unique_ptr<StrokedFont> ParseFont(const std::vector<std::uint8_t>& b) {
  if (b.size() < 8 || b[0] != 'P' || b[1] != 'K' || b[2] != 8 || b[3] != 8) return nullptr;
  std::size_t at = 4;
  while (at < b.size() && b[at] != 0x1A) ++at;
  if (at + 3 > b.size()) return nullptr;
  const std::size_t header = static_cast<std::size_t>(Word(b, at + 1));
  if (header + 16 > b.size() || b[header] != '+') return nullptr;
  auto f = std::make_unique<StrokedFont>();
  f->count = Word(b, header + 1);
  f->first = b[header + 4];
  const std::size_t strokes = header + static_cast<std::size_t>(Word(b, header + 5));
  f->org_to_cap = static_cast<std::int8_t>(b[header + 8]);
  f->org_to_base = static_cast<std::int8_t>(b[header + 9]);
  f->org_to_dec = static_cast<std::int8_t>(b[header + 10]);
  const std::size_t offsets = header + 16;
  const std::size_t widths = offsets + 2 * static_cast<std::size_t>(f->count);
  if (f->count <= 0 || widths + static_cast<std::size_t>(f->count) > b.size() || strokes > b.size()) return nullptr;
  f->widths.resize(static_cast<std::size_t>(f->count));
  f->starts.resize(static_cast<std::size_t>(f->count));
  f->data.assign(b.begin() + static_cast<std::ptrdiff_t>(strokes), b.end());
  for (int c = 0; c < f->count; ++c) {
    f->widths[static_cast<std::size_t>(c)] = b[widths + static_cast<std::size_t>(c)];
    f->starts[static_cast<std::size_t>(c)] =
        static_cast<std::size_t>(Word(b, offsets + 2 * static_cast<std::size_t>(c)));
  }
  std::vector<std::size_t> sorted = f->starts;
  std::sort(sorted.begin(), sorted.end());
  f->ends.resize(f->starts.size());
  for (std::size_t c = 0; c < f->starts.size(); ++c) {
    const auto next = std::upper_bound(sorted.begin(), sorted.end(), f->starts[c]);
    f->ends[c] = std::min(next == sorted.end() ? f->data.size() : *next, f->data.size());
  }
  return f;
}

const StrokedFont* CurrentStrokedFont() {
  if (g_font <= 0 || g_font >= kFontSlots) return nullptr;
  return g_fonts[static_cast<std::size_t>(g_font)].get();
}

// Floor division for scaled coordinates.
int Scale(int v, int mult, int div) {
  const long long n = static_cast<long long>(v) * mult;
  return static_cast<int>(n >= 0 ? n / div : -((-n + div - 1) / div));
}

unsigned BitmapSize() { return g_size == 0 ? 1 : std::min(g_size, 10u); }
int StrokeSizeIndex() { return g_size == 0 ? 4 : static_cast<int>(std::min(g_size, 10u)); }

}  // namespace

void ResetTextState() {
  g_font = DefaultFont;
  g_size = 1;
}

void ForgetFonts() {
  for (auto& f : g_fonts) f.reset();
  g_font_tried.fill(false);
  ResetTextState();
}

}  // namespace graph

using namespace graph;

void SetTextStyle(int font, int, unsigned size) {
  Spend(cost::kCall);
  g_size = size;
  if (font == DefaultFont) {
    g_font = DefaultFont;
    return;
  }
  if (font < 0 || font >= kFontSlots) {
    SetResult(grInvalidFontNum, {});
    g_font = DefaultFont;
    return;
  }
  const auto slot = static_cast<std::size_t>(font);
  if (!g_font_tried[slot]) {
    g_font_tried[slot] = true;
    std::vector<std::uint8_t> bytes;
    if (!ReadStationFile(kFontFiles[slot], bytes)) {
      SetResult(grFontNotFound, kFontFiles[slot]);
    } else {
      g_fonts[slot] = ParseFont(bytes);
      if (!g_fonts[slot]) SetResult(grInvalidFont, kFontFiles[slot]);
    }
  }
  // A font that could not be loaded leaves the default font in use, at the size asked for.
  g_font = g_fonts[slot] ? font : DefaultFont;
}

int TextWidth(std::string_view text) {
  Spend(cost::kCall);
  if (const StrokedFont* f = CurrentStrokedFont()) {
    int units = 0;
    for (unsigned char ch : text) {
      const int i = ch - f->first;
      if (i >= 0 && i < f->count) units += f->widths[static_cast<std::size_t>(i)];
    }
    const int s = StrokeSizeIndex();
    return Scale(units, kMult[s], kDiv[s]);
  }
  return static_cast<int>(8 * BitmapSize() * text.size());
}

int TextHeight(std::string_view) {
  Spend(cost::kCall);
  if (const StrokedFont* f = CurrentStrokedFont()) {
    const int s = StrokeSizeIndex();
    return Scale(f->org_to_cap - f->org_to_base, kMult[s], kDiv[s]);
  }
  return static_cast<int>(8 * BitmapSize());
}

namespace {

// The 8 x 8 default font, each dot n x n pixels at the current size. Out of line, so that the
// fuzz build can leave its per-dot decisions out of coverage by name.
[[gnu::noinline]] void DrawBitmapText(int x, int y, std::string_view text, std::uint16_t v) {
  const int n = static_cast<int>(BitmapSize());
  int cx = x;
  for (unsigned char ch : text) {
    for (int row = 0; row < 8; ++row) {
      const std::uint8_t bits = kFontCp865_8x8[ch * 8 + row];
      if (bits == 0) continue;
      for (int col = 0; col < 8; ++col) {
        if (!(bits & (0x80 >> col))) continue;
        if (n == 1) {
          Plot(cx + col, y + row, v);
        } else {
          for (int yy = 0; yy < n; ++yy) FillSpan(cx + col * n, cx + col * n + n - 1, y + row * n + yy, v);
        }
      }
    }
    cx += 8 * n;
  }
}

}  // namespace

void OutTextXY(int x, int y, std::string_view text) {
  Spend(cost::kCall);
  RequireGraphics();
  const std::uint16_t v = DrawValue();
  Spend(static_cast<Time>(text.size()) * cost::kCharacter);
  if (const StrokedFont* f = CurrentStrokedFont()) {
    // Anchored at the top left: the font's capital line at y, its baseline below.
    const int s = StrokeSizeIndex();
    const int m = kMult[s], d = kDiv[s];
    int advance = 0;
    for (unsigned char ch : text) {
      const int i = ch - f->first;
      if (i < 0 || i >= f->count) continue;
      int px = 0, py = 0;
      ForEachStroke(*f, i, [&](const Stroke& st) {
        const int nx = x + Scale(advance + st.x, m, d);
        const int ny = y + Scale(f->org_to_cap - st.y, m, d);
        if (st.draw) DrawLine(px, py, nx, ny, v, 0xFFFF);
        px = nx;
        py = ny;
      });
      advance += f->widths[static_cast<std::size_t>(i)];
    }
    return;
  }
  DrawBitmapText(x, y, text, v);
}

}  // namespace pc
