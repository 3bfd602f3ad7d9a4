#include "tests/station/pictread/fixtures.h"

#include <cstdlib>
#include <map>

#include "pc/graph.h"

namespace pictread {

void Put16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

std::string Bmp(int width, int height, int rows, int bits, const std::function<std::uint32_t(int, int)>& value,
                const std::vector<std::uint32_t>& palette) {
  const std::uint32_t row_bytes = ((width * bits / 8) + 3) / 4 * 4;
  const std::uint32_t offbits = 54 + 4 * static_cast<std::uint32_t>(palette.size());
  std::string s = "BM";
  Put32(s, offbits + row_bytes * rows);
  Put32(s, 0);
  Put32(s, offbits);
  Put32(s, 40);
  Put32(s, static_cast<std::uint32_t>(width));
  Put32(s, static_cast<std::uint32_t>(height));
  Put16(s, 1);
  Put16(s, static_cast<std::uint32_t>(bits));
  for (int k = 0; k < 6; ++k) Put32(s, 0);
  for (std::uint32_t c : palette) {
    s.push_back(static_cast<char>(c & 0xFF));
    s.push_back(static_cast<char>((c >> 8) & 0xFF));
    s.push_back(static_cast<char>((c >> 16) & 0xFF));
    s.push_back(0);
  }
  for (int i = 0; i < rows; ++i) {
    std::string row;
    for (int p = 0; p < width; ++p) {
      const std::uint32_t v = value(p, i);
      if (bits == 8) row.push_back(static_cast<char>(v));
      if (bits == 16) Put16(row, v);
      if (bits == 24) {
        row.push_back(static_cast<char>(v & 0xFF));
        row.push_back(static_cast<char>((v >> 8) & 0xFF));
        row.push_back(static_cast<char>((v >> 16) & 0xFF));
      }
    }
    row.resize(row_bytes, '\0');
    s += row;
  }
  return s;
}

std::uint16_t Pattern(int p, int i) { return static_cast<std::uint16_t>((p * 7 + i * 331 + (p ^ i) * 3) & 0x7FFF); }

std::uint16_t ScreenWord(int x, int y) {
  pc::GetPixel(x, y);
  return pc::LastPixelWord();
}

std::uint16_t Word15(int r, int g, int b) {
  return static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

std::vector<std::uint8_t> Lzw(const std::vector<std::uint8_t>& pixels, int m) {
  std::vector<std::uint8_t> out;
  std::uint32_t acc = 0;
  int filled = 0;
  int size = m + 1;
  const int clear = 1 << m, end = clear + 1;
  int next = clear + 2;
  std::map<std::pair<int, int>, int> table;
  auto emit = [&](int code) {
    acc |= static_cast<std::uint32_t>(code) << filled;
    filled += size;
    while (filled >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc & 0xFF));
      acc >>= 8;
      filled -= 8;
    }
  };
  // The decoder adds an entry for every code but the first after a clear, one code behind.
  auto grow = [&] {
    ++next;
    if (next > (1 << size) && size < 12) ++size;
  };
  emit(clear);
  int cur = -1;
  for (std::uint8_t p : pixels) {
    if (cur < 0) {
      cur = p;
      continue;
    }
    auto it = table.find({cur, p});
    if (it != table.end()) {
      cur = it->second;
      continue;
    }
    emit(cur);
    if (next < 4096) {
      table[{cur, p}] = next;
      grow();
    } else {
      emit(clear);
      table.clear();
      next = clear + 2;
      size = m + 1;
    }
    cur = p;
  }
  if (cur >= 0) {
    emit(cur);
    if (next < 4096) grow();
  }
  emit(end);
  if (filled > 0) out.push_back(static_cast<std::uint8_t>(acc & 0xFF));
  return out;
}

std::vector<int> InterlaceOrder(int height) {
  std::vector<int> rows;
  for (int start : {0, 4, 2, 1}) {
    const int step = start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2;
    for (int y = start; y < height; y += step) rows.push_back(y);
  }
  return rows;
}

std::string Gif(const GifPicture& g) {
  std::string s = "GIF87a";
  Put16(s, g.width);
  Put16(s, g.height);
  s.push_back(static_cast<char>(0x80 | (g.bits - 1) << 4 | (g.bits - 1)));
  s.push_back(0);
  s.push_back(0);
  for (int k = 0; k < (1 << g.bits); ++k) {
    const std::uint32_t c = k < static_cast<int>(g.palette.size()) ? g.palette[k] : 0;
    s.push_back(static_cast<char>((c >> 16) & 0xFF));
    s.push_back(static_cast<char>((c >> 8) & 0xFF));
    s.push_back(static_cast<char>(c & 0xFF));
  }
  s.push_back(',');
  Put16(s, 0);
  Put16(s, 0);
  Put16(s, g.width);
  Put16(s, g.height);
  s.push_back(static_cast<char>(g.interlaced ? 0x40 : 0));
  const int m = g.min_code ? g.min_code : (g.bits < 2 ? 2 : g.bits);
  s.push_back(static_cast<char>(m));
  std::vector<std::uint8_t> stored;
  if (g.interlaced) {
    for (int y : InterlaceOrder(g.height))
      stored.insert(stored.end(), g.pixels.begin() + y * g.width, g.pixels.begin() + (y + 1) * g.width);
  } else {
    stored = g.pixels;
  }
  const std::vector<std::uint8_t> data = Lzw(stored, m);
  std::size_t pos = 0;
  int block = g.first_block;
  while (pos < data.size()) {
    const std::size_t n = std::min<std::size_t>(block, data.size() - pos);
    s.push_back(static_cast<char>(n));
    s.append(reinterpret_cast<const char*>(data.data() + pos), n);
    pos += n;
    block = 255;
  }
  s.push_back(0);
  s.push_back(';');
  return s;
}

std::string StripExtensions(const std::string& gif) {
  const auto packed = static_cast<std::uint8_t>(gif[10]);
  std::size_t pos = 13 + ((packed & 0x80) ? 3u << ((packed & 7) + 1) : 0u);
  std::string out = gif.substr(0, pos);
  while (pos < gif.size() && gif[pos] == '!') {
    pos += 2;  // introducer and label, then sub-blocks up to the terminator
    while (pos < gif.size() && gif[pos] != 0) pos += 1 + static_cast<std::uint8_t>(gif[pos]);
    ++pos;
  }
  return out + gif.substr(pos);
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string GradientPpm() {
  std::string ppm = "P6\n37 23\n255\n";
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) {
      ppm.push_back(static_cast<char>(x * 7));
      ppm.push_back(static_cast<char>(y * 11));
      ppm.push_back(static_cast<char>((x * y) & 255));
    }
  return ppm;
}

}  // namespace pictread
