#include "tests/support/receive_run.h"

#include <algorithm>

namespace testsupport {

RgbImage ShownColours(const RgbImage& source, const StationEdition& edition) {
  if (std::string(edition.name) != kVeldo14.name) return source;
  RgbImage shown = source;
  constexpr int kDivisor[3] = {48, 40, 48};
  constexpr int kUnit[3] = {11, 10, 11};
  for (std::size_t i = 0; i < shown.rgb.size(); ++i) {
    const int c = static_cast<int>(i % 3);
    const int level = (shown.rgb[i] * 15 + 127) / 255;
    const int dac = level * 16 / kDivisor[c] * kUnit[c];
    shown.rgb[i] = static_cast<std::uint8_t>((dac << 2) | (dac >> 4));
  }
  return shown;
}

std::uint8_t ReceivedPaletteComponent(int dac, int c, const StationEdition& receiver) {
  const int hz = 13 * dac;
  if (std::string(receiver.name) != kVeldo14.name) return static_cast<std::uint8_t>(std::min(hz * 255 / 800, 255));
  constexpr int kDivisor[3] = {48, 40, 48};
  constexpr int kUnit[3] = {11, 10, 11};
  const int level = std::min(hz * 16 / 800, 15);
  const int shown = std::min(level * 16 / kDivisor[c], c == 1 ? 6 : 5) * kUnit[c];
  return static_cast<std::uint8_t>((shown << 2) | (shown >> 4));
}

std::array<int, 3> CubeComponents(int index) {
  if (index >= 252) {
    const int grey = 16 * (index - 251) - 1;
    return {grey, grey, grey};
  }
  return {index / 42 * 11, index / 6 % 7 * 10, index % 6 * 11};
}

std::string InterlaceKeys(const StationEdition& edition, int interlace, double at) {
  std::string script;
  for (int i = edition.start_interlace; i != interlace; i = i >= 6 ? 1 : i + 1) {
    script += "at " + std::to_string(at) + " key B\n";
    at += 0.1;
  }
  return script;
}

RunResult RunReceiver(const TempStationFolder& folder, const std::string& script, double max_seconds,
                      std::vector<std::string> options, const StationEdition& edition) {
  folder.WriteFile("keys.txt", script);
  options.push_back("--script=" + (folder / "keys.txt").string());
  options.push_back("--max-seconds=" + std::to_string(max_seconds));
  return RunDeliverable(folder, edition.program, options);
}

}  // namespace testsupport
