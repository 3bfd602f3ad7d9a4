// Turns a Hershey font (".jhf" of Debian's hershey-fonts-data, characters 32..126) into a
// stroked font file of the classic layout (see pc/graph/text.cpp), with the national letters
// of code page 865 added:
//   mkchr IN.jhf OUT.CHR NAME NUM DEN MARGIN "DESCRIPTION" [bold]
// Coordinates are scaled by NUM/DEN; the capital line lies MARGIN units above the tallest
// capital, so TextHeight at size 4 is the capital height plus MARGIN. The text header carries
// the acknowledgement that the Hershey fonts ask to be distributed with their data. "bold" draws
// every stroke a second time one unit to the right.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Point {
  bool pen_down;  // false: move here
  int x, y;       // Hershey units, y down
};

struct Glyph {
  int left = 0, right = 0;
  std::vector<Point> points;
};

const char kAcknowledgement[] =
    "The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the "
    "U. S. National Bureau of Standards.\r\n"
    "The format of the Font data in this distribution was originally created by James Hurt, "
    "Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821 "
    "(mit-eddie!ci-dandelion!hurt).\r\n";

bool ReadGlyphs(const char* path, std::vector<Glyph>& glyphs) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
  std::fclose(f);
  std::size_t at = 0;
  auto skip_newlines = [&] {
    while (at < s.size() && (s[at] == '\n' || s[at] == '\r')) ++at;
  };
  for (;;) {
    skip_newlines();
    if (at + 8 > s.size()) break;
    const int count = std::atoi(s.substr(at + 5, 3).c_str());
    at += 8;
    std::string data;
    while (static_cast<int>(data.size()) < 2 * count && at < s.size()) {
      if (s[at] != '\n' && s[at] != '\r') data.push_back(s[at]);
      ++at;
    }
    if (static_cast<int>(data.size()) < 2 * count || count < 1) return false;
    Glyph g;
    g.left = data[0] - 'R';
    g.right = data[1] - 'R';
    bool pen_up = true;
    for (int i = 1; i < count; ++i) {
      if (data[2 * i] == ' ' && data[2 * i + 1] == 'R') {
        pen_up = true;
        continue;
      }
      g.points.push_back({!pen_up, data[2 * i] - 'R', data[2 * i + 1] - 'R'});
      pen_up = false;
    }
    glyphs.push_back(g);
  }
  return !glyphs.empty();
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

// The national letters of code page 865 built from the Latin ones: a ring above A and a, a
// slash through O and o, A and E (a and e) joined.
Glyph Shifted(const Glyph& g, int dx) {
  Glyph r = g;
  for (Point& p : r.points) p.x += dx;
  r.left += dx;
  r.right += dx;
  return r;
}

Glyph Joined(const Glyph& first, const Glyph& second) {
  // The second letter starts at 60% of the first one's width.
  const int dx = first.left + (first.right - first.left) * 3 / 5 - second.left;
  Glyph r = first;
  const Glyph s = Shifted(second, dx);
  r.points.insert(r.points.end(), s.points.begin(), s.points.end());
  r.right = s.right;
  return r;
}

Glyph WithRing(const Glyph& g, int cy, int radius) {
  Glyph r = g;
  const int cx = (g.left + g.right) / 2;
  for (int i = 0; i <= 8; ++i) {
    const double a = i * 3.14159265358979 / 4;
    r.points.push_back({i != 0, cx + Round(radius * std::cos(a)), cy + Round(radius * std::sin(a))});
  }
  return r;
}

Glyph WithSlash(const Glyph& g, int top, int bottom, int inset) {
  Glyph r = g;
  r.points.push_back({false, g.left + inset, bottom});
  r.points.push_back({true, g.right - inset, top});
  return r;
}

void AddNationalLetters(std::vector<Glyph>& glyphs) {
  auto at = [&](char c) { return glyphs[static_cast<std::size_t>(c - 32)]; };
  const Glyph ae = Joined(at('a'), at('e')), AE = Joined(at('A'), at('E'));
  const Glyph aring = WithRing(at('a'), -9, 2), Aring = WithRing(at('A'), -15, 3);
  const Glyph oslash = WithSlash(at('o'), -7, 11, 3), Oslash = WithSlash(at('O'), -14, 11, 3);
  glyphs.resize(0x9E - 32);
  glyphs[0x86 - 32] = aring;
  glyphs[0x8F - 32] = Aring;
  glyphs[0x91 - 32] = ae;
  glyphs[0x92 - 32] = AE;
  glyphs[0x9B - 32] = oslash;
  glyphs[0x9D - 32] = Oslash;
}

void Put16(std::vector<unsigned char>& b, std::size_t at, int v) {
  b[at] = static_cast<unsigned char>(v & 0xFF);
  b[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::puts(
        "usage: mkchr IN.jhf OUT.CHR NAME NUM DEN MARGIN DESCRIPTION [bold]\n"
        "Turns a Hershey font into a stroked font file: coordinates scaled by NUM/DEN, the capital\n"
        "line MARGIN units above the tallest capital; bold draws every stroke twice.");
    return 0;
  }
  if (argc != 8 && argc != 9) {
    std::fprintf(stderr, "usage: mkchr IN.jhf OUT.CHR NAME NUM DEN MARGIN DESCRIPTION [bold]\n");
    return 2;
  }
  std::vector<Glyph> glyphs;
  if (!ReadGlyphs(argv[1], glyphs)) {
    std::fprintf(stderr, "mkchr: cannot read %s\n", argv[1]);
    return 1;
  }
  if (glyphs.size() < 95) {
    std::fprintf(stderr, "mkchr: %s has fewer than 95 characters\n", argv[1]);
    return 1;
  }
  glyphs.resize(96);  // 32..127
  AddNationalLetters(glyphs);
  const double scale = std::atof(argv[4]) / std::atof(argv[5]);
  const int margin = std::atoi(argv[6]);
  const bool bold = argc == 9 && std::string(argv[8]) == "bold";
  constexpr int kBaseline = 9;  // Hershey y of the baseline
  auto sx = [&](const Glyph& g, int x) { return std::clamp(Round((x - g.left) * scale), -64, 63); };
  auto sy = [&](int y) { return std::clamp(Round((kBaseline - y) * scale), -64, 63); };

  int cap = 0, dec = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    for (const Point& p : glyphs[i].points) {
      const int ch = 32 + static_cast<int>(i);
      if (ch >= 'A' && ch <= 'Z') cap = std::max(cap, sy(p.y));
      dec = std::min(dec, sy(p.y));
    }
  }
  const int n = static_cast<int>(glyphs.size());

  // Strokes of every character, then the file.
  std::vector<unsigned char> strokes;
  std::vector<int> offsets, widths;
  for (const Glyph& g : glyphs) {
    offsets.push_back(static_cast<int>(strokes.size()));
    widths.push_back(std::clamp(Round((g.right - g.left) * scale) + (bold ? 1 : 0), 0, 255));
    for (int pass = 0; pass < (bold ? 2 : 1); ++pass) {
      for (const Point& p : g.points) {
        strokes.push_back(static_cast<unsigned char>(0x80 | (std::min(sx(g, p.x) + pass, 63) & 0x7F)));
        strokes.push_back(static_cast<unsigned char>((p.pen_down ? 0x80 : 0) | (sy(p.y) & 0x7F)));
      }
    }
    strokes.push_back(0);
    strokes.push_back(0);
  }

  std::string text = std::string("PK\x08\x08") + "BGI Stroked Font V1.1 - " + argv[7] + "\r\n" + kAcknowledgement;
  std::vector<unsigned char> b(text.begin(), text.end());
  b.push_back(0x1A);
  const std::size_t fields = b.size();
  b.resize(fields + 12, 0);
  const std::size_t header = (b.size() + 15) / 16 * 16;
  b.resize(header, 0);
  Put16(b, fields, static_cast<int>(header));
  for (int i = 0; i < 4; ++i) b[fields + 2 + i] = static_cast<unsigned char>(argv[3][i]);
  b[fields + 8] = 1;  // font version 1.0
  b[fields + 9] = 0;
  Put16(b, fields + 10, 0x0100);

  const std::size_t fh = b.size();
  b.resize(fh + 16 + 3 * static_cast<std::size_t>(n), 0);
  b[fh] = '+';
  Put16(b, fh + 1, n);
  b[fh + 4] = 32;
  Put16(b, fh + 5, 16 + 3 * n);
  b[fh + 8] = static_cast<unsigned char>(static_cast<signed char>(cap + margin));
  b[fh + 9] = 0;
  b[fh + 10] = static_cast<unsigned char>(static_cast<signed char>(dec));
  for (int i = 0; i < 4; ++i) b[fh + 11 + i] = static_cast<unsigned char>(argv[3][i]);
  for (int i = 0; i < n; ++i) {
    Put16(b, fh + 16 + 2 * static_cast<std::size_t>(i), offsets[static_cast<std::size_t>(i)]);
    b[fh + 16 + 2 * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)] =
        static_cast<unsigned char>(widths[static_cast<std::size_t>(i)]);
  }
  b.insert(b.end(), strokes.begin(), strokes.end());
  Put16(b, fields + 6, static_cast<int>(b.size() - header));

  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  const bool ok = std::fwrite(b.data(), 1, b.size(), out) == b.size();
  return std::fclose(out) == 0 && ok ? 0 : 1;
}
