// Which edition of the station program this build is: the 32768-colour edition (VELDO30) or,
// with STATION_256 defined, the 256-colour edition (VELDO14). Both are built from one source.
//
// Where the two editions part, all in one place:
//
// - The colour model is one seam, chosen at build time. Every screen sets its colours with
//   DrawColor, FillColor and PixelColor (common/colors/colors.h) and passes the result on to the
//   graphics library; a colour that the palette model keeps in a colour register of the screen's
//   choosing (a grey-ramp entry, the picture's brightest colour) goes through DrawColorReg,
//   FillColorReg and PixelColorReg, the brightest colour's register comes from LightColorReg.
//   VELDO30 links the hi-colour routines (common/colors/colors.cpp), which put the 15-bit colour
//   word into the driver's colour slots; VELDO14 links the palette routines
//   (station/palette/colors.cpp), which return the colour-cube index of the word (DrawColorIndex
//   and its kin in common/colors/palette.h) or the register. The setup programs of both editions
//   link the hi-colour routines. A screen never asks for the edition to choose a colour, except
//   where it loads the colour registers itself (below): the black-and-white receive screens,
//   which load the grey ramp, take the marker texts' ramp entry in that branch.
// - The names, texts, sizes, places and colour words that differ live in the Edition table below,
//   but for the mode timings: the mode table (station/core/modes.cpp) holds both editions' values
//   of a mode that differs.
// - Behaviour that differs (what a screen loads into the colour registers, how it turns a sample
//   or a pixel into a pixel or a tone, which keys it takes, what its blocks and files hold) stays
//   in the screen that owns it, as an `if constexpr (kPaletteEdition)` branch marked "256-colour
//   edition" (or `if constexpr (!kPaletteEdition)` for what only VELDO30 does). The routines that
//   only the 256-colour edition calls and that need no screen's state live in the palette room
//   (station/palette/indexed.h); VELDO30 discards every call of them at compile time.
//
// The tree: station/main (start-up, main loop, global keys) calls the screens; station/receive,
// station/pictures and station/transmit are the screens; station/screen holds what the screens
// share (RxText, RxBlackBar, the receive tools, the colour SSTV line state); station/core holds
// the model, settings, timing and buffers that everything uses; station/palette the 256-colour
// edition's side of the colour seam and its own routines; common/ holds the setup file's layout
// and the colour routines, which the setup programs use too. station/CMakeLists.txt lists which
// room may use which, and the build enforces it.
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
  // Texts of the screens.
  const char* replay_line_start;    // the composition line of a replay, before the own call
  const char* save_name_prompt;     // the picture saver's file name question
  const char* gray_minimum_prompt;  // the grey-tone stretch's questions
  const char* gray_maximum_prompt;
  const char* picture_line_example;  // the composition editor's example of a picture line
  const char* tx_waiting_keys;       // the colour SSTV transmit keys after which the screen waits
  const char* slide_seconds_line;    // the slide show's question with its answer given
  std::uint16_t slide_seconds;       // the answer given
  // Sizes and places.
  std::int32_t save_minimum_free;      // free bytes a picture save needs
  std::int32_t snapshot_minimum_free;  // free bytes a snapshot needs
  std::int32_t pixel_bytes;            // of a pixel in the picture files and readers' rows
  unsigned load_row_buffer;            // bytes of the BMP loader's row buffer (not the turned one's)
  int log_gray_levels;                 // entries of the FAX logarithmic grey scale
  long top_gray;                       // the grey-tone stretch's brightest level
  int gray_digits;                     // and the digits it shows a level with
  int zoom_hint_rise;                  // the zoom hint of the load screen, above the foot
  int partner_calls_top;               // the QSO partner calls of the colour SSTV panels
  int wait_bar_width;                  // the "PLEASE WAIT" / "DISK ERROR" bar at the foot
  int wait_text_width;                 // and its text's distance from the right edge
  int screen_block_right;              // the last column of the screen's image blocks
  std::int16_t viewfile_top;           // where the viewfile generator places a picture
  // Colours the editions give differently: colour words through the colour seam, except the
  // viewer's help ink, which goes to the driver as it is.
  std::uint16_t fax_top_line_color;  // the FAX receive screens' top line
  std::uint16_t fax_label_ink;       // the FAX transmit label's texts
  unsigned viewer_help_ink;          // the viewer's help texts in a cell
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
    "1;255;5;170;230; REPLAY BY ",
    "Input filename (Call) Max.6 Chr: ",
    "Enter minimum graytone (00..30): ",
    "Enter maximum graytone (00..31): ",
    "F.ex.:  #0;0;0;E:\\PIC\\FACE.BMP",
    " -+*cCsS",
    "Second for every pictures ..........: 0",
    0,
    653600,
    653600,
    2,
    4096,
    32,
    31,
    2,
    30,
    430,
    230,
    200,
    319,
    0,
    0x0100,
    1,
    992,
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
    "1;255;0;170;230; REPLAY BY ",
    "Input filename (Call) Max.6 Char: ",
    "Enter minimum graytone (000..254): ",
    "Enter maximum graytone (000..255): ",
    "F.ex.:  #0;0;0;D:\\PIC\\FACE.BMP",
    " -+*!$cCsS",
    "Second for every pictures ..........: 2",
    2,
    576800,
    326800,
    1,
    2048,
    16,
    255,
    3,
    20,
    400,
    210,
    220,
    320,
    10,
    0x35E0,
    6,
    35,
};

inline constexpr const Edition& kEdition = kPaletteEdition ? kEdition14 : kEdition30;

// The program's name, as the screens show it.
const char* EditionName();

}  // namespace station
