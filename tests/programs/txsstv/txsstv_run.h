// Test helper: a test card drawn on the graphics screen and sent by the colour SSTV transmitter
// in-process, the speaker going to a WAV file or the sound card.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/signalgen/signalgen.h"
#include "tests/support/station_folder.h"

namespace txsstv {

// The card sent (320 x 240); set before Transmit.
extern signalgen::Picture g_card;

struct Sent {
  int exit_code = -1;
  std::filesystem::path wav;
  double lines_from = -1;  // when the timer took the line rate after the VIS (seconds)
  std::uint32_t line_divisor = 0;
};

struct TransmitOptions {
  int rate = 11025;
  bool cw_at_start = false;  // "DE TX1TST" in Morse before the attention tones
  // Further machine options (say --clock=real --audio-out=playback instead of the WAV file).
  std::vector<std::pair<std::string, std::string>> machine;
};

// Runs the transmitter on the card in mode into "sent.wav"; "G" starts it, the run ends after
// seconds.
Sent Transmit(const testsupport::TempStationFolder& folder, std::uint16_t mode, double seconds,
              const TransmitOptions& options = {});

}  // namespace txsstv
