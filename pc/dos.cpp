// DOS services over the station folder: name mapping, directory search, rename, erase, make
// directory, free space, and the DOS clock.
#include "pc/dos.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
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

char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Up(c);
  return r;
}

// One name component in 8.3: the base cut to 8, the extension (up to a further dot) cut to 3.
std::string Component83(std::string_view comp) {
  auto dot = comp.find('.');
  if (dot == std::string_view::npos) return std::string(comp.substr(0, 8));
  std::string base(comp.substr(0, std::min<std::size_t>(dot, 8)));
  std::string_view rest = comp.substr(dot + 1);
  rest = rest.substr(0, rest.find('.'));
  std::string ext(rest.substr(0, 3));
  return ext.empty() ? base : base + "." + ext;
}

// The 8.3 form of a host entry's name, or empty when it has none (hidden host entries).
std::string HostName83(const std::string& host_name) {
  if (host_name.empty() || host_name[0] == '.') return {};
  std::string n = Component83(Upper(host_name));
  return n.empty() || n[0] == '.' ? std::string{} : n;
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

bool UpperEquals(std::string_view host_name, std::string_view component) {
  if (host_name.size() != component.size()) return false;
  for (std::size_t i = 0; i < host_name.size(); ++i) {
    if (Up(host_name[i]) != component[i]) return false;
  }
  return true;
}

// The host entry of dir that the DOS component names: the same name ignoring case, else the
// first whose 8.3 form is that component.
std::optional<fs::path> MatchEntry(const fs::path& dir, const std::string& component) {
  std::optional<std::string> same, by83;
  ForEachHostName(dir, [&](std::string_view name) {
    if (UpperEquals(name, component)) {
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
std::uint8_t AttributesOf(const struct stat* st) {
  if (st == nullptr) return kArchive;
  if (S_ISDIR(st->st_mode)) return kDirectory;
  std::uint8_t attr = kArchive;
  if ((st->st_mode & S_IWUSR) == 0) attr |= kReadOnly;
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
    std::uint8_t attr = AttributesOf(known ? &st : nullptr);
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
  if (y < 1900 || y > 2999 || mo < 1 || mo > 12 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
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
  std::string s = Upper(dos_name);
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  if (s.size() >= 2 && s[1] == ':' && s[0] >= 'A' && s[0] <= 'Z') s.erase(0, 2);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= s.size()) {
    auto end = s.find('\\', start);
    if (end == std::string::npos) end = s.size();
    std::string comp = s.substr(start, end - start);
    start = end + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    std::string c83 = Component83(comp);
    if (!c83.empty()) parts.push_back(c83);
  }
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += '\\';
    out += p;
  }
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

std::optional<fs::path> HostPath(std::string_view dos_name) {
  auto norm = NormaliseDosName(dos_name);
  if (!norm) return std::nullopt;
  fs::path p = StationFolder();
  bool exists = true;
  for (const std::string& comp : SplitComponents(*norm)) {
    std::optional<fs::path> match = exists ? MatchEntry(p, comp) : std::nullopt;
    if (match) {
      p = *match;
    } else {
      exists = false;
      p /= comp;
    }
  }
  return p;
}

// ---- directory search ----

void FindFirst(std::string_view mask, std::uint8_t attr, SearchRec& rec) {
  std::string m = Upper(mask);
  for (char& c : m) {
    if (c == '/') c = '\\';
  }
  if (m.size() >= 2 && m[1] == ':') m.erase(0, 2);
  auto slash = m.rfind('\\');
  std::string dir = slash == std::string::npos ? std::string{} : m.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? m : m.substr(slash + 1);
  rec = SearchRec{};
  rec.mask_attr = attr;
  auto norm_dir = NormaliseDosName(dir.empty() ? std::string_view{} : std::string_view(dir));
  if (!norm_dir) {
    Spend(cost::kCall);
    DosError = 2;
    return;
  }
  rec.mask_dir = *norm_dir;
  rec.mask_name = Component83(name);
  if (rec.mask_name.empty()) {
    Spend(cost::kCall);
    DosError = 2;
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

std::int32_t DiskFree(std::uint8_t drive) {
  Spend(cost::kCall);
  bool valid = drive == 0 || drive == 3;
  if (!valid && drive >= 1 && drive <= 26) {
    valid = g_drives.find(static_cast<char>('A' + drive - 1)) != std::string::npos;
  }
  if (!valid) return -1;
  long long free = g_free_override;
  if (free >= 0) {
    // A drive of that much free space at the start: what the program has written since fills it.
    free = std::max(0LL, free - std::max(0LL, FolderBytes() - g_bytes_at_start));
  } else {
    struct statvfs vfs {};
    if (::statvfs(StationFolder().c_str(), &vfs) != 0) return -1;
    free = static_cast<long long>(std::min<unsigned long long>(
        static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize, INT32_MAX));
  }
  return static_cast<std::int32_t>(std::min<long long>(free, INT32_MAX));
}

// ---- rename, erase, make directory ----

void RenameFile(std::string_view old_name, std::string_view new_name) {
  Spend(cost::kCall);
  NoteFileChange();
  auto from = HostPath(old_name);
  auto to = HostPath(new_name);
  std::error_code ec;
  if (!from || !fs::exists(*from, ec)) {
    IoFailure(from ? MissingCode(*from) : 2, old_name);
    return;
  }
  if (!to) {
    IoFailure(3, new_name);
    return;
  }
  if (!fs::is_directory(to->parent_path(), ec)) {
    IoFailure(3, new_name);
    return;
  }
  if (fs::exists(*to, ec)) {
    // Renaming to itself (perhaps in another case) is allowed; onto another file it is not.
    if (!fs::equivalent(*from, *to, ec)) {
      IoFailure(5, new_name);
      return;
    }
  }
  fs::rename(*from, *to, ec);
  if (ec) IoFailure(5, old_name);
}

void EraseFile(std::string_view name) {
  Spend(cost::kCall);
  NoteFileChange();
  auto p = HostPath(name);
  std::error_code ec;
  if (!p || !fs::exists(*p, ec)) {
    IoFailure(p ? MissingCode(*p) : 2, name);
    return;
  }
  struct stat st {};
  if (fs::is_directory(*p, ec) || (::stat(p->c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0)) {
    IoFailure(5, name);
    return;
  }
  if (!fs::remove(*p, ec) || ec) IoFailure(5, name);
}

void MkDir(std::string_view name) {
  Spend(cost::kCall);
  NoteFileChange();
  auto norm = NormaliseDosName(name);
  if (!norm) {
    IoFailure(3, name);
    return;
  }
  if (norm->empty()) {  // the root exists already
    IoFailure(5, name);
    return;
  }
  auto p = HostPath(name);
  std::error_code ec;
  if (!fs::is_directory(p->parent_path(), ec)) {
    IoFailure(3, name);
    return;
  }
  if (fs::exists(*p, ec)) {
    IoFailure(5, name);
    return;
  }
  if (!fs::create_directory(*p, ec) || ec) IoFailure(5, name);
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
