// The file chooser's shared state (what it is choosing for, ListContext, is the settings'): the
// name list it fills, what it answered, and the page and cursor it keeps between calls.
#pragma once

#include <cstdint>
#include <string>

namespace station {

// 1 after the chooser was left with Esc, "q" or "Q".
extern std::uint8_t AbortFlag;
// The answer: empty, a bare file name, "*" (the current picture) or "#" (TxText as written).
extern std::string ChosenFileName;  // at most 50 characters
extern std::string FileMask;        // at most 30 characters (50 in the 256-colour edition)

// Entries 0..288 of at most 13 characters; an unused entry holds ten spaces.
constexpr int kFileNameListEntries = 289;
constexpr const char* kBlankFileEntry = "          ";
extern std::string FileNameList[kFileNameListEntries];
// The number of names the last listing put into FileNameList (the chooser's in entries 1..count).
extern std::uint16_t FileNameCount;
// Every entry of FileNameList back to ten spaces.
void ClearFileNameList();

// 0 still choosing, 1 answered, 2 list again, 3 left with Esc, "q" or "Q".
extern std::uint8_t ChooserResult;
// While 1 the chooser reads no key and takes the entry under the remembered cursor.
extern std::uint8_t ChooserAutoSelect;
// The page offset into the sorted list: 0, 96 or 192.
extern std::uint16_t ChooserPage;

// The remembered cursor: index within the page (1..96), its screen column (1, 16, 31, 46) and
// row (1..24); the drawing loop's own column and row and a list offset ride along.
struct ChooserCursorRecord {
  std::uint16_t index = 1;
  std::uint16_t column = 1;
  std::uint16_t row = 1;
  std::uint16_t loop_column = 1;
  std::uint16_t loop_row = 1;
  std::uint16_t offset = 0;
};
extern ChooserCursorRecord ChooserCursor;

// Set by the FAX transmitters after sending; the composition renderers and every save clear it.
extern std::uint8_t TransmitDone;

}  // namespace station
