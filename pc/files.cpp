// Files of the run time over host files in the station folder, with the run time's I/O checking.
#include "pc/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <set>

#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace pc {
namespace {
namespace fs = std::filesystem;

bool g_io_checking = true;
int g_io_result = 0;
std::uint64_t g_file_changes = 0;

// Files open now, closed by CloseAllFiles when the program ends. Never destroyed, so that a
// global file of a program may still close itself at process exit.
std::set<File*>& OpenFiles() {
  static auto* files = new std::set<File*>;
  return *files;
}
std::set<TextFile*>& OpenTextFiles() {
  static auto* files = new std::set<TextFile*>;
  return *files;
}

// A disk moves a byte in about 50 ns here: little next to the call itself.
constexpr Time kPerByte = 1;

void SpendBytes(std::size_t bytes) { Spend(cost::kCall + static_cast<Time>(bytes) * kPerByte); }

// How a file is opened: for reading; for reading and writing, or for reading alone when the host
// will not let the program write it; created or emptied for writing; for writing at its end.
enum class OpenMode { kRead, kUpdate, kCreate, kAppend };

bool HostRefusesWrite(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY; }

// Opens the host file of a DOS name. Reports the DOS error on failure and gives nullptr.
std::FILE* OpenHost(const std::string& dos_name, OpenMode how, bool binary, bool* read_only = nullptr) {
  if (dos_name.empty()) {
    IoFailure(102, dos_name);
    return nullptr;
  }
  fs::path host;
  if (const int error = ResolveDosName(dos_name, host); error != 0) {
    IoFailure(error, dos_name);
    return nullptr;
  }
  std::error_code ec;
  if (!fs::is_directory(host.parent_path(), ec)) {
    IoFailure(3, dos_name);
    return nullptr;
  }
  if (fs::is_directory(host, ec)) {
    IoFailure(5, dos_name);
    return nullptr;
  }
  const bool exists = fs::exists(host, ec);
  if (!exists && (how == OpenMode::kRead || how == OpenMode::kUpdate || how == OpenMode::kAppend)) {
    IoFailure(2, dos_name);
    return nullptr;
  }
  // A read-only file (the host will not let the program write it) opens for reading alone;
  // writing to it then fails as access denied, and it cannot be replaced or appended to.
  const bool locked = exists && HostReadOnly(host);
  std::FILE* f = nullptr;
  errno = 0;
  switch (how) {
    case OpenMode::kRead: f = std::fopen(host.c_str(), "rb"); break;
    case OpenMode::kUpdate:
      if (!locked) f = std::fopen(host.c_str(), "r+b");
      // The host may refuse writing where the attribute does not show it (a program's own
      // running file, a file another user owns): it reads.
      if (locked || (f == nullptr && HostRefusesWrite(errno))) {
        f = std::fopen(host.c_str(), "rb");
        if (f != nullptr && read_only != nullptr) *read_only = true;
      }
      break;
    case OpenMode::kCreate:
    case OpenMode::kAppend:
      if (locked) {
        errno = EACCES;
        break;
      }
      f = std::fopen(host.c_str(), how == OpenMode::kCreate ? (binary ? "w+b" : "wb") : "ab");
      break;
  }
  FolderChanged();
  if (f == nullptr) {
    IoFailure(errno == ENOENT ? 2 : 5, dos_name);
    return nullptr;
  }
  return f;
}

// Writes bytes at offset at of the host file straight through (no stream buffer, so that a
// failure belongs to the call that wrote). Gives how many were written: all of them, or fewer
// when the disk is full, as DOS writes what fits: the room --free-space leaves, or the host
// refusing with no space, no quota or its file size limit. failed: another host failure.
std::size_t HostWrite(std::FILE* f, const void* data, std::size_t count, long at, bool& failed) {
  failed = false;
  const int fd = fileno(f);
  struct stat st {};
  const long long size = ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
  // The bytes beyond the file's end are what the write takes of the drive.
  const long long room = WriteRoom();
  const long long growth = std::max(0LL, at + static_cast<long long>(count) - size);
  std::size_t allowed = count;
  if (growth > room) allowed = static_cast<std::size_t>(std::max(0LL, size + room - at));
  std::size_t written = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (written < allowed) {
    const ssize_t n = ::pwrite(fd, bytes + written, allowed - written, at + static_cast<off_t>(written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0 && errno != ENOSPC && errno != EDQUOT && errno != EFBIG;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  NoteGrowth(std::max(0LL, at + static_cast<long long>(written) - size));
  return written;
}

// The host file's length (the machine's writes go straight to the host file).
long HostSize(std::FILE* f) {
  struct stat st {};
  if (::fstat(fileno(f), &st) != 0) return 0;
  return static_cast<long>(st.st_size);
}

}  // namespace

void SetIoChecking(bool on) { g_io_checking = on; }
bool IoChecking() { return g_io_checking; }

int IOResult() {
  int r = g_io_result;
  g_io_result = 0;
  return r;
}

std::uint64_t FileChanges() { return g_file_changes; }
void NoteFileChange() { ++g_file_changes; }

void IoFailure(int code, std::string_view dos_name) {
  if (g_io_checking) RunError(code, dos_name);
  g_io_result = code;
}

void CloseAllFiles() {
  for (File* f : OpenFiles()) {
    std::fclose(f->handle_);
    f->handle_ = nullptr;
  }
  OpenFiles().clear();
  for (TextFile* f : OpenTextFiles()) {
    std::fclose(f->handle_);
    f->handle_ = nullptr;
  }
  OpenTextFiles().clear();
}

// ---- File ----

File::~File() {
  if (handle_ == nullptr) return;
  OpenFiles().erase(this);
  std::fclose(handle_);
}

void File::Assign(std::string_view dos_name) {
  Spend(cost::kCall);
  name_ = std::string(dos_name);
}

void File::Reset(unsigned record_size) {
  SpendBytes(0);
  if (IsOpen()) Close();
  bool read_only = false;
  handle_ = OpenHost(name_, OpenMode::kUpdate, true, &read_only);
  if (handle_ != nullptr) OpenFiles().insert(this);
  record_size_ = record_size == 0 ? 1 : record_size;
  read_only_ = read_only;
}

void File::Rewrite(unsigned record_size) {
  SpendBytes(0);
  NoteFileChange();
  if (IsOpen()) Close();
  handle_ = OpenHost(name_, OpenMode::kCreate, true);
  if (handle_ != nullptr) OpenFiles().insert(this);
  record_size_ = record_size == 0 ? 1 : record_size;
  read_only_ = false;
}

void File::Close() {
  Spend(cost::kCall);
  if (!Usable()) return;
  OpenFiles().erase(this);
  std::fclose(handle_);
  handle_ = nullptr;
}

bool File::Usable() {
  if (handle_ == nullptr) {
    IoFailure(103, name_);
    return false;
  }
  return true;
}

void File::Read(void* record) { BlockRead(record, 1, nullptr); }

void File::Write(const void* record) { BlockWrite(record, 1, nullptr); }

void File::BlockRead(void* buffer, unsigned count, unsigned* result) {
  SpendBytes(static_cast<std::size_t>(count) * record_size_);
  if (result != nullptr) *result = 0;
  if (!Usable()) return;
  const std::size_t want = static_cast<std::size_t>(count) * record_size_;
  const std::size_t got = want == 0 ? 0 : std::fread(buffer, 1, want, handle_);
  if (got < want) std::clearerr(handle_);  // the end is not sticky: the file may grow
  if (result != nullptr) {
    *result = static_cast<unsigned>(got / record_size_);
  } else if (got < want) {
    IoFailure(100, name_);
  }
}

void File::BlockWrite(const void* buffer, unsigned count, unsigned* result) {
  SpendBytes(static_cast<std::size_t>(count) * record_size_);
  NoteFileChange();
  if (result != nullptr) *result = 0;
  if (!Usable()) return;
  if (read_only_) {
    IoFailure(5, name_);
    return;
  }
  const std::size_t want = static_cast<std::size_t>(count) * record_size_;
  const long at = std::ftell(handle_);
  bool failed = false;
  const std::size_t put = want == 0 ? 0 : HostWrite(handle_, buffer, want, at, failed);
  std::fseek(handle_, at + static_cast<long>(put), SEEK_SET);  // also drops what was read ahead
  if (result != nullptr) *result = static_cast<unsigned>(put / record_size_);
  if (failed || (result == nullptr && put < want)) IoFailure(101, name_);
}

bool File::Eof() {
  Spend(cost::kCall);
  if (!Usable()) return true;
  return std::ftell(handle_) >= HostSize(handle_);
}

long File::FileSize() {
  Spend(cost::kCall);
  if (!Usable()) return 0;
  return HostSize(handle_) / static_cast<long>(record_size_);
}

long File::FilePos() {
  Spend(cost::kCall);
  if (!Usable()) return 0;
  return std::ftell(handle_) / static_cast<long>(record_size_);
}

void File::Seek(long record) {
  Spend(cost::kCall);
  if (!Usable()) return;
  if (record < 0 || std::fseek(handle_, record * static_cast<long>(record_size_), SEEK_SET) != 0) {
    IoFailure(100, name_);
  }
}

void File::Truncate() {
  Spend(cost::kCall);
  NoteFileChange();
  if (!Usable()) return;
  if (read_only_) {
    IoFailure(5, name_);
    return;
  }
  const long pos = std::ftell(handle_);
  if (::ftruncate(fileno(handle_), pos) != 0) IoFailure(101, name_);
  FolderChanged();
  std::fseek(handle_, pos, SEEK_SET);  // drops whatever the stream had read ahead
}

std::uint32_t File::GetFTime() {
  Spend(cost::kCall);
  if (!Usable()) return 0;
  struct stat st {};
  if (::fstat(fileno(handle_), &st) != 0) return 0;
  std::tm tm{};
  std::time_t t = st.st_mtime;
  localtime_r(&t, &tm);
  DateTime dt;
  if (tm.tm_year + 1900 >= 1980) {
    dt.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
    dt.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
    dt.day = static_cast<std::uint16_t>(tm.tm_mday);
    dt.hour = static_cast<std::uint16_t>(tm.tm_hour);
    dt.min = static_cast<std::uint16_t>(tm.tm_min);
    dt.sec = static_cast<std::uint16_t>(tm.tm_sec);
  }
  return PackTime(dt);
}

// ---- TextFile ----

TextFile::~TextFile() {
  if (handle_ == nullptr) return;
  OpenTextFiles().erase(this);
  std::fclose(handle_);
}

void TextFile::Assign(std::string_view dos_name) {
  Spend(cost::kCall);
  name_ = std::string(dos_name);
}

void TextFile::Reset() {
  Spend(cost::kCall);
  if (IsOpen()) Close();
  handle_ = OpenHost(name_, OpenMode::kRead, false);
  if (handle_ != nullptr) OpenTextFiles().insert(this);
  writing_ = false;
}

void TextFile::Rewrite() {
  Spend(cost::kCall);
  NoteFileChange();
  if (IsOpen()) Close();
  handle_ = OpenHost(name_, OpenMode::kCreate, false);
  if (handle_ != nullptr) OpenTextFiles().insert(this);
  writing_ = true;
}

void TextFile::Append() {
  Spend(cost::kCall);
  NoteFileChange();
  if (IsOpen()) Close();
  handle_ = OpenHost(name_, OpenMode::kAppend, false);
  if (handle_ != nullptr) OpenTextFiles().insert(this);
  writing_ = true;
}

void TextFile::Close() {
  Spend(cost::kCall);
  if (!Usable()) return;
  bool failed = std::ferror(handle_) != 0;
  OpenTextFiles().erase(this);
  if (std::fclose(handle_) != 0) failed = true;
  handle_ = nullptr;
  if (failed && writing_) IoFailure(101, name_);
}

bool TextFile::Usable() {
  if (handle_ == nullptr) {
    IoFailure(103, name_);
    return false;
  }
  return true;
}

std::string TextFile::ReadLn(unsigned max_length) {
  std::string line;
  if (!Usable()) {
    Spend(cost::kCall);
    return line;
  }
  if (writing_) {
    Spend(cost::kCall);
    IoFailure(104, name_);
    return line;
  }
  std::size_t bytes = 0;
  for (;;) {
    int c = std::fgetc(handle_);
    if (c == EOF) break;
    ++bytes;
    if (c == '\n') break;
    if (c == '\r') {
      int next = std::fgetc(handle_);
      if (next == '\n') {
        ++bytes;
      } else if (next != EOF) {
        std::ungetc(next, handle_);
      }
      break;
    }
    if (line.size() < max_length) line += static_cast<char>(c);
  }
  SpendBytes(bytes);
  return line;
}

void TextFile::Write(std::string_view text) {
  SpendBytes(text.size());
  NoteFileChange();
  if (!Usable()) return;
  if (!writing_) {
    IoFailure(105, name_);
    return;
  }
  if (text.empty()) return;
  struct stat st {};
  const long end = ::fstat(fileno(handle_), &st) == 0 ? static_cast<long>(st.st_size) : 0;
  bool failed = false;
  if (HostWrite(handle_, text.data(), text.size(), end, failed) < text.size() || failed) IoFailure(101, name_);
}

void TextFile::WriteLn(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  Write(line);
}

bool TextFile::Eof() {
  Spend(cost::kCall);
  if (!Usable()) return true;
  if (writing_) return true;
  int c = std::fgetc(handle_);
  if (c == EOF) return true;
  std::ungetc(c, handle_);
  return false;
}

}  // namespace pc
