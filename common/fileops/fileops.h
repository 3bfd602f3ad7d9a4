// File operations that may fail on an operator's answer or an outside file: run with the run
// time's I/O checking off, so that the caller reports the failure and goes on.
#pragma once

#include <string>
#include <string_view>

#include "pc/files.h"

namespace fileops {

// Runs op with I/O checking off and gives the DOS error code of its (last) failure, 0 when
// none; checking is restored afterwards.
// I/O checking off for the guard's scope, restored as it was when the scope ends.
class UncheckedIo {
 public:
  UncheckedIo() : checking_(pc::IoChecking()) { pc::SetIoChecking(false); }
  ~UncheckedIo() { pc::SetIoChecking(checking_); }
  UncheckedIo(const UncheckedIo&) = delete;
  UncheckedIo& operator=(const UncheckedIo&) = delete;

 private:
  bool checking_;
};

template <class Op>
int Quietly(Op&& op) {
  UncheckedIo unchecked;
  pc::IOResult();
  op();
  return pc::IOResult();
}

// The temporary name under which a file is written before it replaces name: the same folder
// and stem with the extension "$$$".
std::string TempNameFor(std::string_view name);

// Puts the complete file temp in the place of target: an existing target is erased, then temp
// takes its name. On a failure (a read-only target, a name DOS refuses) target stays as it was
// and temp is erased. Gives the DOS error code (0: done).
int ReplaceFile(std::string_view temp, std::string_view target);

// Writes size bytes of data as the whole file target: complete under TempNameFor (target) first,
// its size checked, then put in target's place with ReplaceFile, so that a read-only target, a
// missing folder or a full disk leaves the old file as it was (the temporary file is erased).
// Gives the DOS error code (0: done).
int WriteFileReplacing(std::string_view target, const void* data, unsigned size);

// A directory entry of that name exists (a folder, not a file).
bool IsFolder(std::string_view name);

}  // namespace fileops
