#include "tests/support/screen_rows.h"

namespace testsupport {

std::vector<std::string> ScreenRows(const std::string& screen) {
  std::vector<std::string> rows;
  std::string row;
  for (char c : screen) {
    if (c == '\n') {
      rows.push_back(row);
      row.clear();
    } else {
      row += c;
    }
  }
  return rows;
}

}  // namespace testsupport
