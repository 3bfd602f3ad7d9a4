// The file chooser on the text screen: the entries of the mode's folder that match FileMask,
// sorted, 96 to a page in four columns, with a cursor that is kept between calls; and its
// erase and rename dialogs. The shared state (FileNameList, ListContext, ChosenFileName,
// ChooserResult, ChooserPage, the remembered cursor) is in chooserstate.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "station/pictures/chooserstate.h"

namespace station {

constexpr int kChooserPageEntries = 96;
constexpr int kChooserListMax = 288;

// Lists folder (FolderForMode) + FileMask, leaving out names that contain exclude1 or exclude2
// (an empty text excludes nothing), and lets the operator choose. Answers in ChosenFileName,
// ChooserResult and LastKey (Enter gives extended F9, F9 extended F10, Alt-V/Alt-G the
// character "V"/"G"); "*" and the replay list ("/") write TxText. ListContext 255 only fills
// FileNameList. The caller's ListContext and FileMask are in force again on return.
void FileChooser(std::string_view exclude1, std::string_view exclude2);

// Writes text at the cursor in the current colours: a name with "_" as its characters 1-6, a
// space, 7-8 and 10-11; then blanks to 15 characters (at most 12 appended).
void FormatListEntry(std::string_view text);
// Writes the entry under the cursor (ChooserPage + index, cut to 20) at (column, row) in light
// grey on black; LastKey := no key.
void RedrawListEntry(int column, int row);

// Asks on row 25 and erases folder + name, its view file (last character "!", in
// ViewfileFolder) on a further yes and, for a composition (".STX"), each picture it names that
// exists on a yes of its own. Nothing for a name that does not exist.
void EraseFileDialog(std::string_view name);
// Asks on rows 23 and 24 for a new name and renames folder + name and its view file.
void RenameFileDialog(std::string_view name);

}  // namespace station
