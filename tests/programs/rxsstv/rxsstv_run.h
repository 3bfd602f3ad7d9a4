// Runs the station (VELDO30.EXE unless the reception says otherwise) headless on an SSTV recording and measures the received picture against its
// source: the vertical alignment, the slant of the picture and the colour error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/signalgen/signalgen.h"
#include "tests/support/png_image.h"
#include "tests/support/receive_run.h"
#include "tests/support/station_folder.h"

namespace rxsstv {

struct Reception {
  int start_mode = 27;  // 27 M1, 28 S1, 29 WR, 30 DX
  int rx_offset = 0;    // the receive timer offset of modes 27 to 30 in the setup file
  bool autostart = false;
  double seconds = 120;  // virtual run time; the monitor is taken at its end
  std::string script;    // key script (empty: none)
  // Further launcher options. The interface is trimmed to the sender's black (1500 Hz) and
  // white (2300 Hz) unless these say otherwise.
  std::vector<std::string> options;
  testsupport::StationEdition edition = testsupport::kVeldo30;
};

struct RunOutput {
  int exit_code = -1;
  std::string output;
  testsupport::RgbImage screen;
};

// The setup file row of a colour SSTV mode in the timing table (receive offset in column 7).
int TimingRow(int mode);
// Writes the recording and the setup file into the folder and runs the station on them.
RunOutput Receive(const testsupport::TempStationFolder& folder, const std::vector<double>& wav, int rate,
                  const Reception& reception);
// Runs on a recording file that already exists.
RunOutput ReceiveFile(const testsupport::TempStationFolder& folder, const std::filesystem::path& wav,
                      const Reception& reception);

// A recording of the picture in the mode: lead silence, no VIS (the line clock locks to the
// first line syncs), optional noise and sender clock error.
std::vector<double> Recording(signalgen::SstvMode mode, const signalgen::Picture& picture, double ppm = 0,
                              double snr_db = 0, double lead = 4.0, double trail = 2.0);

// The received picture area (320 x 240 from the top left of the screen).
testsupport::RgbImage PictureArea(const testsupport::RgbImage& screen, int top = 0);

// How the received rows line up with the source (scaled to 320 columns and the mode's lines).
struct Alignment {
  int row_offset = 0;       // received row r shows source row r + row_offset
  double slant = 0;         // column shift over 240 rows (positive: lower rows lie further right)
  double column_shift = 0;  // the mean column shift
  double flat_error = 0;    // mean absolute colour error (0..255) inside areas of one colour
  double psnr = 0;          // over rows 1..238 of the area at the found shifts
};
// scale: source columns per received column (a sample of the station's slot clock is one
// received column).
Alignment Align(const testsupport::RgbImage& area, const testsupport::RgbImage& source, double scale);
// That scale for a mode received with timer channel 0 at divisor, ticks per line and the slot
// divisor, from a sender with the clock error ppm.
double ColumnScale(signalgen::SstvMode mode, std::uint16_t divisor, int ticks, std::uint16_t slot_divisor, double ppm);

}  // namespace rxsstv
