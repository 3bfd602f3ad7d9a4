#include "common/fileops/fileops.h"

#include "pc/dos.h"

namespace fileops {

std::string TempNameFor(std::string_view name) {
  const std::size_t folder_end = name.find_last_of("\\:");
  const std::size_t stem_start = folder_end == std::string_view::npos ? 0 : folder_end + 1;
  const std::size_t dot = name.find('.', stem_start);
  std::string temp(name.substr(0, dot));
  return temp + ".$$$";
}

int ReplaceFile(std::string_view temp, std::string_view target) {
  pc::SearchRec rec;
  pc::FindFirst(target, pc::kAnyFile, rec);
  const bool exists = pc::DosError == 0;
  int error = Quietly([&] {
    if (exists) pc::EraseFile(target);
  });
  if (error == 0) error = Quietly([&] { pc::RenameFile(temp, target); });
  if (error != 0) Quietly([&] { pc::EraseFile(temp); });
  return error;
}

int WriteFileReplacing(std::string_view target, const void* data, unsigned size) {
  const std::string temp = TempNameFor(target);
  pc::File file;
  int error = Quietly([&] {
    file.Assign(temp);
    file.Rewrite(1);
  });
  if (error != 0) return error;
  error = Quietly([&] {
    file.BlockWrite(data, size);
    if (file.FileSize() != static_cast<long>(size)) pc::IoFailure(101, temp);
    file.Close();
  });
  if (error != 0) {
    Quietly([&] { pc::EraseFile(temp); });
    return error;
  }
  return ReplaceFile(temp, target);
}

bool IsFolder(std::string_view name) {
  pc::SearchRec rec;
  pc::FindFirst(name, pc::kDirectory, rec);
  return pc::DosError == 0 && (rec.attr & pc::kDirectory) != 0;
}

}  // namespace fileops
