// Test helper: a program body run on a fresh headless machine in a station folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/station_folder.h"

namespace testsupport {

using MachineOptions = std::vector<std::pair<std::string, std::string>>;

// Runs body as VELDO30.EXE on a fresh headless machine with the folder as its station folder and
// the further machine options (a later option replaces an earlier one of the same name).
// Returns the exit code.
int RunHeadless(const TempStationFolder& folder, void (*body)(), const MachineOptions& options = {});

}  // namespace testsupport
