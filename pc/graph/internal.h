// State and helpers shared by the files of the graphics library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc::graph {

enum class Model { kHi15, kHi16, kPalette, kVga };

struct Screen {
  bool open = false;
  Model model = Model::kVga;
  int width = 0;
  int height = 0;
  unsigned max_color = 0;
  unsigned mask = 0;                  // the bits a pixel keeps
  std::vector<std::uint16_t> pixels;  // colour words or indexes, row by row
  std::string path;                   // InitGraph's path for driver and font files
};

struct Colors {
  unsigned color = 0;  // SetColor's value (the colour itself except in hi-colour)
  unsigned bk_color = 0;
  int fill_pattern = 1;
  unsigned fill_color = 0;
  // Hi-colour slots 1024, 1025, 1026.
  std::uint16_t draw_word = 0, fill_word = 0, pixel_word = 0;
  std::uint16_t last_word = 0;  // of the last GetPixel
};

extern Screen g_screen;
extern Colors g_colors;

inline void Plot(int x, int y, std::uint16_t value) {
  if (static_cast<unsigned>(x) < static_cast<unsigned>(g_screen.width) &&
      static_cast<unsigned>(y) < static_cast<unsigned>(g_screen.height)) {
    g_screen
        .pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(g_screen.width) + static_cast<std::size_t>(x)] =
        value;
  }
}

inline std::uint16_t Peek(int x, int y) {
  if (static_cast<unsigned>(x) < static_cast<unsigned>(g_screen.width) &&
      static_cast<unsigned>(y) < static_cast<unsigned>(g_screen.height)) {
    return g_screen
        .pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(g_screen.width) + static_cast<std::size_t>(x)];
  }
  return 0;
}

bool IsHiColour();
// Ends the program with the library's message when no graphics mode is open.
void RequireGraphics();
std::uint16_t DrawValue();
std::uint16_t FillValue();
void FillSpan(int x1, int x2, int y, std::uint16_t value);
void DrawLine(int x1, int y1, int x2, int y2, std::uint16_t value, unsigned pattern);
// A DOS name for a driver or font file, in InitGraph's path.
std::string SearchName(const std::string& file);
bool ReadStationFile(const std::string& file, std::vector<std::uint8_t>& bytes);
void SetResult(int code, const std::string& name);

// text.cpp
void ResetTextState();
void ForgetFonts();
// dac.cpp
void InstallDacPorts();

}  // namespace pc::graph
