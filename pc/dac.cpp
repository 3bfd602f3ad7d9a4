// The VGA DAC: 256 registers of 6-bit red, green and blue, with the ports of the VGA: 3C7h sets
// the read index (reading it gives the DAC state: 3 after a read index, 0 after a write index),
// 3C8h the write index (reading it gives that index), 3C9h moves one component at a time, red,
// green, blue, and steps the index after blue.
#include "pc/dac.h"

#include <array>

#include "pc/bus.h"
#include "pc/graph/internal.h"

namespace pc {
namespace {

std::array<std::array<std::uint8_t, 3>, 256> g_dac;
int g_read_index = 0, g_write_index = 0;
int g_read_component = 0, g_write_component = 0;
bool g_reading = false;
std::array<std::uint8_t, 3> g_pending{};

// The standard VGA palette: the 16 colours, 16 greys, nine blocks of 24 hues (three
// intensities at three saturations), then black.
void StandardPalette() {
  static constexpr std::uint8_t kEga[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
      {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  static constexpr std::uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  static constexpr std::uint8_t kLevels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                                 {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                                 {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  for (int i = 0; i < 16; ++i) g_dac[i] = {kEga[i][0], kEga[i][1], kEga[i][2]};
  for (int i = 0; i < 16; ++i) g_dac[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
  for (int block = 0; block < 9; ++block) {
    const std::uint8_t* l = kLevels[block];
    // One component rises while another falls around the colour circle: blue, magenta, red,
    // yellow, green, cyan and back towards blue.
    for (int h = 0; h < 24; ++h) {
      const int seg = h / 4, step = h % 4;
      std::uint8_t up = l[step], down = l[4 - step], lo = l[0], hi = l[4];
      std::array<std::uint8_t, 3> c{};
      switch (seg) {
        case 0: c = {up, lo, hi}; break;     // blue -> magenta
        case 1: c = {hi, lo, down}; break;   // magenta -> red
        case 2: c = {hi, up, lo}; break;     // red -> yellow
        case 3: c = {down, hi, lo}; break;   // yellow -> green
        case 4: c = {lo, hi, up}; break;     // green -> cyan
        default: c = {lo, down, hi}; break;  // cyan -> blue
      }
      g_dac[static_cast<std::size_t>(32 + block * 24 + h)] = c;
    }
  }
  for (int i = 248; i < 256; ++i) g_dac[static_cast<std::size_t>(i)] = {0, 0, 0};
}

class DacPorts : public PortDevice {
 public:
  std::uint8_t In(std::uint16_t port) override {
    switch (port) {
      case 0x3C7: return g_reading ? 3 : 0;
      case 0x3C8: return static_cast<std::uint8_t>(g_write_index);
      case 0x3C9: {
        const std::uint8_t v =
            g_dac[static_cast<std::size_t>(g_read_index)][static_cast<std::size_t>(g_read_component)];
        if (++g_read_component == 3) {
          g_read_component = 0;
          g_read_index = (g_read_index + 1) & 0xFF;
        }
        return v;
      }
      default: return 0xFF;
    }
  }
  void Out(std::uint16_t port, std::uint8_t value) override {
    switch (port) {
      case 0x3C7:
        g_read_index = value;
        g_read_component = 0;
        g_reading = true;
        break;
      case 0x3C8:
        g_write_index = value;
        g_write_component = 0;
        g_reading = false;
        break;
      case 0x3C9:
        // The register changes once all three components are in.
        g_pending[static_cast<std::size_t>(g_write_component)] = value & 63;
        if (++g_write_component == 3) {
          g_write_component = 0;
          g_dac[static_cast<std::size_t>(g_write_index)] = g_pending;
          g_write_index = (g_write_index + 1) & 0xFF;
        }
        break;
      default: break;
    }
  }
};
DacPorts g_ports;

}  // namespace

void ResetDac() {
  StandardPalette();
  g_read_index = g_write_index = g_read_component = g_write_component = 0;
  g_reading = false;
}

void LoadDacBlock(int first, int count, const std::uint8_t* rgb) {
  for (int i = 0; i < count; ++i) {
    SetDacRegister((first + i) & 0xFF, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  }
}

void SetDacRegister(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  g_dac[static_cast<std::size_t>(index & 0xFF)] = {static_cast<std::uint8_t>(r & 63), static_cast<std::uint8_t>(g & 63),
                                                   static_cast<std::uint8_t>(b & 63)};
}

void GetDacRegister(int index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
  const auto& c = g_dac[static_cast<std::size_t>(index & 0xFF)];
  r = c[0];
  g = c[1];
  b = c[2];
}

namespace graph {
void InstallDacPorts() { RegisterPorts(0x3C7, 0x3C9, &g_ports); }
}  // namespace graph

}  // namespace pc
