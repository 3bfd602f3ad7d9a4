// Which edition of the station program this build is: the 32768-colour edition (VELDO30) or,
// with STATION_256 defined, the 256-colour edition (VELDO14). Both are built from one source.
//
// Where the two editions part, all in one place:
//
// - The colour model is one seam, chosen at build time. Every screen sets its colours with
//   DrawColor, FillColor and PixelColor (common/colors/colors.h) and passes the result on to the
//   graphics library. VELDO30 links the hi-colour routines (common/colors/colors.cpp), which put
//   the 15-bit colour word into the driver's colour slots; VELDO14 links the palette routines
//   (station/palette/colors.cpp), which return the colour-cube index of the word (DrawColorIndex
//   and its kin in common/colors/palette.h). The setup programs of both editions link the
//   hi-colour routines. A screen never asks for the edition to choose a colour.
// - The names, texts and constants that differ live in the Edition table below and nowhere else,
//   but for the mode timings: the mode table (station/core/modes.cpp) holds both editions' values
//   of a mode that differs.
// - Behaviour that differs (what a receive screen loads into the colour registers, how it turns
//   a sample into a pixel, its extra keys) stays in the screen that owns it, as an
//   `if constexpr (kPaletteEdition)` branch marked "256-colour edition".
//
// The tree: station/main (start-up, main loop, global keys) calls the screens; station/receive,
// station/pictures and station/transmit are the screens; station/screen holds what the screens
// share (RxText, RxBlackBar, the receive tools, the colour SSTV line state); station/core holds
// the model, settings, timing and buffers that everything uses; common/ holds the setup file's
// layout and the colour routines, which the setup programs use too. station/CMakeLists.txt lists
// which room may use which, and the build enforces it.
#pragma once

#include <cstdint>

#include "common/setupfile/setupdata.h"

namespace station {

#ifdef STATION_256
constexpr bool kPaletteEdition = true;
#else
constexpr bool kPaletteEdition = false;
#endif

struct Edition {
  const char* name;                 // the program's name on its screens
  const char* digits;               // the setup program is "KIRPO" + digits + ".EXE"
  const char* program_file;         // whose date the version line shows
  const char* version_start;        // the version line before the date
  const char* panel_version;        // under the title of the colour SSTV panels
  const char* short_version;        // in the AVT 188 layout
  const char* edition_line;         // row 16 of the title screen
  std::int32_t minimum_disk_space;  // free bytes needed at start-up
  const char* minimum_disk_text;
  const char* screen_image_file;
  const char* setup_file;
  const char* contest_serial_file;
  std::uint16_t start_interlace;   // Interlace at start-up
  const char* unused_fax_caption;  // ModeNameTable entries 7 and 8
  const char* fax_label;           // the FAX picture label's program line
  const char* tx_credit_line;      // under the title of the colour SSTV transmit panel
};

inline constexpr Edition kEdition30 = {
    "VELDO30",
    "30",
    "VELDO30.EXE",
    "FAX PROGRAM VERSION 3.01   ",
    "Version 3.01",
    "3.01",
    "3 2 7 6 8    c o l o u r",
    500000,
    "MINIMUM DISK SPACE 500.000 Bytes",
    "SCRIMAGE.IMG",
    kSetupFileName30,
    "VELDO30.CST",
    1,
    "                      ",
    "VELDO 3.01",
    "SSTV/FAX station, version 3.0",
};

inline constexpr Edition kEdition14 = {
    "VELDO14",
    "14",
    "VELDO14.EXE",
    "FAX PROGRAM VERSION 1.41   ",
    "Version 1.41",
    "1.41",
    "2 5 6    c o l o u r",
    250000,
    "MINIMUM DISK SPACE 250.000 Bytes",
    "SCRIMAG2.IMG",
    kSetupFileName14,
    "VELDO14.CST",
    5,
    "......................",
    "VELDO 1.41",
    "SSTV/FAX station, version 1.41",
};

inline constexpr const Edition& kEdition = kPaletteEdition ? kEdition14 : kEdition30;

// The program's name, as the screens show it.
const char* EditionName();

}  // namespace station
