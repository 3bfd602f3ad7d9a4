#include "tests/support/machine_run.h"

#include "pc/machine.h"

namespace testsupport {

int RunHeadless(const TempStationFolder& folder, void (*body)(), const MachineOptions& options) {
  pc::Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  for (const auto& [name, value] : options) o.Set(name, value);
  return pc::RunProgramWith(o, {"VELDO30.EXE"}, body);
}

}  // namespace testsupport
