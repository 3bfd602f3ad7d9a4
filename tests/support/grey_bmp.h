// A small 8-bit BMP file whose palette is a grey ramp (entry i = i, i, i), every pixel one index:
// a picture that loads its own palette into the 256-colour edition's colour registers. The side
// is a multiple of 4, so that the rows need no padding.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

inline std::string GreyRampBmp(int side = 8, std::uint8_t index = 128) {
  std::string b = "BM";
  const auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto pixels = static_cast<std::uint32_t>(side * side);
  for (std::uint32_t v :
       {1078u + pixels, 0u, 1078u, 40u, static_cast<std::uint32_t>(side), static_cast<std::uint32_t>(side)}) {
    put(v, 4);
  }
  put(1, 2);
  put(8, 2);
  for (std::uint32_t v : {0u, pixels, 0u, 0u, 0u, 0u}) put(v, 4);
  for (std::uint32_t i = 0; i < 256; ++i) put(i * 0x010101u, 4);
  b += std::string(pixels, static_cast<char>(index));
  return b;
}

}  // namespace testsupport
