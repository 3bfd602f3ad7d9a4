#include "tests/support/setup_file.h"

namespace testsupport {

void SetupFile::WriteSetupBytes(const TempStationFolder& folder, const std::string& name, const std::string& bytes) {
  folder.WriteFile(name, bytes);
}

}  // namespace testsupport
