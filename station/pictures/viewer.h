// The BMP viewer: a setup screen for the folder, the layout (1, 4, 16 or 36 pictures a screen),
// the seconds per picture, labels and a name range, then the slide show with pause, erase and
// rename requests; the requests are carried out from "RENAME.TXT" when it ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace station {

// The viewer's answers, which the transmit slide show shares: the folder (also the one its
// compositions are read from), at most 25 characters, ending in "\" when not empty.
extern std::string ViewerPath;
extern std::uint16_t SlideSeconds;   // 0..29 seconds after each picture
extern std::string SlideStartName;   // lower end of the name range, at most 25 characters
extern std::string SlideStopName;    // upper end, at most 25 characters
extern std::uint8_t ShowSlideNames;  // 1: every picture labelled with its name and bit depth

constexpr const char* kRenameListFile = "RENAME.TXT";

// The viewer; called and left with the graphics screen on. ChosenFileName is empty afterwards
// and LastKey holds the last key taken.
void ShowBmpFiles();
// FileNameList := the names of ViewerPath + "*.BMP" (at most 289), sorted; false when there
// is none.
bool ListBmpFiles();
// Renames each file of "RENAME.TXT" to its call sign with the next free number, then erases
// the list. A request that DOS refuses (a name it does not take, one that exists after the 8.3
// cut) or that finds all 100 numbers in use leaves its file as it was and is given back as
// "OLD;NEW" for the caller to report; the other requests are carried out all the same.
std::vector<std::string> ApplyRenameList();

// The slide-show prompts, shared with the transmit slide show: the prompt at column 5 of row,
// its last character the default with the cursor on it, read as a line; a name answer
// upper-cased (fallback when empty, at most 25 characters) with the row rewritten to show it.
std::string AskSlideAnswer(int row, std::string_view prompt);
std::string AskSlideName(int row, std::string_view prompt, const char* fallback);
// The folder prompt: prompt at column 5 of row, ViewerPath the answer's default (25 characters
// wide, Esc leaves). ViewerPath := the answer upper-cased, at most 25 characters, with a "\"
// after it, shown on the row. False on Esc or when the folder holds no file.
bool AskSlideFolder(int row, std::string_view prompt);
// The pause: "Continue press <Space> key" over (400, 470)-(639, 479) until Space or Esc, then
// the area is put back.
void SlidePause();

}  // namespace station
