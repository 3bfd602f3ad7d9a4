#include "tests/support/receive_run.h"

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
