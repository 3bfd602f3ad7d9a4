// The last-saved record "VELDO.LSF" in the current directory: line 1 the short name of the
// newest saved colour SSTV picture, line 2 its full path, lines 3..10 the older paths, newest
// first. It lets compositions name older received pictures and carries the current picture
// over to the next run.
#pragma once

#include <cstdint>
#include <string>

namespace station {

constexpr const char* LastSavedFileList = "VELDO.LSF";
constexpr const char* LastSavedTempFile = "VELDO";
constexpr unsigned kLastSavedNameMax = 25;
constexpr unsigned kCurrentPictureNameMax = 50;
constexpr int kLastSavedLines = 10;

// The short name (no folder, no extension) and the full path of the newest saved picture.
extern std::string LastSavedName;       // at most 25 characters
extern std::string CurrentPictureName;  // at most 50 characters

// In the colour SSTV modes (ModeNumber 25 and above) puts LastSavedName and CurrentPictureName
// at the top of the record, unless the path is already its newest; the record is rewritten
// through the temporary file "VELDO". False when the record could not be written: it is left
// as it was (the station's convention of ending on an I/O error would lose the session here).
bool UpdateLastSaved();
// Restores LastSavedName and CurrentPictureName from the record (when there is one) and notes
// a waiting screen image file.
void LoadLastSaved();
// At shutdown: UpdateLastSaved when there is a current picture; false when it failed.
bool SaveLastSavedOnExit();
// Line n + 1 of the record (the last line when it is shorter), at most 50 characters; empty
// without a record.
std::string ReadLastSavedLine(std::uint8_t n);

}  // namespace station
