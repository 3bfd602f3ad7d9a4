#include "station/pictures/lastsaved.h"

#include <vector>

#include "pc/dos.h"
#include "pc/files.h"
#include "station/core/buffers.h"
#include "station/core/modes.h"

namespace station {

std::string LastSavedName;
std::string CurrentPictureName;

namespace {

bool RecordExists(std::uint8_t attr) {
  pc::SearchRec rec;
  pc::FindFirst(LastSavedFileList, attr, rec);
  return pc::DosError == 0;
}

}  // namespace

void UpdateLastSaved() {
  if (ModeNumber < 25) return;
  if (!RecordExists(pc::kArchive)) {
    pc::TextFile record;
    record.Assign(LastSavedFileList);
    record.Rewrite();
    record.WriteLn(LastSavedName);
    record.WriteLn(CurrentPictureName);
    record.Close();
    return;
  }

  std::vector<std::string> lines;
  {
    pc::TextFile record;
    record.Assign(LastSavedFileList);
    record.Reset();
    while (!record.Eof()) lines.push_back(record.ReadLn());
    record.Close();
  }
  if (lines.size() >= 2 && lines[1] == CurrentPictureName) return;

  // The new record is complete under its temporary name before the old one goes.
  pc::TextFile temp;
  temp.Assign(LastSavedTempFile);
  temp.Rewrite();
  temp.WriteLn(LastSavedName);
  temp.WriteLn(CurrentPictureName);
  for (std::size_t i = 1; i < lines.size() && i < kLastSavedLines - 1; ++i) temp.WriteLn(lines[i]);
  temp.Close();
  pc::EraseFile(LastSavedFileList);
  pc::RenameFile(LastSavedTempFile, LastSavedFileList);
}

void LoadLastSaved() {
  if (RecordExists(pc::kAnyFile)) {
    pc::TextFile record;
    record.Assign(LastSavedFileList);
    record.Reset();
    LastSavedName = record.ReadLn().substr(0, kLastSavedNameMax);
    CurrentPictureName = record.ReadLn().substr(0, kCurrentPictureNameMax);
    record.Close();
  }
  pc::SearchRec rec;
  pc::FindFirst(ScreenImageFile, pc::kAnyFile, rec);
  if (pc::DosError == 0) ScreenImageSaved = 1;
}

void SaveLastSavedOnExit() {
  if (!CurrentPictureName.empty()) UpdateLastSaved();
}

std::string ReadLastSavedLine(std::uint8_t n) {
  if (!RecordExists(pc::kArchive)) return {};
  pc::TextFile record;
  record.Assign(LastSavedFileList);
  record.Reset();
  std::string line;
  for (unsigned read = 0; read < n + 1u && !record.Eof(); ++read) line = record.ReadLn();
  record.Close();
  return line.substr(0, kCurrentPictureNameMax);
}

}  // namespace station
