// A picture sent by the station's colour SSTV transmitter in-process, the speaker recorded to a
// WAV file: the card drawn on the graphics screen, "G" pressed, the run ended after the picture.
// Inline, as the setup file's encoder, so that the transmitter comes from the edition the caller
// links: the 256-colour edition draws the card in the colour cube's indexes (each component at
// its 4-bit level) on the palette driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "common/colors/colors.h"
#include "station/core/modes.h"
#include "common/colors/palette.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/edition.h"
#include "station/main/state.h"
#include "station/pictures/chooserstate.h"
#include "station/transmit/sstvtx.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/station_folder.h"

namespace testsupport {

inline signalgen::Picture g_sent_card;
inline std::uint16_t g_sent_mode = 27;
inline bool g_sent_cw = false;

inline void DrawCardAndTransmit() {
  using namespace station;
  // As a fresh load of the program starts, whatever ran before in this process.
  ResetStationState();
  Settings.ScreenWidth = 640;
  Settings.ScreenHeight = 480;
  GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver(kPaletteEdition ? "PAL256" : "HICOL32", nullptr));
  GraphMode = 0;
  GraphicsOn(GraphDriver, GraphMode);
  if constexpr (kPaletteEdition) BuildCubePalette();
  const auto level = [](std::uint8_t v) { return static_cast<std::uint16_t>((v * 15 + 127) / 255); };
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t* p = g_sent_card.at(x, y);
      if constexpr (kPaletteEdition) {
        pc::PutPixel(x, y, CubeIndexOf4Bit(level(p[0]), level(p[1]), level(p[2])));
      } else {
        pc::PutPixel(x, y, PixelColor(PackRgb15(p[0] >> 3, p[1] >> 3, p[2] >> 3)));
      }
    }
  }
  ModeNumber = g_sent_mode;
  Settings.OwnCall = "TX1TST";
  CwIdOn = g_sent_cw ? 1 : 0;
  Settings.CwAtStart = g_sent_cw ? 1 : 0;
  ChosenFileName = "#";
  TransmitSstvColor();
}

struct Sent {
  int exit_code = -1;
  std::filesystem::path wav;
  double lines_from = -1;  // when the timer took the line rate after the VIS (seconds)
  std::uint32_t line_divisor = 0;
};

struct SendOptions {
  int rate = 11025;
  bool cw_at_start = false;  // "DE TX1TST" in Morse before the attention tones
  // Further machine options (say clock=real, audio-out=playback instead of the WAV file).
  std::vector<std::pair<std::string, std::string>> machine;
};

// Sends the card (320 x 240) in the mode; the run ends after seconds.
inline Sent TransmitCard(const TempStationFolder& folder, std::uint16_t mode, const signalgen::Picture& card,
                         double seconds, const SendOptions& options = {}) {
  g_sent_card = card;
  g_sent_mode = mode;
  g_sent_cw = options.cw_at_start;
  folder.Install(station::kPaletteEdition ? "PAL256.BGI" : "HICOL32.BGI");
  folder.WriteFile("tx.txt", "key G\nat " + std::to_string(seconds) + " end\n");
  Sent sent;
  sent.wav = folder / "sent.wav";
  pc::Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  o.Set("script", (folder / "tx.txt").string());
  o.Set("audio-out", "wav:" + sent.wav.string());
  o.Set("audio-rate", std::to_string(options.rate));
  o.Set("max-seconds", std::to_string(seconds + 10));
  for (const auto& [name, value] : options.machine) o.Set(name, value);
  sent.exit_code = pc::RunProgramWith(o, {station::kEdition.program_file}, DrawCardAndTransmit);
  const auto& log = pc::Channel0Log();
  for (std::size_t i = 0; i + 1 < log.size(); ++i) {
    if (log[i].divisor == 12160 && log[i + 1].divisor != 12160) {
      sent.lines_from = pc::ToSeconds(log[i + 1].t);
      sent.line_divisor = log[i + 1].divisor;
    }
  }
  return sent;
}

// The recording from the first picture line on (after the 14 header lines of line_seconds),
// behind lead seconds of silence, so that a free-running receiver's rows line up with the card's;
// empty when the recording is shorter.
inline std::vector<double> PictureLines(const Sent& sent, double line_seconds, double lead, int* rate) {
  const std::vector<double> all = signalgen::ReadWav(sent.wav, rate);
  const auto first = static_cast<std::size_t>((sent.lines_from + 14 * line_seconds) * *rate);
  if (first >= all.size()) return {};
  std::vector<double> picture(static_cast<std::size_t>(lead * *rate), 0.0);
  picture.insert(picture.end(), all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
  return picture;
}

// PictureLines written as "picture.wav" in the folder; its path, or an empty path when the
// recording is shorter.
inline std::filesystem::path WritePictureLines(const TempStationFolder& folder, const Sent& sent, double line_seconds,
                                               double lead) {
  int rate = 0;
  const std::vector<double> picture = PictureLines(sent, line_seconds, lead, &rate);
  if (picture.empty()) return {};
  const std::filesystem::path cut = folder / "picture.wav";
  signalgen::WriteWav(cut, picture, rate);
  return cut;
}

}  // namespace testsupport
