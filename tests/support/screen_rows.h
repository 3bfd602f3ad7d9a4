// Test helper: the rows of a text screen dump.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The lines of a dump, each ended by a newline (an unended last line is left out).
std::vector<std::string> ScreenRows(const std::string& screen);

}  // namespace testsupport
