#include "tests/support/receive_run.h"

namespace testsupport {

RunResult RunReceiver(const TempStationFolder& folder, const std::string& script, double max_seconds,
                      std::vector<std::string> options) {
  folder.WriteFile("keys.txt", script);
  options.push_back("--script=" + (folder / "keys.txt").string());
  options.push_back("--max-seconds=" + std::to_string(max_seconds));
  return RunDeliverable(folder, "VELDO30.EXE", options);
}

}  // namespace testsupport
