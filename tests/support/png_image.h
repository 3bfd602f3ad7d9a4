// A small PNG reader and writer for tests: 8-bit RGB pictures in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // row by row, three bytes a pixel (red, green, blue)

  RgbImage() = default;
  RgbImage(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, 0) {}
  std::uint8_t* at(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  bool operator==(const RgbImage&) const = default;
};

// Reads any PNG (grey, palette, alpha, 16-bit are converted to 8-bit RGB; alpha is dropped).
// Throws std::runtime_error naming the file when it is missing or not a readable PNG.
RgbImage ReadPng(const std::filesystem::path& path);

// Writes an 8-bit RGB PNG. Throws std::runtime_error when the file cannot be written.
void WritePng(const std::filesystem::path& path, const RgbImage& image);

}  // namespace testsupport
