// DOS services over the station folder, which is the program's current directory.
//
// DOS names (upper case, backslashes, optional drive letter, 8.3; characters after a three-letter
// extension ignored as DOS does; a longer name shortened to 8.3) map to host files inside the
// station folder, case-insensitively. Names are code page 865 bytes; host names are their UTF-8
// form, and host names are listed and matched in the code page (a host name with a character the
// code page lacks, or one DOS refuses, has no DOS name). A name that would leave the folder fails
// as a missing file.
//
// What DOS refuses, and how it is reported (DOS error code; run-time error N with I/O checking
// on, IOResult N with it off; DosError N for FindFirst/FindNext and GetFAttr):
//   name with an empty base (".", ".STX"), a second dot ("X.Y.Z"),      3 path not found
//     a control character (Esc), one of "+,:;<=>[]| or a wildcard
//     (* ?, allowed only in a search mask's last part)
//   drive letter that is not a drive of the machine ("Z:\PIC";          3 path not found (DOS's
//     --drives)                                                        file calls give no 15);
//                                                                      DiskFree gives -1
//   folder of the path missing                                        3 path not found
//   file missing; name above the station folder ("..\X")              2 file not found
//     (the new name of a rename: 3)
//   search with no match / no more matches                            2 / 18 (DosError)
//   folder opened, created or erased as a file                         5 access denied
//   read-only file (no write permission on the host, a read-only      5 access denied
//     mount): Rewrite, Append, erase, rename, Truncate, a write
//     through a Reset of it (Reset itself opens it for reading);
//     a new file or folder in a folder the host will not let us write
//   rename onto an existing file                                      5 access denied
//   disk full (free space of --free-space used up; the host refusing  short write: BlockWrite
//     with ENOSPC, EDQUOT or EFBIG)                                    writes what fits and its
//                                                                      result counts the whole
//                                                                      records written (no
//                                                                      error); without a result,
//                                                                      a typed Write or a text
//                                                                      Write/WriteLn: 101 disk
//                                                                      write error
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// File attributes of directory searches.
constexpr std::uint8_t kReadOnly = 0x01, kHidden = 0x02, kSysFile = 0x04, kVolumeId = 0x08, kDirectory = 0x10,
                       kArchive = 0x20, kAnyFile = 0x3F;

// The error of the last FindFirst/FindNext/GetFAttr: 0, 2 (file not found), 3 (path not found,
// a name DOS refuses), 18 (no more files).
extern int DosError;

struct SearchRec {
  std::uint8_t attr = 0;
  std::uint32_t time = 0;  // packed DOS date and time
  std::int32_t size = 0;
  std::string name;  // upper-case 8.3 name
  // search state
  std::string mask_dir;
  std::string mask_name;
  std::uint8_t mask_attr = 0;
  std::size_t next = 0;
};

// Searches the folder of mask ("*.BMP", "PIC\\*.st!", "VELDO30.CFG") for matching entries.
// Normal files always match; hidden, system and directory entries only when attr asks for them.
// A file the host will not let the program write has the read-only attribute.
// Entries come in name order; host entries whose names begin with "." are not listed, and "."
// and ".." are left out.
void FindFirst(std::string_view mask, std::uint8_t attr, SearchRec& rec);
void FindNext(SearchRec& rec);

// Free bytes of a drive: 0 the current drive, 1 A:, 3 C: ...; -1 when the drive does not exist.
// The station folder is drive C:. Option --free-space=N sets what the current drive reports at
// the start, less what the station folder has grown by since (a disk that fills; writes past it
// are short, see above);
// option --drives (letters, default "C") names the further drives that exist, all of them the
// station folder again.
std::int32_t DiskFree(std::uint8_t drive);

// The attributes of a file or folder, as FindFirst gives them; DosError 2 or 3 when missing.
void GetFAttr(std::string_view dos_name, std::uint16_t& attr);

// With I/O checking as for files (pc/files.h).
void RenameFile(std::string_view old_name, std::string_view new_name);
void EraseFile(std::string_view name);
void MkDir(std::string_view name);

struct DateTime {
  std::uint16_t year = 1980, month = 1, day = 1, hour = 0, min = 0, sec = 0;
};
void UnpackTime(std::uint32_t packed, DateTime& dt);
std::uint32_t PackTime(const DateTime& dt);

// The DOS clock: starts from the host clock in real time, from option --start-time
// (YYYY-MM-DD HH:MM:SS, default 1997-01-05 09:05:00) in simulated time, and runs with the
// machine's clock. Setting it changes no host clock; SetDate refuses years outside 1980..2099.
void GetDate(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day, std::uint16_t& day_of_week);
void SetDate(std::uint16_t year, std::uint16_t month, std::uint16_t day);
void GetTime(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second, std::uint16_t& hundredths);
void SetTime(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint16_t hundredths);

// For the machine's own use (driver and font files, tests): the host path of a DOS name in the
// station folder, or nothing when DOS refuses the name or it would leave the folder. Existing
// entries are matched case-insensitively; a new name maps to its upper-case form.
std::optional<std::filesystem::path> HostPath(std::string_view dos_name);
// The same with the DOS error of a name that has none (3 refused, 2 above the folder), else 0.
int ResolveDosName(std::string_view dos_name, std::filesystem::path& host);
// The host will not let the program write the file (the DOS read-only attribute).
bool HostReadOnly(const std::filesystem::path& host);
// The room a write may still take on the station drive: what --free-space leaves (the program's
// writes noted with NoteGrowth, the folder counted again after FolderChanged), unbounded without
// the option.
long long WriteRoom();
void NoteGrowth(long long bytes);
void FolderChanged();
const std::filesystem::path& StationFolder();
// Normalises a DOS name: upper case, drive letter and leading "\" removed, 8.3 applied to each
// part, "." and ".." resolved; nothing when DOS refuses it or it leaves the folder.
std::optional<std::string> NormaliseDosName(std::string_view dos_name);

// The machine's civil time (local calendar, seconds since 1970-01-01 00:00) at virtual time 0:
// --start-time in simulated time, the host clock in real time. Set by InitDos; the CMOS clock
// runs from the same base.
std::int64_t ClockStartSeconds();
// Reads a --start-time, "YYYY-MM-DD HH:MM:SS" of a date and time that exist (years 1900..2999),
// as civil seconds; false for anything else.
bool ParseStartTime(const std::string& text, std::int64_t& seconds);
// Local-calendar seconds since 1970 and back; day_of_week 0 = Sunday.
std::int64_t CivilSeconds(const DateTime& dt);
void CivilFromSeconds(std::int64_t seconds, DateTime& dt, std::uint16_t& day_of_week);
// The host's local time now, as civil seconds.
std::int64_t HostCivilSeconds();

}  // namespace pc
