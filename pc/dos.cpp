// DOS services over the station folder: name mapping, directory search, rename, erase, make
// directory, free space, and the DOS clock.
#include "pc/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <vector>

#include "pc/clock.h"
#include "pc/files.h"
#include "pc/machine.h"
#include "pc/modules.h"

namespace pc {

int DosError = 0;

namespace {
namespace fs = std::filesystem;

fs::path g_station;
bool g_station_set = false;
long long g_free_override = -1;  // -1: ask the host
long long g_bytes_at_start = 0;  // the station folder's files when the machine started
// The station folder's files now, as last counted and grown by the program's writes since.
long long g_used = 0;
bool g_used_known = false;

// The bytes of every file in the station folder and its subfolders.
long long FolderBytes() {
  std::error_code ec;
  long long total = 0;
  for (auto it = fs::recursive_directory_iterator(g_station, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec)) total += static_cast<long long>(it->file_size(ec));
  }
  return total;
}
std::string g_drives = "C";
std::int64_t g_start_seconds = 0;
Time g_clock_offset = 0;  // what SetDate/SetTime added to the DOS clock, in time units

constexpr const char* kDefaultStart = "1997-01-05 09:05:00";

// Code page 865 (the machine's code page) above 127, as Unicode.
constexpr char16_t kCp865[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00A4, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The upper-case form of a name character: the ASCII letters, and the national letters whose
// capitals the code page has.
char Up(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 'a' + 'A');
  switch (b) {
    case 0x81: return '\x9A';  // u umlaut
    case 0x82: return '\x90';  // e acute
    case 0x84: return '\x8E';  // a umlaut
    case 0x86: return '\x8F';  // a ring
    case 0x87: return '\x80';  // c cedilla
    case 0x91: return '\x92';  // ae
    case 0x94: return '\x99';  // o umlaut
    case 0x9B: return '\x9D';  // o slash
    case 0xA4: return '\xA5';  // n tilde
    default: return c;
  }
}

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Up(c);
  return r;
}

// A name in code page bytes as a host name in UTF-8.
std::string HostFromDos(std::string_view dos) {
  std::string out;
  for (const char c : dos) {
    const auto b = static_cast<unsigned char>(c);
    const unsigned cp = b < 0x80 ? b : kCp865[b - 0x80];
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// A host name in code page bytes; nothing when it holds a character the code page lacks. A name
// that is not UTF-8 is taken byte for byte.
std::optional<std::string> DosFromHost(std::string_view host) {
  std::string out;
  for (std::size_t i = 0; i < host.size();) {
    const auto b = static_cast<unsigned char>(host[i]);
    if (b < 0x80) {
      out += host[i++];
      continue;
    }
    const int more = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0 || i + static_cast<std::size_t>(more) >= host.size()) return std::string(host);
    unsigned cp = b & (0x7Fu >> (more + 1));
    for (int k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(host[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return std::string(host);
      cp = (cp << 6) | (next & 0x3F);
    }
    i += static_cast<std::size_t>(more) + 1;
    const char16_t* at = std::find(std::begin(kCp865), std::end(kCp865), static_cast<char16_t>(cp));
    if (cp > 0xFFFF || at == std::end(kCp865)) return std::nullopt;
    out += static_cast<char>(0x80 + (at - std::begin(kCp865)));
  }
  return out;
}

// Characters DOS takes in a name: none below a blank, none of "*+,./:;<=>?[\]| (the dot only
// between base and extension, the wildcards only in a search mask).
bool NameCharacter(char c) {
  return static_cast<unsigned char>(c) >= 0x20 && std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

bool IsDriveOfTheMachine(char letter) { return letter == 'C' || g_drives.find(letter) != std::string::npos; }

// One name component cut to 8.3: the base to 8, the extension (up to a further dot) to 3.
std::string CutTo83(std::string_view comp) {
  auto dot = comp.find('.');
  if (dot == std::string_view::npos) return std::string(comp.substr(0, 8));
  std::string base(comp.substr(0, std::min<std::size_t>(dot, 8)));
  std::string_view rest = comp.substr(dot + 1);
  rest = rest.substr(0, rest.find('.'));
  std::string ext(rest.substr(0, 3));
  return ext.empty() ? base : base + "." + ext;
}

// One upper-case name component as DOS takes it, cut to 8.3 into out: 0, or 3 (path not found)
// when DOS refuses it: an empty base, a second dot, a character DOS does not take, a wildcard
// outside a search mask.
int CheckComponent(std::string_view comp, bool wildcards, std::string& out) {
  const auto dot = comp.find('.');
  if (dot == 0 || (dot != std::string_view::npos && comp.find('.', dot + 1) != std::string_view::npos)) return 3;
  for (const char c : comp) {
    if (c == '.' || (wildcards && (c == '*' || c == '?'))) continue;
    if (!NameCharacter(c)) return 3;
  }
  out = CutTo83(comp);
  return 0;
}

// The 8.3 form of a host entry's name, or empty when DOS has none for it (hidden host entries,
// characters the code page or DOS names lack).
std::string HostName83(const std::string& host_name) {
  if (host_name.empty() || host_name[0] == '.') return {};
  const std::optional<std::string> dos = DosFromHost(host_name);
  if (!dos) return {};
  const std::string upper = Upper(*dos);
  for (const char c : upper) {
    if (c != '.' && !NameCharacter(c)) return {};
  }
  return CutTo83(upper);
}

// Checks a DOS name and brings it to the machine's form (upper case, "\" between components,
// each in 8.3, no drive, "." and ".." resolved) into out: 0, or the DOS error of the name: 3
// (path not found) for a name DOS refuses or a drive the machine lacks, 2 for a name above the
// station folder. wildcards: the last component is a search mask.
int ParseName(std::string_view dos_name, bool wildcards, std::string& out) {
  std::string s = Upper(dos_name);
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  if (s.size() >= 2 && s[1] == ':') {
    if (s[0] < 'A' || s[0] > 'Z' || !IsDriveOfTheMachine(s[0])) return 3;
    s.erase(0, 2);
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= s.size()) {
    auto end = s.find('\\', start);
    if (end == std::string::npos) end = s.size();
    const std::string_view comp = std::string_view(s).substr(start, end - start);
    const bool last = end == s.size();
    start = end + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (parts.empty()) return 2;
      parts.pop_back();
      continue;
    }
    std::string c83;
    if (const int error = CheckComponent(comp, wildcards && last, c83); error != 0) return error;
    parts.push_back(c83);
  }
  out.clear();
  for (const std::string& p : parts) {
    if (!out.empty()) out += '\\';
    out += p;
  }
  return 0;
}

std::vector<std::string> SplitComponents(const std::string& normalised) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= normalised.size() && !normalised.empty()) {
    auto end = normalised.find('\\', start);
    if (end == std::string::npos) end = normalised.size();
    parts.push_back(normalised.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The names in a host folder, in the order the host lists them ("." and ".." left out); false
// when it cannot be listed. Plain readdir: every file name the programs open is looked up here.
template <typename Visit>
bool ForEachHostName(const fs::path& dir, Visit visit) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  while (const dirent* e = readdir(d)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    if (!visit(name)) break;
  }
  closedir(d);
  return true;
}

// The host entry of dir that the DOS component names: the same name ignoring case, else the
// first whose 8.3 form is that component.
std::optional<fs::path> MatchEntry(const fs::path& dir, const std::string& component) {
  std::optional<std::string> same, by83;
  ForEachHostName(dir, [&](std::string_view name) {
    const std::optional<std::string> dos = DosFromHost(name);
    if (dos && Upper(*dos) == component) {
      same = std::string(name);
      return false;
    }
    if (!by83 && HostName83(std::string(name)) == component) by83 = std::string(name);
    return true;
  });
  if (same) return dir / *same;
  if (by83) return dir / *by83;
  return std::nullopt;
}

// The DOS attributes of a host entry (its status followed through links, as a listing shows it).
// A file the host will not let the program write is read-only: no write permission for its
// owner, none for the program's user, or a read-only mount.
std::uint8_t AttributesOf(const fs::path& host, const struct stat* st) {
  if (st == nullptr) return kArchive;
  if (S_ISDIR(st->st_mode)) return kDirectory;
  std::uint8_t attr = kArchive;
  if ((st->st_mode & S_IWUSR) == 0 || ::faccessat(AT_FDCWD, host.c_str(), W_OK, AT_EACCESS) != 0) attr |= kReadOnly;
  return attr;
}

// The 11-character blank-padded FCB form of an 8.3 name or mask ('*' fills its field with '?').
std::string Fcb(std::string_view name, bool mask) {
  std::string out(11, ' ');
  auto fill = [&](std::string_view part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      if (mask && part[i] == '*') {
        for (std::size_t k = i; k < width; ++k) out[at + k] = '?';
        return;
      }
      out[at + i] = part[i];
    }
  };
  auto dot = name.find('.');
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
  return out;
}

bool MaskMatches(const std::string& mask_fcb, const std::string& name) {
  std::string n = Fcb(name, false);
  for (std::size_t i = 0; i < 11; ++i) {
    if (mask_fcb[i] != '?' && mask_fcb[i] != n[i]) return false;
  }
  return true;
}

struct Found {
  std::string name;
  std::uint8_t attr;
  std::uint32_t time;
  std::int32_t size;
};

std::uint32_t PackHostTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  if (tm.tm_year + 1900 < 1980) return PackTime(DateTime{});
  DateTime dt;
  dt.year = static_cast<std::uint16_t>(std::min(tm.tm_year + 1900, 2107));
  dt.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
  dt.day = static_cast<std::uint16_t>(tm.tm_mday);
  dt.hour = static_cast<std::uint16_t>(tm.tm_hour);
  dt.min = static_cast<std::uint16_t>(tm.tm_min);
  dt.sec = static_cast<std::uint16_t>(tm.tm_sec);
  return PackTime(dt);
}

// Continues a search: the first matching entry whose name sorts after rec.name (all of them
// when first is set). Entries are taken in name order, so a search is repeatable and survives
// files erased or added between calls.
void Search(SearchRec& rec, bool first) {
  Spend(cost::kCall);
  auto dir = HostPath(rec.mask_dir);
  std::error_code ec;
  if (!dir || !fs::is_directory(*dir, ec)) {
    DosError = 3;
    return;
  }
  const std::string mask_fcb = Fcb(rec.mask_name, true);
  std::optional<Found> best;
  ForEachHostName(*dir, [&](std::string_view host_name) {
    std::string name = HostName83(std::string(host_name));
    if (name.empty() || !MaskMatches(mask_fcb, name)) return true;
    if (!first && name <= rec.name) return true;
    if (best && name >= best->name) return true;
    struct stat st {};
    const bool known = ::stat((*dir / host_name).c_str(), &st) == 0;
    std::uint8_t attr = AttributesOf(*dir / host_name, known ? &st : nullptr);
    if ((attr & (kHidden | kSysFile | kDirectory) & ~rec.mask_attr) != 0) return true;
    std::int32_t size = 0;
    std::uint32_t time = 0;
    if (known) {
      size = (attr & kDirectory) ? 0 : static_cast<std::int32_t>(std::min<long long>(st.st_size, INT32_MAX));
      time = PackHostTime(st.st_mtime);
    }
    best = Found{name, attr, time, size};
    return true;
  });
  if (!best) {
    DosError = first ? 2 : 18;
    return;
  }
  DosError = 0;
  rec.name = best->name;
  rec.attr = best->attr;
  rec.time = best->time;
  rec.size = best->size;
  ++rec.next;
}

// The DOS error of a missing name: 3 when its folder is missing too, else 2.
int MissingCode(const fs::path& host) {
  std::error_code ec;
  return fs::is_directory(host.parent_path(), ec) ? 2 : 3;
}

std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}

// The DOS clock now, in time units since 1970-01-01 00:00 local.
Time DosClockUnits() { return g_start_seconds * kUnitsPerSecond + Now() + g_clock_offset; }

void SetDosClockUnits(Time units) { g_clock_offset = units - g_start_seconds * kUnitsPerSecond - Now(); }

}  // namespace

bool ParseStartTime(const std::string& text, std::int64_t& seconds) {
  int y, mo, d, h, mi, s;
  char tail;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
  if (y < 1900 || y > 2999 || mo < 1 || mo > 12 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
    return false;
  if (d < 1 || d > static_cast<int>(DaysInMonth(static_cast<unsigned>(y), static_cast<unsigned>(mo)))) return false;
  DateTime dt;
  dt.year = static_cast<std::uint16_t>(y);
  dt.month = static_cast<std::uint16_t>(mo);
  dt.day = static_cast<std::uint16_t>(d);
  dt.hour = static_cast<std::uint16_t>(h);
  dt.min = static_cast<std::uint16_t>(mi);
  dt.sec = static_cast<std::uint16_t>(s);
  seconds = CivilSeconds(dt);
  return true;
}

// ---- names ----

std::optional<std::string> NormaliseDosName(std::string_view dos_name) {
  std::string out;
  if (ParseName(dos_name, false, out) != 0) return std::nullopt;
  return out;
}

const fs::path& StationFolder() {
  if (!g_station_set) {
    std::error_code ec;
    g_station = fs::current_path(ec);
    g_station_set = true;
  }
  return g_station;
}

int ResolveDosName(std::string_view dos_name, fs::path& host) {
  std::string norm;
  if (const int error = ParseName(dos_name, false, norm); error != 0) return error;
  fs::path p = StationFolder();
  bool exists = true;
  for (const std::string& comp : SplitComponents(norm)) {
    std::optional<fs::path> match = exists ? MatchEntry(p, comp) : std::nullopt;
    if (match) {
      p = *match;
    } else {
      exists = false;
      p /= HostFromDos(comp);
    }
  }
  host = p;
  return 0;
}

std::optional<fs::path> HostPath(std::string_view dos_name) {
  fs::path host;
  if (ResolveDosName(dos_name, host) != 0) return std::nullopt;
  return host;
}

bool HostReadOnly(const fs::path& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && (AttributesOf(host, &st) & kReadOnly) != 0;
}

void GetFAttr(std::string_view dos_name, std::uint16_t& attr) {
  Spend(cost::kCall);
  attr = 0;
  fs::path host;
  DosError = ResolveDosName(dos_name, host);
  if (DosError != 0) return;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) {
    DosError = MissingCode(host);
    return;
  }
  attr = AttributesOf(host, &st);
}

// ---- directory search ----

void FindFirst(std::string_view mask, std::uint8_t attr, SearchRec& rec) {
  rec = SearchRec{};
  rec.mask_attr = attr;
  std::string m(mask);
  for (char& c : m) {
    if (c == '/') c = '\\';
  }
  // The folder part (with its drive: "C:\\PIC\\", "E:") and the mask of names in it.
  auto slash = m.rfind('\\');
  std::string dir = slash == std::string::npos ? std::string{} : m.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? m : m.substr(slash + 1);
  if (dir.empty() && name.size() >= 2 && name[1] == ':') {
    dir = name.substr(0, 2);
    name.erase(0, 2);
  }
  int error = ParseName(dir, false, rec.mask_dir);
  name = Upper(name);
  if (error == 0 && name != "." && name != ".." && !name.empty()) error = CheckComponent(name, true, rec.mask_name);
  if (error == 0 && rec.mask_name.empty()) error = 2;
  if (error != 0) {
    Spend(cost::kCall);
    DosError = error;
    return;
  }
  Search(rec, true);
}

void FindNext(SearchRec& rec) {
  if (rec.next == 0) {
    Spend(cost::kCall);
    DosError = 18;
    return;
  }
  Search(rec, false);
}

// ---- drives ----

long long WriteRoom() {
  if (g_free_override < 0) return LLONG_MAX;
  if (!g_used_known) {
    g_used = FolderBytes();
    g_used_known = true;
  }
  // Files erased or cut give their room back, those of the start as well.
  return std::max(0LL, g_free_override - (g_used - g_bytes_at_start));
}

void NoteGrowth(long long bytes) { g_used += bytes; }

void FolderChanged() { g_used_known = false; }

std::int32_t DiskFree(std::uint8_t drive) {
  Spend(cost::kCall);
  bool valid = drive == 0;
  if (!valid && drive >= 1 && drive <= 26) valid = IsDriveOfTheMachine(static_cast<char>('A' + drive - 1));
  if (!valid) return -1;
  long long free = 0;
  if (g_free_override >= 0) {
    // A drive of that much free space at the start: what has been written since fills it.
    FolderChanged();
    free = WriteRoom();
  } else {
    struct statvfs vfs {};
    if (::statvfs(StationFolder().c_str(), &vfs) != 0) return -1;
    free = static_cast<long long>(
        std::min<unsigned long long>(static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize, INT32_MAX));
  }
  return static_cast<std::int32_t>(std::min<long long>(free, INT32_MAX));
}

// ---- rename, erase, make directory ----

// Refused names fail with 3, names above the station folder as missing files; a read-only file
// can be neither renamed nor erased (5); a folder is renamed but not erased.
void RenameFile(std::string_view old_name, std::string_view new_name) {
  Spend(cost::kCall);
  NoteFileChange();
  fs::path from, to;
  std::error_code ec;
  if (const int error = ResolveDosName(old_name, from); error != 0) {
    IoFailure(error, old_name);
    return;
  }
  if (!fs::exists(from, ec)) {
    IoFailure(MissingCode(from), old_name);
    return;
  }
  if (ResolveDosName(new_name, to) != 0 || !fs::is_directory(to.parent_path(), ec)) {
    IoFailure(3, new_name);
    return;
  }
  if (HostReadOnly(from) || from == StationFolder()) {
    IoFailure(5, old_name);
    return;
  }
  if (fs::exists(to, ec)) {
    // Renaming to itself (perhaps in another case) is allowed; onto another file it is not.
    if (!fs::equivalent(from, to, ec)) {
      IoFailure(5, new_name);
      return;
    }
  }
  fs::rename(from, to, ec);
  if (ec) IoFailure(5, old_name);
}

void EraseFile(std::string_view name) {
  Spend(cost::kCall);
  NoteFileChange();
  fs::path p;
  std::error_code ec;
  if (const int error = ResolveDosName(name, p); error != 0) {
    IoFailure(error, name);
    return;
  }
  if (!fs::exists(p, ec)) {
    IoFailure(MissingCode(p), name);
    return;
  }
  if (fs::is_directory(p, ec) || HostReadOnly(p)) {
    IoFailure(5, name);
    return;
  }
  if (!fs::remove(p, ec) || ec) IoFailure(5, name);
  FolderChanged();
}

void MkDir(std::string_view name) {
  Spend(cost::kCall);
  NoteFileChange();
  fs::path p;
  if (ResolveDosName(name, p) != 0) {
    IoFailure(3, name);
    return;
  }
  std::error_code ec;
  if (p == StationFolder()) {  // the root exists already
    IoFailure(5, name);
    return;
  }
  if (!fs::is_directory(p.parent_path(), ec)) {
    IoFailure(3, name);
    return;
  }
  if (fs::exists(p, ec)) {
    IoFailure(5, name);
    return;
  }
  if (!fs::create_directory(p, ec) || ec) IoFailure(5, name);
}

// ---- date and time ----

std::int64_t CivilSeconds(const DateTime& dt) {
  return DaysFromCivil(dt.year, dt.month, dt.day) * 86400 + dt.hour * 3600 + dt.min * 60 + dt.sec;
}

void CivilFromSeconds(std::int64_t seconds, DateTime& dt, std::uint16_t& day_of_week) {
  std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  std::int64_t secs = seconds - days * 86400;
  day_of_week = static_cast<std::uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  dt.year = static_cast<std::uint16_t>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
  dt.month = static_cast<std::uint16_t>(m);
  dt.day = static_cast<std::uint16_t>(d);
  dt.hour = static_cast<std::uint16_t>(secs / 3600);
  dt.min = static_cast<std::uint16_t>(secs / 60 % 60);
  dt.sec = static_cast<std::uint16_t>(secs % 60);
}

std::int64_t HostCivilSeconds() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return DaysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday)) *
             86400 +
         tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

std::int64_t ClockStartSeconds() { return g_start_seconds; }

void UnpackTime(std::uint32_t packed, DateTime& dt) {
  const std::uint16_t time = static_cast<std::uint16_t>(packed & 0xFFFF);
  const std::uint16_t date = static_cast<std::uint16_t>(packed >> 16);
  dt.year = static_cast<std::uint16_t>(1980 + (date >> 9));
  dt.month = static_cast<std::uint16_t>((date >> 5) & 15);
  dt.day = static_cast<std::uint16_t>(date & 31);
  dt.hour = static_cast<std::uint16_t>(time >> 11);
  dt.min = static_cast<std::uint16_t>((time >> 5) & 63);
  dt.sec = static_cast<std::uint16_t>((time & 31) * 2);
}

std::uint32_t PackTime(const DateTime& dt) {
  const std::uint16_t date =
      static_cast<std::uint16_t>(((dt.year - 1980) << 9) | ((dt.month & 15) << 5) | (dt.day & 31));
  const std::uint16_t time =
      static_cast<std::uint16_t>(((dt.hour & 31) << 11) | ((dt.min & 63) << 5) | ((dt.sec / 2) & 31));
  return static_cast<std::uint32_t>(date) << 16 | time;
}

void GetDate(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day, std::uint16_t& day_of_week) {
  Spend(cost::kCall);
  DateTime dt;
  CivilFromSeconds(DosClockUnits() / kUnitsPerSecond, dt, day_of_week);
  year = dt.year;
  month = dt.month;
  day = dt.day;
}

void SetDate(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
  Spend(cost::kCall);
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return;  // DOS refuses the date and keeps its own
  }
  const Time now = DosClockUnits();
  const Time day_units = 86400 * kUnitsPerSecond;
  const Time time_of_day = ((now % day_units) + day_units) % day_units;
  SetDosClockUnits(DaysFromCivil(year, month, day) * day_units + time_of_day);
}

void GetTime(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second, std::uint16_t& hundredths) {
  Spend(cost::kCall);
  const Time now = DosClockUnits();
  DateTime dt;
  std::uint16_t dow;
  CivilFromSeconds(now / kUnitsPerSecond, dt, dow);
  hour = dt.hour;
  minute = dt.min;
  second = dt.sec;
  hundredths = static_cast<std::uint16_t>((now % kUnitsPerSecond) * 100 / kUnitsPerSecond);
}

void SetTime(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint16_t hundredths) {
  Spend(cost::kCall);
  if (hour > 23 || minute > 59 || second > 59 || hundredths > 99) return;
  const Time day_units = 86400 * kUnitsPerSecond;
  const Time now = DosClockUnits();
  const Time midnight = now - (((now % day_units) + day_units) % day_units);
  SetDosClockUnits(midnight + (hour * 3600 + minute * 60 + second) * kUnitsPerSecond +
                   hundredths * kUnitsPerSecond / 100);
}

// ---- machine set-up ----

// Options: --dir (the station folder, default the current directory), --free-space=N (what the
// station drive reports free at the start; the files the program adds to the folder use it up),
// --drives (letters of further valid drives, default "C"),
// --start-time "YYYY-MM-DD HH:MM:SS" (the clocks' start in simulated time).
void InitDos(const Options& options) {
  std::error_code ec;
  g_station = options.Has("dir") ? fs::path(options.Get("dir")) : fs::current_path(ec);
  g_station = fs::absolute(g_station, ec);
  g_station_set = true;
  if (!fs::is_directory(g_station, ec)) {
    StopMachine("the station folder " + g_station.string() + " does not exist", kExitLaunchError);
  }
  g_free_override = options.Has("free-space") ? std::max<long long>(0, options.GetInt("free-space", 0)) : -1;
  g_bytes_at_start = g_free_override >= 0 ? FolderBytes() : 0;
  g_used_known = false;
  // A write past the host's file size limit fails as a full disk instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  g_drives = Upper(options.Get("drives", "C"));
  DosError = 0;
  g_clock_offset = 0;
  SetIoChecking(true);
  IOResult();
  if (CurrentClockKind() == ClockKind::kReal) {
    g_start_seconds = HostCivilSeconds() - Now() / kUnitsPerSecond;
  } else if (!ParseStartTime(options.Get("start-time", kDefaultStart), g_start_seconds)) {
    StopMachine("--start-time wants YYYY-MM-DD HH:MM:SS", kExitLaunchError);
  }
}

void ShutdownDos() { CloseAllFiles(); }

}  // namespace pc
