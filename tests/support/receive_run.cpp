#include "tests/support/receive_run.h"

namespace testsupport {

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
