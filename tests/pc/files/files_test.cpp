#include "pc/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <vector>

#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "tests/support/other_user.h"
#include "tests/support/station_folder.h"

namespace pc {
namespace {
namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void Start(Options o = {}) {
    ResetMachineForTest(ClockKind::kSimulated);
    o.Set("dir", folder.path().string());
    InitDos(o);
  }
  void SetUp() override { Start(); }
  void TearDown() override {
    ShutdownDos();
    SetIoChecking(true);
  }

  testsupport::TempStationFolder folder;
};

// ---- a program run ending on a missing file ----

void OpenMissingProgramFile() {
  File f;
  f.Assign("VELDO30.EXE");
  f.Reset(1);
  std::fprintf(stderr, "not reached\n");
}

TEST(FilesRun, MissingFileEndsTheProgramWithRunTimeError2) {
  testsupport::TempStationFolder folder;
  Options o;
  o.Set("dir", folder.path().string());
  ::testing::internal::CaptureStderr();
  const int code = RunProgramWith(o, ProgramInfo{"VELDO30.EXE"}, OpenMissingProgramFile);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 2);
  EXPECT_NE(err.find("Runtime error 2: File not found (VELDO30.EXE)"), std::string::npos) << err;
  EXPECT_EQ(err.find("not reached"), std::string::npos);
}

File g_left_open;
TextFile g_text_left_open;

void LeaveFilesOpen() {
  g_left_open.Assign("DATA.BIN");
  g_left_open.Rewrite(1);
  g_left_open.BlockWrite("abc", 3);
  g_text_left_open.Assign("LOG.TXT");
  g_text_left_open.Rewrite();
  g_text_left_open.WriteLn("line");
}

TEST(FilesRun, FilesLeftOpenAreClosedAtTheEnd) {
  testsupport::TempStationFolder folder;
  Options o;
  o.Set("dir", folder.path().string());
  EXPECT_EQ(RunProgramWith(o, ProgramInfo{"TEST.EXE"}, LeaveFilesOpen), 0);
  EXPECT_FALSE(g_left_open.IsOpen());
  EXPECT_FALSE(g_text_left_open.IsOpen());
  EXPECT_EQ(folder.ReadFile("DATA.BIN"), "abc");
  EXPECT_EQ(folder.ReadFile("LOG.TXT"), "line\r\n");
}

// ---- I/O checking off ----

TEST_F(FilesTest, IoResultKeepsTheCodeAndTheOperationDoesNothing) {
  SetIoChecking(false);
  folder.WriteFile("SHORT.BIN", "xy");
  fs::create_directory(folder / "PIC");
  struct Case {
    const char* what;
    std::function<void()> op;
    int code;
  } cases[] = {
      {"reset missing",
       [] {
         File f;
         f.Assign("NONE.BIN");
         f.Reset(1);
       },
       2},
      {"reset in missing folder",
       [] {
         File f;
         f.Assign("NODIR\\X.BIN");
         f.Reset(1);
       },
       3},
      {"reset outside",
       [] {
         File f;
         f.Assign("..\\X.BIN");
         f.Reset(1);
       },
       2},
      {"rewrite in missing folder",
       [] {
         File f;
         f.Assign("NODIR\\X.BIN");
         f.Rewrite(1);
       },
       3},
      {"rewrite a folder",
       [] {
         File f;
         f.Assign("PIC");
         f.Rewrite(1);
       },
       5},
      {"reset a folder",
       [] {
         File f;
         f.Assign("PIC");
         f.Reset(1);
       },
       5},
      {"text reset a folder",
       [] {
         TextFile t;
         t.Assign("PIC");
         t.Reset();
       },
       5},
      {"not assigned",
       [] {
         File f;
         f.Reset(1);
       },
       102},
      {"read not open",
       [] {
         File f;
         char c;
         f.Assign("SHORT.BIN");
         f.Read(&c);
       },
       103},
      {"close not open",
       [] {
         TextFile t;
         t.Assign("A.TXT");
         t.Close();
       },
       103},
      {"read past the end",
       [] {
         File f;
         char b[4];
         f.Assign("SHORT.BIN");
         f.Reset(4);
         f.Read(b);
       },
       100},
      {"text reset missing",
       [] {
         TextFile t;
         t.Assign("NONE.TXT");
         t.Reset();
       },
       2},
      {"append missing",
       [] {
         TextFile t;
         t.Assign("NONE.TXT");
         t.Append();
       },
       2},
      {"write to input",
       [] {
         TextFile t;
         t.Assign("SHORT.BIN");
         t.Reset();
         t.Write("x");
       },
       105},
      {"read from output",
       [] {
         TextFile t;
         t.Assign("NEW.TXT");
         t.Rewrite();
         t.ReadLn();
       },
       104},
  };
  for (const Case& c : cases) {
    IOResult();
    c.op();
    EXPECT_EQ(IOResult(), c.code) << c.what;
    EXPECT_EQ(IOResult(), 0) << c.what << ": IOResult clears the code";
  }
  EXPECT_FALSE(fs::exists(folder / "NODIR"));
  EXPECT_EQ(folder.ReadFile("SHORT.BIN"), "xy");

  File f;
  f.Assign("NONE.BIN");
  f.Reset(1);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.Eof());  // not open: the end, and 103 kept
  EXPECT_EQ(IOResult(), 103);
}

TEST_F(FilesTest, ShortBlockReadWithResultIsNoError) {
  SetIoChecking(true);
  folder.WriteFile("DATA.BIN", std::string(10, 'z'));
  File f;
  f.Assign("data.bin");
  f.Reset(4);
  char buf[12] = {};
  unsigned got = 99;
  f.BlockRead(buf, 3, &got);
  EXPECT_EQ(got, 2u);  // whole records only
  EXPECT_TRUE(f.Eof());
  f.Close();
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(FilesTest, ByteFileReadUntilEof) {
  std::string bytes;
  for (int i = 0; i < 1030; ++i) bytes += static_cast<char>(i * 7);
  folder.WriteFile("VELDO30.CFG", bytes);
  File f;
  f.Assign("VELDO30.CFG");
  f.Reset(1);
  std::string got;
  while (!f.Eof()) {
    std::uint8_t b;
    f.Read(&b);
    got += static_cast<char>(b);
  }
  EXPECT_EQ(f.FilePos(), 1030);
  f.Close();
  EXPECT_EQ(got, bytes);
}

TEST_F(FilesTest, ReadPastTheEndWithCheckingOnIsError100) {
  folder.WriteFile("VELDO30.CFG", std::string(549, '\0'));
  File f;
  f.Assign("VELDO30.CFG");
  f.Reset(1);
  std::uint8_t b;
  for (int i = 0; i < 549; ++i) f.Read(&b);
  ::testing::internal::CaptureStderr();
  try {
    f.Read(&b);
    ADD_FAILURE() << "no run-time error";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 100);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Runtime error 100: Disk read error (VELDO30.CFG)\n");
}

// ---- record files ----

TEST_F(FilesTest, HeaderRewrittenAtOffsetZeroKeepsTheRows) {
  std::vector<std::uint8_t> zero(54, 0), row(640, 0x5A), header(54, 0x42);
  File f;
  f.Assign("PIC\\IMAGE.IMG");
  fs::create_directory(folder / "PIC");
  f.Rewrite(1);
  f.BlockWrite(zero.data(), 54);
  for (int r = 0; r < 241; ++r) f.BlockWrite(row.data(), 640);
  f.Close();
  const long length = 54 + 241 * 640;
  ASSERT_EQ(fs::file_size(folder / "PIC/IMAGE.IMG"), static_cast<std::uintmax_t>(length));

  // Opened again, the header record goes to the start; nothing is cut off.
  File h;
  h.Assign("pic\\image.img");
  h.Reset(54);
  h.Write(header.data());
  EXPECT_EQ(h.FilePos(), 1);
  h.Close();
  const std::string bytes = folder.ReadFile("PIC/IMAGE.IMG");
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(length));
  EXPECT_EQ(bytes.substr(0, 54), std::string(54, 0x42));
  EXPECT_EQ(bytes.substr(54, 640), std::string(640, 0x5A));
  EXPECT_EQ(bytes.back(), 0x5A);
}

TEST_F(FilesTest, RecordsSeekSizeTruncate) {
  File f;
  f.Assign("RECS.DAT");
  f.Rewrite(54);
  std::uint8_t rec[54];
  for (int i = 0; i < 5; ++i) {
    std::memset(rec, 'a' + i, sizeof rec);
    f.Write(rec);
  }
  EXPECT_EQ(f.FileSize(), 5);
  EXPECT_EQ(f.FilePos(), 5);
  EXPECT_TRUE(f.Eof());
  f.Seek(2);
  EXPECT_FALSE(f.Eof());
  f.Read(rec);  // reading right after writing
  EXPECT_EQ(rec[0], 'c');
  EXPECT_EQ(f.FilePos(), 3);
  std::memset(rec, 'X', sizeof rec);
  f.Write(rec);  // and writing right after reading
  f.Seek(3);
  f.Truncate();
  EXPECT_EQ(f.FileSize(), 3);
  f.Close();
  const std::string bytes = folder.ReadFile("RECS.DAT");
  EXPECT_EQ(bytes.size(), 3u * 54);
  EXPECT_EQ(bytes.substr(108, 54), std::string(54, 'c'));  // record 3 was cut off, not record 2
}

TEST_F(FilesTest, ReadOnlyFileReadsButRefusesWrites) {
  folder.WriteFile("VELDO30.EXE", "MZ");
  fs::permissions(folder / "VELDO30.EXE", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  SetIoChecking(false);
  File f;
  f.Assign("VELDO30.EXE");
  f.Reset(1);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.FileSize(), 2);
  char c = 0;
  f.Read(&c);
  EXPECT_EQ(c, 'M');
  f.Write("x");
  EXPECT_EQ(IOResult(), 5);
  f.Close();
  EXPECT_EQ(folder.ReadFile("VELDO30.EXE"), "MZ");
  f.Rewrite(1);
  EXPECT_EQ(IOResult(), 5);
  TextFile t;
  t.Assign("veldo30.exe");
  t.Append();
  EXPECT_EQ(IOResult(), 5);
  t.Reset();
  EXPECT_EQ(t.ReadLn(), "MZ");
  t.Close();
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(folder.ReadFile("VELDO30.EXE"), "MZ");
}

TEST_F(FilesTest, GetFTimeIsTheModificationTimeInLocalTime) {
  folder.WriteFile("VELDO30.EXE", "MZ");
  std::tm tm{};
  tm.tm_year = 1997 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 14;
  tm.tm_hour = 13;
  tm.tm_min = 37;
  tm.tm_sec = 42;
  tm.tm_isdst = -1;
  utimbuf times{std::mktime(&tm), std::mktime(&tm)};
  ASSERT_EQ(::utime((folder / "VELDO30.EXE").c_str(), &times), 0);
  File f;
  f.Assign("VELDO30.EXE");
  f.Reset(1);
  DateTime dt;
  UnpackTime(f.GetFTime(), dt);
  f.Close();
  EXPECT_EQ(dt.year, 1997);
  EXPECT_EQ(dt.month, 3);
  EXPECT_EQ(dt.day, 14);
  EXPECT_EQ(dt.hour, 13);
  EXPECT_EQ(dt.min, 37);
  EXPECT_EQ(dt.sec, 42);
}

// ---- a full disk ----

// A drive with 1000 bytes free (--free-space): a write takes what fits, as DOS writes it. A block
// write with a result counts the whole records written; any other write that does not fit is
// the disk write error 101. Erased and emptied files give their room back.
TEST_F(FilesTest, WritesPastTheFreeSpaceAreShort) {
  const std::string bytes(2000, 'w');
  struct Case {
    const char* what;
    std::function<void()> run;
    int code;          // IOResult at the end
    long long a_size;  // A.BIN's size at the end
  } cases[] = {
      {"block write with a result",
       [&] {
         File f;
         f.Assign("A.BIN");
         f.Rewrite(400);
         unsigned got = 9;
         f.BlockWrite(bytes.data(), 3, &got);
         EXPECT_EQ(got, 2u);
         f.BlockWrite(bytes.data(), 1, &got);
         EXPECT_EQ(got, 0u);
       },
       0, 1000},
      {"block write without a result",
       [&] {
         File f;
         f.Assign("A.BIN");
         f.Rewrite(1);
         f.BlockWrite(bytes.data(), 1500);
       },
       101, 1000},
      {"typed write",
       [&] {
         File f;
         f.Assign("A.BIN");
         f.Rewrite(600);
         f.Write(bytes.data());
         EXPECT_EQ(IOResult(), 0);
         f.Write(bytes.data());
       },
       101, 1000},
      {"text write after rewrite",
       [&] {
         TextFile t;
         t.Assign("A.BIN");
         t.Rewrite();
         t.WriteLn(bytes.substr(0, 998));
         EXPECT_EQ(IOResult(), 0);
         t.Write("x");
       },
       101, 1000},
      {"text writeln after append",
       [&] {
         folder.WriteFile("A.BIN", "");
         TextFile t;
         t.Assign("A.BIN");
         t.Append();
         EXPECT_EQ(IOResult(), 0);
         t.WriteLn(bytes.substr(0, 1200));
       },
       101, 1000},
      {"files share the room",
       [&] {
         File a, b;
         a.Assign("A.BIN");
         a.Rewrite(1);
         a.BlockWrite(bytes.data(), 600);
         b.Assign("B.BIN");
         b.Rewrite(1);
         unsigned got = 0;
         b.BlockWrite(bytes.data(), 600, &got);
         EXPECT_EQ(got, 400u);
       },
       0, 600},
      {"erase gives the room back",
       [&] {
         File a;
         a.Assign("B.BIN");
         a.Rewrite(1);
         a.BlockWrite(bytes.data(), 1000);
         a.Close();
         EraseFile("B.BIN");
         a.Assign("A.BIN");
         a.Rewrite(1);
         a.BlockWrite(bytes.data(), 1000);
       },
       0, 1000},
      {"rewrite and truncate give the room back",
       [&] {
         File a;
         a.Assign("A.BIN");
         a.Rewrite(1);
         a.BlockWrite(bytes.data(), 1000);
         a.Rewrite(1);
         a.BlockWrite(bytes.data(), 1000);
         a.Seek(200);
         a.Truncate();
         a.Seek(200);
         a.BlockWrite(bytes.data(), 800);
       },
       0, 1000},
      {"writing over what a file holds takes no room",
       [&] {
         File a;
         a.Assign("A.BIN");
         a.Rewrite(1);
         a.BlockWrite(bytes.data(), 1000);
         a.Seek(0);
         a.BlockWrite(bytes.data(), 1000);
       },
       0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folder / "A.BIN");
    fs::remove(folder / "B.BIN");
    Options o;
    o.Set("free-space", "1000");
    Start(o);
    SetIoChecking(false);
    c.run();
    EXPECT_EQ(IOResult(), c.code);
    EXPECT_EQ(static_cast<long long>(fs::file_size(folder / "A.BIN")), c.a_size);
  }
  EXPECT_EQ(DiskFree(0), 0);
}

TEST_F(FilesTest, AFullDiskWithCheckingOnIsRunTimeError101) {
  Options o;
  o.Set("free-space", "10");
  Start(o);
  TextFile t;
  t.Assign("LOG.TXT");
  t.Rewrite();
  ::testing::internal::CaptureStderr();
  try {
    t.WriteLn("more than ten bytes");
    ADD_FAILURE() << "no run-time error";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 101);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Runtime error 101: Disk write error (LOG.TXT)\n");
}

// The host refusing a write (no space: a file that is the host's full device; the file size
// limit of `ulimit -f`, in a child process) is the same short write, never a crash or a silent
// success.
TEST_F(FilesTest, TheHostRefusingAWriteIsAFullDisk) {
  SetIoChecking(false);
  fs::create_symlink("/dev/full", folder / "FULL.BIN");
  File f;
  f.Assign("FULL.BIN");
  f.Rewrite(1);
  ASSERT_EQ(IOResult(), 0);
  unsigned got = 9;
  f.BlockWrite("abc", 3, &got);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(IOResult(), 0);
  f.BlockWrite("abc", 3);
  EXPECT_EQ(IOResult(), 101);
  f.Close();
  TextFile t;
  t.Assign("FULL.BIN");
  t.Rewrite();
  t.WriteLn("x");
  EXPECT_EQ(IOResult(), 101);
  t.Close();

  const bool ok = testsupport::InChildProcess(
      [] {
        const std::string bytes(300, 'z');
        File f;
        f.Assign("LIMIT.BIN");
        f.Rewrite(100);
        unsigned got = 9;
        f.BlockWrite(bytes.data(), 3, &got);
        bool good = got == 1 && IOResult() == 0;
        f.BlockWrite(bytes.data(), 1);
        good = good && IOResult() == 101;
        f.Close();
        TextFile t;
        t.Assign("LIMIT.TXT");
        t.Rewrite();
        t.WriteLn(bytes);
        good = good && IOResult() == 101;
        return good;
      },
      [] {
        const rlimit limit{150, 150};
        setrlimit(RLIMIT_FSIZE, &limit);
      });
  EXPECT_TRUE(ok);
  EXPECT_EQ(fs::file_size(folder / "LIMIT.BIN"), 150u);  // what fitted below the limit
  EXPECT_EQ(fs::file_size(folder / "LIMIT.TXT"), 150u);
}

// ---- text files ----

TEST_F(FilesTest, ReadLnDropsTheRestOfALongLine) {
  folder.WriteFile("veldo.lsf", "ABCDEFGHIJ\r\nSECOND\nTHIRD\r\n\r\nLAST");
  TextFile t;
  t.Assign("VELDO.LSF");
  t.Reset();
  EXPECT_EQ(t.ReadLn(5), "ABCDE");
  EXPECT_EQ(t.ReadLn(5), "SECON");
  EXPECT_EQ(t.ReadLn(), "THIRD");
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(t.ReadLn(), "");
  EXPECT_EQ(t.ReadLn(), "LAST");
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.ReadLn(), "");  // at the end: empty, no error
  t.Close();
}

TEST_F(FilesTest, TextWriteRewriteAppend) {
  TextFile t;
  t.Assign("veldo30.cst");
  t.Rewrite();
  t.Write("65");
  t.WriteLn("535");
  t.Close();
  EXPECT_TRUE(fs::exists(folder / "VELDO30.CST"));  // created under the upper-case name
  t.Append();
  t.WriteLn();
  t.WriteLn("x");
  t.Close();
  EXPECT_EQ(folder.ReadFile("VELDO30.CST"), "65535\r\n\r\nx\r\n");
  t.Rewrite();  // replaces
  t.WriteLn("0");
  t.Close();
  EXPECT_EQ(folder.ReadFile("VELDO30.CST"), "0\r\n");
  t.Reset();
  EXPECT_EQ(t.ReadLn(60), "0");
  EXPECT_TRUE(t.Eof());
  t.Close();
}

}  // namespace
}  // namespace pc
