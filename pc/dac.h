// The VGA DAC: 256 colour registers of 6-bit red, green and blue. Loaded by the BIOS (INT 10h
// AX=1012h) and through ports 3C8h/3C9h (write) and 3C7h/3C9h (read). In the palette model a
// change recolours what is already on the screen.
#pragma once

#include <cstdint>

namespace pc {

void ResetDac();                                                   // the standard VGA palette
void LoadDacBlock(int first, int count, const std::uint8_t* rgb);  // 3 bytes per register
void SetDacRegister(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b);
void GetDacRegister(int index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b);

}  // namespace pc
