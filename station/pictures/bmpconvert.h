// The file-to-file BMP conversions of the file chooser: 16-bit to 8-bit (cube palette) or 24-bit,
// and half size.
#pragma once

#include <string_view>

#include "common/colors/palette.h"

namespace station {

// The chooser's keys: folder + name (the mode's folder) converted after the operator's answers.
void ConvertBmpDialog(std::string_view name);  // 16-bit to 8 or 24 bits
void HalfSizeDialog(std::string_view name);    // half width and height

// The conversions proper; BmpHeader holds the source's header. Each asks for the new name.
void ConvertTo8BitBmp(std::string_view name);
void ConvertTo24BitBmp(std::string_view name);
void MakeHalfSizeBmp(std::string_view name);

}  // namespace station
