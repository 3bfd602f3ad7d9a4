#include "common/fileops/fileops.h"
#include "station/pictures/lastsaved.h"

#include <vector>

#include "pc/dos.h"
#include "pc/files.h"
#include "station/core/buffers.h"
#include "station/core/modes.h"

namespace station {

namespace {

// The record as a file (a folder of its name is none).
bool RecordExists(std::uint8_t attr) {
  pc::SearchRec rec;
  pc::FindFirst(LastSavedFileList, attr, rec);
  return pc::DosError == 0 && (rec.attr & pc::kDirectory) == 0;
}

}  // namespace

bool UpdateLastSaved() {
  if (ModeNumber < 25) return true;
  // A record that cannot be written (a read-only file or folder, a full disk) stays as it was;
  // the caller tells the operator.
  fileops::UncheckedIo unchecked;
  auto done = [](bool ok) {
    pc::IOResult();
    return ok;
  };
  if (!RecordExists(pc::kArchive)) {
    pc::TextFile record;
    record.Assign(LastSavedFileList);
    record.Rewrite();
    if (pc::IOResult() != 0) return done(false);
    record.WriteLn(LastSavedName);
    record.WriteLn(CurrentPictureName);
    record.Close();
    return done(pc::IOResult() == 0);
  }

  std::vector<std::string> lines;
  {
    pc::TextFile record;
    record.Assign(LastSavedFileList);
    record.Reset();
    while (!record.Eof()) lines.push_back(record.ReadLn());
    record.Close();
  }
  if (pc::IOResult() != 0) return done(false);
  if (lines.size() >= 2 && lines[1] == CurrentPictureName) return done(true);

  // The new record is complete under its temporary name before the old one goes.
  pc::TextFile temp;
  temp.Assign(LastSavedTempFile);
  temp.Rewrite();
  if (pc::IOResult() != 0) return done(false);
  temp.WriteLn(LastSavedName);
  temp.WriteLn(CurrentPictureName);
  for (std::size_t i = 1; i < lines.size() && i < kLastSavedLines - 1; ++i) temp.WriteLn(lines[i]);
  temp.Close();
  bool ok = pc::IOResult() == 0;
  if (ok) {
    pc::EraseFile(LastSavedFileList);
    ok = pc::IOResult() == 0;
  }
  if (!ok) {
    pc::EraseFile(LastSavedTempFile);
    return done(false);
  }
  pc::RenameFile(LastSavedTempFile, LastSavedFileList);
  return done(pc::IOResult() == 0);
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

bool SaveLastSavedOnExit() { return CurrentPictureName.empty() || UpdateLastSaved(); }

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
