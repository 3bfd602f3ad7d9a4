#include "pc/dos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/files.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "tests/support/other_user.h"
#include "tests/support/station_folder.h"

namespace pc {
namespace {
namespace fs = std::filesystem;

// A machine of the DOS layer over a fresh station folder.
class DosTest : public ::testing::Test {
 protected:
  void Start(Options options = {}) {
    ResetMachineForTest(ClockKind::kSimulated);
    options.Set("dir", folder.path().string());
    InitDos(options);
    SetIoChecking(false);
  }
  void SetUp() override { Start(); }
  void TearDown() override {
    ShutdownDos();
    SetIoChecking(true);
  }

  testsupport::TempStationFolder folder;
};

TEST_F(DosTest, NormaliseTable) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"face.bmp", "FACE.BMP"},
      {"C:\\PIC\\FACE.BMP", "PIC\\FACE.BMP"},
      {"c:/pic/face.bmp", "PIC\\FACE.BMP"},
      {"e:/pic/face.bmp", std::nullopt},  // E: is no drive of this machine
      {"\\PIC\\.\\FACE.BMP", "PIC\\FACE.BMP"},
      {"PIC\\\\FACE.BMP", "PIC\\FACE.BMP"},
      {"MYPICTURE.BMP", "MYPICTUR.BMP"},
      {"VERYLONGNAME", "VERYLONG"},
      {"FACE.BMPX", "FACE.BMP"},
      {"FACE.BMP!", "FACE.BMP"},
      {"FACE.BMP\xAB", "FACE.BMP"},
      {"FACE.BMP\xAC", "FACE.BMP"},
      {"FACE.", "FACE"},
      {"x{1}~$.b#@", "X{1}~$.B#@"},
      {"bj\x9Brn.\x91\x86\x94", "BJ\x9DRN.\x92\x8F\x99"},  // national letters in the code page's capitals
      {"a?.st!", std::nullopt},                            // wildcards name no file
      {"X.Y.Z", std::nullopt},
      {"PIC\\..\\FACE.BMP", "FACE.BMP"},
      {"C:", ""},
      {"..\\FACE.BMP", std::nullopt},
      {"PIC\\..\\..\\FACE.BMP", std::nullopt},
      {"C:\\..", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseDosName(c.in), c.out) << c.in;

  Options o;
  o.Set("drives", "ce");
  Start(o);
  EXPECT_EQ(NormaliseDosName("e:/pic/face.bmp"), "PIC\\FACE.BMP");  // any drive of the machine is the station folder
}

// Names DOS refuses fail with its codes in every call that takes a name, and nothing is made on
// the host. code: what opening, creating, erasing and renaming give; search: what FindFirst gives.
TEST_F(DosTest, NamesDosRefusesFailWithTheirCodesAndMakeNothing) {
  folder.WriteFile("OLD.BMP", "old");
  fs::create_directory(folder / "PIC");
  struct Case {
    const char* name;
    int code;
    int search;
  } cases[] = {
      {".STX", 3, 3},  // an empty base
      {"PIC\\.BMP", 3, 3},
      {"\x1B"
       "ABC.STX",
       3, 3},  // Esc taken as a character of the name
      {"AB\x07.BMP", 3, 3},
      {"*", 3, 2},  // wildcards: no name to open, a mask to search (nothing matches here)
      {"A*B.STX", 3, 2},
      {"Q?R.BMP", 3, 2},
      {"PIC*\\X.BMP", 3, 3},
      {"X.Y.Z", 3, 3},  // a second dot
      {"X.Y.Z.STX", 3, 3},
      {"A+B.BMP", 3, 3},
      {"A;B", 3, 3},
      {"A<B>", 3, 3},
      {"A|B", 3, 3},
      {"A\"B", 3, 3},
      {"A=B,C", 3, 3},
      {"A[1].BMP", 3, 3},
      {"C:X:Y", 3, 3},
      {"Z:\\PIC", 3, 3},  // drives the machine lacks
      {"z:pic.bmp", 3, 3},
      {"E:\\OLD.BMP", 3, 3},
      {"1:OLD.BMP", 3, 3},
      {"NODIR\\X.BMP", 3, 3},  // a missing folder
      {"..\\X.BMP", 2, 2},     // above the station folder
      {".", 5, 2},             // the folder itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int new_name = c.code == 2 ? 3 : c.code;
    File f;
    f.Assign(c.name);
    f.Rewrite(1);
    EXPECT_EQ(IOResult(), c.code) << "Rewrite";
    f.Reset(1);
    EXPECT_EQ(IOResult(), c.code) << "Reset";
    TextFile t;
    t.Assign(c.name);
    t.Rewrite();
    EXPECT_EQ(IOResult(), c.code) << "text Rewrite";
    t.Append();
    EXPECT_EQ(IOResult(), c.code) << "Append";
    EraseFile(c.name);
    EXPECT_EQ(IOResult(), c.code) << "EraseFile";
    RenameFile(c.name, "NEW.BMP");
    EXPECT_EQ(IOResult(), c.code) << "RenameFile from";
    RenameFile("OLD.BMP", c.name);
    EXPECT_EQ(IOResult(), new_name) << "RenameFile to";
    MkDir(c.name);
    EXPECT_EQ(IOResult(), new_name) << "MkDir";
    SearchRec rec;
    FindFirst(c.name, kArchive, rec);
    EXPECT_EQ(DosError, c.search) << "FindFirst";

    std::vector<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(folder.path())) {
      entries.push_back(fs::relative(e.path(), folder.path()).string());
    }
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"OLD.BMP", "PIC"}));
    EXPECT_EQ(folder.ReadFile("OLD.BMP"), "old");
  }
}

// Names are code page 865 bytes for the program and UTF-8 on the host, both ways; a host name
// with a character the code page lacks has no DOS name, one that is no UTF-8 is taken byte for byte.
TEST_F(DosTest, NationalLettersMapBetweenTheCodePageAndUtf8) {
  struct Made {
    const char* dos;   // created by the program
    const char* host;  // the host file
  } made[] = {
      {"bj\x9Brn.bmp", "BJ\xC3\x98RN.BMP"},
      {"\x91RE.\x86", "\xC3\x86RE.\xC3\x85"},
      {"PIC\\\x94L.STX", "PIC/\xC3\x96L.STX"},
  };
  fs::create_directory(folder / "PIC");
  for (const Made& m : made) {
    SCOPED_TRACE(m.host);
    TextFile t;
    t.Assign(m.dos);
    t.Rewrite();
    t.Write(m.host);
    t.Close();
    EXPECT_EQ(folder.ReadFile(m.host), m.host);
    t.Reset();  // opened again by its name
    EXPECT_EQ(t.ReadLn(), m.host);
    t.Close();
  }

  struct Listed {
    const char* host;  // made on the host
    const char* dos;   // how a search lists it, "" not at all
  } listed[] = {
      {"bl\xC3\xA5"
       "b\xC3\xA6r.txt",
       "BL\x8F"
       "B\x92R.TXT"},
      {"\xC3\xA9t\xC3\xA9.txt", "\x90T\x90.TXT"},
      {"\xE2\x82\xAC.txt", ""},  // the euro sign
      {"old\x9D.txt", "OLD\x9D.TXT"},
  };
  std::vector<std::string> want;
  for (const Listed& l : listed) {
    folder.WriteFile(l.host, l.dos);
    if (*l.dos != 0) want.push_back(l.dos);
  }
  std::sort(want.begin(), want.end());
  std::vector<std::string> got;
  SearchRec rec;
  for (FindFirst("*.TXT", kArchive, rec); DosError == 0; FindNext(rec)) {
    got.push_back(rec.name);
    TextFile t;
    t.Assign(rec.name);
    t.Reset();
    EXPECT_EQ(t.ReadLn(), rec.name) << "opened by the name listed";
    t.Close();
  }
  EXPECT_EQ(got, want);

  RenameFile("BJ\x9DRN.BMP", "bj\x9Brn2.bmp");
  EXPECT_EQ(IOResult(), 0);
  EXPECT_TRUE(fs::exists(folder / "BJ\xC3\x98RN2.BMP"));
  EraseFile("\x92RE.\x8F");
  EXPECT_EQ(IOResult(), 0);
  EXPECT_FALSE(fs::exists(folder / "\xC3\x86RE.\xC3\x85"));
}

// A folder comes back from a search only when the attributes ask for folders, whatever its
// name; opened or erased as a file it is refused as access denied.
TEST_F(DosTest, FoldersNamedLikeFilesComeOnlyWhenTheSearchAsksForThem) {
  folder.WriteFile("A.STX", "a");
  fs::create_directory(folder / "DIR.STX");
  struct Case {
    std::uint8_t attr;
    std::vector<std::string> names;
  } cases[] = {
      {0, {"A.STX"}},
      {kArchive, {"A.STX"}},
      {kReadOnly | kHidden | kSysFile | kArchive, {"A.STX"}},
      {kDirectory, {"A.STX", "DIR.STX"}},
      {kAnyFile, {"A.STX", "DIR.STX"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    SearchRec rec;
    for (FindFirst("*.STX", c.attr, rec); DosError == 0; FindNext(rec)) got.push_back(rec.name);
    EXPECT_EQ(got, c.names) << int(c.attr);
  }
  File f;
  f.Assign("DIR.STX");
  f.Reset(1);
  EXPECT_EQ(IOResult(), 5);
  TextFile t;
  t.Assign("dir.stx");
  t.Reset();
  EXPECT_EQ(IOResult(), 5);
  t.Append();
  EXPECT_EQ(IOResult(), 5);
  EXPECT_TRUE(fs::is_directory(folder / "DIR.STX"));
}

// The host's refusal to let the program write a file is the DOS read-only attribute: it shows in
// searches and GetFAttr, and the file can be neither erased nor renamed.
TEST_F(DosTest, ReadOnlyFilesShowTheAttributeAndRefuseEraseAndRename) {
  folder.WriteFile("LOCKED.BMP", "l");
  folder.WriteFile("OPEN.BMP", "o");
  fs::create_directory(folder / "PIC");
  fs::permissions(folder / "LOCKED.BMP", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  struct Case {
    const char* name;
    int error;
    std::uint8_t attr;
  } cases[] = {
      {"LOCKED.BMP", 0, kReadOnly | kArchive},
      {"OPEN.BMP", 0, kArchive},
      {"PIC", 0, kDirectory},
      {"GONE.BMP", 2, 0},
      {"NODIR\\X.BMP", 3, 0},
  };
  for (const Case& c : cases) {
    std::uint16_t attr = 99;
    GetFAttr(c.name, attr);
    EXPECT_EQ(DosError, c.error) << c.name;
    EXPECT_EQ(attr, c.attr) << c.name;
    if (c.error != 0) continue;
    SearchRec rec;
    FindFirst(c.name, kAnyFile, rec);
    ASSERT_EQ(DosError, 0) << c.name;
    EXPECT_EQ(rec.attr, c.attr) << c.name;
  }
  EraseFile("LOCKED.BMP");
  EXPECT_EQ(IOResult(), 5);
  RenameFile("locked.bmp", "OTHER.BMP");
  EXPECT_EQ(IOResult(), 5);
  EXPECT_EQ(folder.ReadFile("LOCKED.BMP"), "l");
  EXPECT_FALSE(fs::exists(folder / "OTHER.BMP"));
}

// A user who may read the station's files but not write them (they belong to another user): the
// files read, show as read-only, and every write is refused as access denied. The tests run as
// root in CI, for whom permissions refuse nothing, so the calls run as nobody in a child.
TEST_F(DosTest, AnotherUsersFilesReadAndRefuseWrites) {
  if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to run as another user";
  folder.WriteFile("VELDO30.CFG", "setup");
  fs::create_directory(folder / "PIC");
  for (const fs::path& p : {folder.path(), folder / "PIC"}) {
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  }
  fs::permissions(folder / "VELDO30.CFG",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  const bool ok = testsupport::InChildProcess(
      [] {
        bool good = true;
        auto expect = [&](bool what, const char* text) {
          if (!what) std::fprintf(stderr, "failed: %s\n", text);
          good = good && what;
        };
        std::uint16_t attr = 0;
        GetFAttr("VELDO30.CFG", attr);
        expect(DosError == 0 && attr == (kReadOnly | kArchive), "GetFAttr read-only");
        SearchRec rec;
        FindFirst("*.CFG", kArchive, rec);
        expect(DosError == 0 && rec.attr == (kReadOnly | kArchive), "FindFirst read-only");
        File f;
        f.Assign("VELDO30.CFG");
        f.Reset(1);
        expect(IOResult() == 0 && f.IsOpen(), "Reset opens for reading");
        char c = 0;
        f.Read(&c);
        expect(c == 's', "reads");
        f.Write("x");
        expect(IOResult() == 5, "write refused");
        f.Close();
        f.Rewrite(1);
        expect(IOResult() == 5, "Rewrite refused");
        TextFile t;
        t.Assign("VELDO30.CFG");
        t.Append();
        expect(IOResult() == 5, "Append refused");
        t.Assign("PIC\\NEW.TXT");
        t.Rewrite();
        expect(IOResult() == 5, "a new file refused");
        EraseFile("VELDO30.CFG");
        expect(IOResult() == 5, "erase refused");
        RenameFile("VELDO30.CFG", "X.CFG");
        expect(IOResult() == 5, "rename refused");
        MkDir("NEWDIR");
        expect(IOResult() == 5, "MkDir refused");
        return good;
      },
      {}, true);
  EXPECT_TRUE(ok);
  EXPECT_EQ(folder.ReadFile("VELDO30.CFG"), "setup");
  EXPECT_FALSE(fs::exists(folder / "PIC/NEW.TXT"));
  EXPECT_FALSE(fs::exists(folder / "NEWDIR"));
}

TEST_F(DosTest, HostPathMatchesExistingEntriesIgnoringCase) {
  folder.WriteFile("pic/Face.bmp", "x");
  folder.WriteFile("MyPicture.bmp", "y");
  EXPECT_EQ(HostPath("C:\\PIC\\FACE.BMP"), folder / "pic/Face.bmp");
  EXPECT_EQ(HostPath("pic\\face.bmp!"), folder / "pic/Face.bmp");
  // A long host name is reached through its 8.3 form, as a search lists it.
  EXPECT_EQ(HostPath("MYPICTUR.BMP"), folder / "MyPicture.bmp");
  EXPECT_EQ(HostPath("mypicture.bmp"), folder / "MyPicture.bmp");
  // New names map to upper case, also below a missing folder.
  EXPECT_EQ(HostPath("pic\\new.bmp"), folder / "pic/NEW.BMP");
  EXPECT_EQ(HostPath("nodir\\new.bmp"), folder / "NODIR/NEW.BMP");
  EXPECT_EQ(HostPath("..\\x"), std::nullopt);
}

TEST_F(DosTest, FindFirstNextMasksAndAttributes) {
  for (const char* name : {"A1.ST!", "AB.STX", "face.bmp", "B.BMP", "readme", "A.ST!", "pics/IN.BMP", ".hidden"}) {
    folder.WriteFile(name, "12345");
  }
  fs::create_directory(folder / "EMPTY");
  struct Case {
    const char* mask;
    std::uint8_t attr;
    std::vector<std::string> names;
  } cases[] = {
      {"*.BMP", kArchive, {"B.BMP", "FACE.BMP"}},
      {"*.bmp!", kArchive, {"B.BMP", "FACE.BMP"}},
      {"*.*", kArchive, {"A.ST!", "A1.ST!", "AB.STX", "B.BMP", "FACE.BMP", "README"}},
      {"*.*", kAnyFile, {"A.ST!", "A1.ST!", "AB.STX", "B.BMP", "EMPTY", "FACE.BMP", "PICS", "README"}},
      {"a?.st!", 0, {"A.ST!", "A1.ST!"}},            // ? also matches the blank after a short name
      {"*", kAnyFile, {"EMPTY", "PICS", "README"}},  // no extension
      {"C:\\PICS\\*.*", kArchive, {"IN.BMP"}},
      {"pics/../face.*", kArchive, {"FACE.BMP"}},
      {"FACE.BMP", kArchive, {"FACE.BMP"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    SearchRec rec;
    FindFirst(c.mask, c.attr, rec);
    while (DosError == 0) {
      got.push_back(rec.name);
      FindNext(rec);
    }
    EXPECT_EQ(got, c.names) << c.mask;
    EXPECT_EQ(DosError, 18) << c.mask;
    FindNext(rec);
    EXPECT_EQ(DosError, 18) << c.mask << " after the end";
  }
}

TEST_F(DosTest, FindFirstReportsSizeAttributesAndDate) {
  folder.WriteFile("FACE.BMP", std::string(1234, 'x'));
  fs::create_directory(folder / "PICS");
  SearchRec rec;
  FindFirst("FACE.BMP", kAnyFile, rec);
  ASSERT_EQ(DosError, 0);
  EXPECT_EQ(rec.size, 1234);
  EXPECT_EQ(rec.attr & kDirectory, 0);
  DateTime dt;
  UnpackTime(rec.time, dt);
  EXPECT_GE(dt.year, 2020);  // written just now, in the host's local time
  FindFirst("PICS", kDirectory, rec);
  ASSERT_EQ(DosError, 0);
  EXPECT_EQ(rec.attr & kDirectory, kDirectory);
}

TEST_F(DosTest, FindFirstErrors) {
  folder.WriteFile("A.BMP", "");
  struct Case {
    const char* mask;
    int error;
  } cases[] = {
      {"*.GIF", 2},   {"B.BMP", 2}, {"NOPE\\*.*", 3}, {"A.BMP\\*.*", 3},  // a file is no folder
      {"..\\*.*", 2},                                                     // outside the station folder: nothing there
  };
  for (const Case& c : cases) {
    SearchRec rec;
    FindFirst(c.mask, kAnyFile, rec);
    EXPECT_EQ(DosError, c.error) << c.mask;
  }
}

TEST_F(DosTest, DiskFreeOverrideAndDrives) {
  Options o;
  o.Set("free-space", "653600");
  o.Set("drives", "CE");
  Start(o);
  EXPECT_EQ(DiskFree(0), 653600);
  EXPECT_EQ(DiskFree(3), 653600);
  EXPECT_EQ(DiskFree(5), 653600);  // E: listed
  EXPECT_EQ(DiskFree(1), -1);
  EXPECT_EQ(DiskFree(17), -1);  // Q:
  EXPECT_EQ(DiskFree(27), -1);

  o.Set("free-space", "5000000000");
  Start(o);
  EXPECT_EQ(DiskFree(0), INT32_MAX);

  Start();  // the host's free space, and only C: beside the current drive
  EXPECT_GE(DiskFree(0), 0);
  EXPECT_EQ(DiskFree(3), DiskFree(0));
  EXPECT_EQ(DiskFree(5), -1);
}

// The override is the free space at the start: files written since, in subfolders too, use it up
// and files erased give their room back, as on a disk of that size.
TEST_F(DosTest, DiskFreeOverrideFillsAsTheFolderGrows) {
  folder.WriteFile("OLD.BMP", std::string(100000, 'o'));
  Options o;
  o.Set("free-space", "1000000");
  Start(o);
  EXPECT_EQ(DiskFree(0), 1000000);
  folder.WriteFile("PICS/A.BMP", std::string(300000, 'a'));
  EXPECT_EQ(DiskFree(0), 700000);
  folder.WriteFile("B.BMP", std::string(800000, 'b'));
  EXPECT_EQ(DiskFree(3), 0);  // full, never negative
  std::filesystem::remove(folder / "B.BMP");
  std::filesystem::remove(folder / "OLD.BMP");
  EXPECT_EQ(DiskFree(0), 800000);
}

TEST_F(DosTest, RenameEraseMkDirCodes) {
  folder.WriteFile("A.BMP", "a");
  folder.WriteFile("B.BMP", "b");
  folder.WriteFile("PIC/C.BMP", "c");

  RenameFile("a.bmp", "B.BMP");
  EXPECT_EQ(IOResult(), 5);  // the new name exists
  RenameFile("X.BMP", "Y.BMP");
  EXPECT_EQ(IOResult(), 2);
  RenameFile("NODIR\\X.BMP", "Y.BMP");
  EXPECT_EQ(IOResult(), 3);
  RenameFile("a.bmp", "PIC\\A2.BMP");
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(folder.ReadFile("PIC/A2.BMP"), "a");
  EXPECT_FALSE(fs::exists(folder / "A.BMP"));

  EraseFile("pic\\c.bmp");
  EXPECT_EQ(IOResult(), 0);
  EXPECT_FALSE(fs::exists(folder / "PIC/C.BMP"));
  EraseFile("C.BMP");
  EXPECT_EQ(IOResult(), 2);
  EraseFile("NODIR\\C.BMP");
  EXPECT_EQ(IOResult(), 3);
  EraseFile("PIC");
  EXPECT_EQ(IOResult(), 5);
  EXPECT_TRUE(fs::is_directory(folder / "PIC"));

  MkDir("q");
  EXPECT_EQ(IOResult(), 0);
  EXPECT_TRUE(fs::is_directory(folder / "Q"));
  MkDir("C:\\Q\\");
  EXPECT_EQ(IOResult(), 5);  // exists
  MkDir("X\\Y");
  EXPECT_EQ(IOResult(), 3);  // only the last level is made
  EXPECT_FALSE(fs::exists(folder / "X"));
  MkDir("C:\\");
  EXPECT_EQ(IOResult(), 5);
  MkDir("..\\OUT");
  EXPECT_NE(IOResult(), 0);
  EXPECT_FALSE(fs::exists(folder.path().parent_path() / "OUT"));
}

TEST_F(DosTest, FailureWithCheckingOnIsARunTimeError) {
  SetIoChecking(true);
  ::testing::internal::CaptureStderr();
  try {
    EraseFile("GONE.BMP");
    ADD_FAILURE() << "no run-time error";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 2);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Runtime error 2: File not found (GONE.BMP)\n");
}

TEST(DosTime, PackAndUnpack) {
  DateTime dt{1997, 1, 5, 9, 5, 6};
  EXPECT_EQ(PackTime(dt), 0x222548A3u);
  DateTime back;
  UnpackTime(0x222548A3u, back);
  EXPECT_EQ(back.year, 1997);
  EXPECT_EQ(back.month, 1);
  EXPECT_EQ(back.day, 5);
  EXPECT_EQ(back.hour, 9);
  EXPECT_EQ(back.min, 5);
  EXPECT_EQ(back.sec, 6);
  UnpackTime(PackTime(DateTime{2107, 12, 31, 23, 59, 58}), back);
  EXPECT_EQ(back.year, 2107);
  EXPECT_EQ(back.sec, 58);
}

struct Clock {
  std::uint16_t year, month, day, dow, hour, min, sec, hund;
};

Clock ReadDosClock() {
  Clock c{};
  GetDate(c.year, c.month, c.day, c.dow);
  GetTime(c.hour, c.min, c.sec, c.hund);
  return c;
}

TEST_F(DosTest, DosClockStartsAtTheStartTimeAndRunsWithVirtualTime) {
  Clock c = ReadDosClock();
  EXPECT_EQ(c.year, 1997);
  EXPECT_EQ(c.month, 1);
  EXPECT_EQ(c.day, 5);
  EXPECT_EQ(c.dow, 0);  // a Sunday
  EXPECT_EQ(c.hour, 9);
  EXPECT_EQ(c.min, 5);
  EXPECT_EQ(c.sec, 0);

  WaitUntil(Now() + FromSeconds(15 * 3600 + 1.5));
  c = ReadDosClock();
  EXPECT_EQ(c.day, 6);
  EXPECT_EQ(c.dow, 1);
  EXPECT_EQ(c.hour, 0);
  EXPECT_EQ(c.min, 5);
  EXPECT_EQ(c.sec, 1);
  EXPECT_EQ(c.hund, 50);

  Options o;
  o.Set("start-time", "1999-12-31 23:59:59");
  Start(o);
  WaitUntil(Now() + FromSeconds(1));
  c = ReadDosClock();
  EXPECT_EQ(c.year, 2000);
  EXPECT_EQ(c.month, 1);
  EXPECT_EQ(c.day, 1);
  EXPECT_EQ(c.hour, 0);
}

TEST_F(DosTest, SetDateAndTimeKeepAnOffsetAndRefuseBadValues) {
  SetDate(2003, 2, 28);
  SetTime(23, 59, 30, 0);
  WaitUntil(Now() + FromSeconds(40));
  Clock c = ReadDosClock();
  EXPECT_EQ(c.year, 2003);
  EXPECT_EQ(c.month, 3);
  EXPECT_EQ(c.day, 1);
  EXPECT_EQ(c.hour, 0);
  EXPECT_EQ(c.min, 0);
  EXPECT_EQ(c.sec, 10);

  struct Bad {
    std::uint16_t y, m, d;
  } bad[] = {{1979, 12, 31}, {2100, 1, 1}, {2003, 2, 29}, {2003, 13, 1}, {2003, 4, 0}};
  for (const Bad& b : bad) {
    SetDate(b.y, b.m, b.d);
    c = ReadDosClock();
    EXPECT_EQ(c.year, 2003) << b.y;
    EXPECT_EQ(c.month, 3) << b.y;
    EXPECT_EQ(c.day, 1) << b.y;
  }
  SetTime(24, 0, 0, 0);
  EXPECT_EQ(ReadDosClock().hour, 0);

  SetDate(1980, 1, 1);
  EXPECT_EQ(ReadDosClock().year, 1980);
  SetDate(2099, 12, 31);
  c = ReadDosClock();
  EXPECT_EQ(c.year, 2099);
  EXPECT_EQ(c.day, 31);
  EXPECT_EQ(c.min, 0);  // the time of day stays
}

std::uint8_t Cmos(std::uint8_t reg) {
  OutPort(0x70, reg);
  return InPort(0x71);
}

TEST_F(DosTest, CmosClockInBcdFromTheStartTime) {
  InitCmos(Options{});
  struct Reg {
    std::uint8_t reg, value;
  } regs[] = {{0x09, 0x97}, {0x08, 0x01}, {0x07, 0x05}, {0x06, 0x01}, {0x04, 0x09},
              {0x02, 0x05}, {0x00, 0x00}, {0x0B, 0x02}, {0x0D, 0x80}, {0x32, 0x19}};
  for (const Reg& r : regs) EXPECT_EQ(Cmos(r.reg), r.value) << int(r.reg);
  EXPECT_EQ(Cmos(0x0A) & 0x80, 0);  // never an update in progress

  // It runs with virtual time, and setting the DOS clock leaves it alone.
  SetDate(2005, 6, 7);
  SetTime(1, 2, 3, 0);
  WaitUntil(Now() + FromSeconds(3600 + 10 * 60 + 59));
  EXPECT_EQ(Cmos(0x04), 0x10);
  EXPECT_EQ(Cmos(0x02), 0x15);
  EXPECT_EQ(Cmos(0x00), 0x59);
  EXPECT_EQ(Cmos(0x09), 0x97);

  Options o;
  o.Set("start-time", "2009-12-31 23:59:59");
  Start(o);
  InitCmos(o);
  WaitUntil(Now() + FromSeconds(1));
  EXPECT_EQ(Cmos(0x09), 0x10);
  EXPECT_EQ(Cmos(0x08), 0x01);
  EXPECT_EQ(Cmos(0x07), 0x01);
  EXPECT_EQ(Cmos(0x32), 0x20);
  EXPECT_EQ(Cmos(0x06), 0x06);  // 1 January 2010 was a Friday
}

TEST_F(DosTest, RealTimeClocksFollowTheHost) {
  ResetMachineForTest(ClockKind::kReal);
  Options o;
  o.Set("dir", folder.path().string());
  InitDos(o);
  InitCmos(o);
  DateTime host;
  std::uint16_t dow;
  CivilFromSeconds(HostCivilSeconds(), host, dow);
  Clock c = ReadDosClock();
  if (c.sec == 59 || c.min == 59) GTEST_SKIP() << "too close to a minute boundary";
  EXPECT_EQ(c.year, host.year);
  EXPECT_EQ(c.day, host.day);
  EXPECT_EQ(c.hour, host.hour);
  EXPECT_EQ(c.min, host.min);
  EXPECT_EQ(Cmos(0x02), (host.min / 10) << 4 | host.min % 10);
}

TEST(DosLaunch, BadStartTimeOrFolderStopsTheMachine) {
  testsupport::TempStationFolder folder;
  ResetMachineForTest(ClockKind::kSimulated);
  Options o;
  o.Set("dir", folder.path().string());
  o.Set("start-time", "5 January 1997");
  EXPECT_THROW(InitDos(o), MachineStop);
  o.Set("start-time", "1997-01-05 09:05:00");
  o.Set("dir", (folder / "missing").string());
  EXPECT_THROW(InitDos(o), MachineStop);
}

}  // namespace
}  // namespace pc
