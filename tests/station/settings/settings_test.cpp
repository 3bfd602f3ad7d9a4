#include "station/core/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/timing.h"
#include "station/main/state.h"
#include "station/pictures/chooserstate.h"
#include "tests/support/setup_file.h"
#include "tests/support/station_folder.h"

namespace station {
namespace {

using testsupport::SetupFile;
using testsupport::TempStationFolder;

struct RunOutcome {
  int code;
  std::string err;
};

RunOutcome RunInFolder(const TempStationFolder& folder, void (*program)()) {
  pc::Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  ::testing::internal::CaptureStderr();
  const int code = pc::RunProgramWith(o, pc::ProgramInfo{"VELDO30.EXE"}, program);
  return {code, ::testing::internal::GetCapturedStderr()};
}

// As at start-up: no key in LastKey.
void LoadOnly() {
  LastKey = KeyRecord{};
  LoadSetupData();
}

// Loads a setup file written from the given description; the settings stay in Settings.
RunOutcome Load(const SetupFile& file) {
  TempStationFolder folder;
  file.WriteTo(folder);
  return RunInFolder(folder, LoadOnly);
}

std::string ScreenRow(int row) {
  std::string text;
  for (int x = 1; x <= pc::kTextColumns; ++x) text += static_cast<char>(pc::TextCell(x, row) & 0xFF);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// ---- missing and short files ----

pc::Time g_end_time = 0;
void LoadAndNoteTime() {
  try {
    LoadSetupData();
  } catch (const pc::ProgramExit&) {
    g_end_time = pc::Now();
    throw;
  }
}

TEST(LoadSetupData, MissingFileAsksForSetupWaitsAndEndsWithCode0) {
  TempStationFolder folder;
  g_end_time = 0;
  const RunOutcome r = RunInFolder(folder, LoadAndNoteTime);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(ScreenRow(1), "Please run setup first !!!!");
  EXPECT_GE(g_end_time, pc::FromMillis(4000));
}

TEST(LoadSetupData, FileTooShortForItsFieldsAsksForSetupAsAMissingOneDoes) {
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{kSetupBytesNeeded - 1}}) {
    SCOPED_TRACE(length);
    SetupFile file;
    file.length = length;
    const RunOutcome r = Load(file);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ScreenRow(1), "Please run setup first !!!!");
  }
}

TEST(LoadSetupData, FilesOfJustTheFieldsOrLongerLoad) {
  for (std::size_t length : {std::size_t{kSetupBytesNeeded}, std::size_t{kSetupFileSize}, std::size_t{3000}}) {
    SetupFile file;
    file.data.StartMode = 17;
    file.length = length;
    ASSERT_EQ(Load(file).code, 0) << length;
    EXPECT_EQ(Settings.StartMode, 17) << length;
  }
}

// ---- fields ----

TEST(LoadSetupData, StrobeDelayIsClockMhzDiv3Plus1) {
  struct Case {
    std::int16_t mhz;
    std::uint16_t strobe;
  } cases[] = {{10, 4}, {0, 1}, {33, 12}, {2, 1}, {3, 2}, {-4, 0}, {-6, 0xFFFF}};
  for (const Case& c : cases) {
    SetupFile file;
    file.data.ClockMhz = c.mhz;
    ASSERT_EQ(Load(file).code, 0);
    EXPECT_EQ(StrobeDelay, c.strobe) << "ClockMhz " << c.mhz;
    EXPECT_EQ(Settings.ClockMhz, c.mhz);
  }
}

TEST(LoadSetupData, WordsAndBytesReachTheirSettings) {
  SetupFile file;
  file.data.AdResolution = 3;
  file.data.ModeTimingTable[1][1] = 111;
  file.data.ModeTimingTable[1][2] = -222;
  file.data.ModeTimingTable[16][1] = 333;
  file.data.ModeTimingTable[16][8] = -32768;
  file.data.PortAddress = 0x3BC;
  file.data.GraphicsMode = 4;
  file.data.ScreenWidth = 800;
  file.data.ScreenHeight = 600;
  file.data.OwnCall = "OZ1ABC";
  file.data.CwAtStart = 2;
  file.data.CwAtEnd = 1;
  file.data.StartMode = 48;
  file.data.CwToneHz = 1234;
  file.data.SaveBeforeTransmit = 1;
  ASSERT_EQ(Load(file).code, 0);
  EXPECT_EQ(Settings.AdResolution, 3);
  EXPECT_EQ(Settings.ModeTimingTable[1][1], 111);
  EXPECT_EQ(Settings.ModeTimingTable[1][2], -222);
  EXPECT_EQ(Settings.ModeTimingTable[16][1], 333);
  EXPECT_EQ(Settings.ModeTimingTable[16][8], -32768);
  EXPECT_EQ(Settings.ModeTimingTable[2][1], 0);
  EXPECT_EQ(Settings.PortAddress, 0x3BC);
  EXPECT_EQ(Settings.GraphicsMode, 4);
  EXPECT_EQ(Settings.ScreenWidth, 800);
  EXPECT_EQ(Settings.ScreenHeight, 600);
  EXPECT_EQ(Settings.CwAtStart, 2);
  EXPECT_EQ(Settings.CwAtEnd, 1);
  EXPECT_EQ(Settings.StartMode, 48);
  EXPECT_EQ(Settings.CwToneHz, 1234);
  EXPECT_EQ(Settings.ContestMode, 0);
  EXPECT_EQ(Settings.SaveBeforeTransmit, 1);
}

// A screen size the station cannot draw on (below the catalogue's 12 cells, 0 from an emptied
// file, or beyond the drivers' largest display) is taken as the default 640 x 480; the sizes at
// the limits are kept.
TEST(LoadSetupData, AScreenSizeOutsideTheDisplaysIsTakenAsTheDefault) {
  struct Case {
    std::uint16_t width, height, want_width, want_height;
  } cases[] = {
      {8, 480, 640, 480},    {640, 11, 640, 480},      {0, 0, 640, 480}, {0, 480, 640, 480},     {1025, 768, 640, 480},
      {1024, 769, 640, 480}, {65535, 65535, 640, 480}, {12, 12, 12, 12}, {1024, 768, 1024, 768}, {800, 600, 800, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    SetupFile file;
    file.data.ScreenWidth = c.width;
    file.data.ScreenHeight = c.height;
    ASSERT_EQ(Load(file).code, 0);
    EXPECT_EQ(Settings.ScreenWidth, c.want_width);
    EXPECT_EQ(Settings.ScreenHeight, c.want_height);
  }
}

TEST(LoadSetupData, DriverAndFoldersAreUpperCasedAndJoinedOverZeroBytes) {
  SetupFile file;
  file.PatchField(kFieldDriverName, std::string("hicol\0"
                                                "15",
                                                8));
  file.data.FaxBwTextFolder = "c:\\fbt\\";
  file.data.FaxColorTextFolder = "c:\\fct\\";
  file.data.SstvBwTextFolder = "c:\\sbt\\";
  file.data.SstvColorTextFolder = "c:\\sct\\";
  file.data.FaxBwPictureFolder = "c:\\fbp\\";
  file.data.FaxColorPictureFolder = "c:\\fcp\\";
  file.data.SstvBwPictureFolder = "c:\\sbp\\";
  file.PatchField(kFieldSstvColorPictureFolder, std::string("d:\\s\0\0cp\\\x86{", 11));
  file.data.ViewfileFolder = "c:\\view\\";
  ASSERT_EQ(Load(file).code, 0);
  EXPECT_EQ(Settings.DriverName, "HICOL15");
  EXPECT_EQ(Settings.ViewfileFolder, "C:\\VIEW\\");
  EXPECT_EQ(Settings.FaxBwTextFolder, "C:\\FBT\\");
  EXPECT_EQ(Settings.FaxColorTextFolder, "C:\\FCT\\");
  EXPECT_EQ(Settings.SstvBwTextFolder, "C:\\SBT\\");
  EXPECT_EQ(Settings.SstvColorTextFolder, "C:\\SCT\\");
  EXPECT_EQ(Settings.FaxBwPictureFolder, "C:\\FBP\\");
  EXPECT_EQ(Settings.FaxColorPictureFolder, "C:\\FCP\\");
  EXPECT_EQ(Settings.SstvBwPictureFolder, "C:\\SBP\\");
  EXPECT_EQ(Settings.SstvColorPictureFolder, "D:\\SCP\\\x8F[");
}

TEST(LoadSetupData, ViewfileFolderWithAnAsteriskIsEmptied) {
  for (const char* folder : {"*", "C:\\VIEW\\*.ST!", "*VIEW\\", "view*"}) {
    SetupFile file;
    file.data.ViewfileFolder = folder;
    ASSERT_EQ(Load(file).code, 0);
    EXPECT_EQ(Settings.ViewfileFolder, "") << folder;
  }
}

TEST(LoadSetupData, OwnCallIsKeptAsTypedOrReplacedWithMorseOff) {
  struct Case {
    std::string raw;  // the 10 bytes of the field
    std::string call;
    std::uint8_t cw_id_on, cw_at_start, cw_at_end;
  } cases[] = {
      {std::string("oz1abc\0\0\0\0", 10), "oz1abc", 1, 2, 1},
      {std::string("0123456789", 10), "0123456789", 1, 2, 1},
      {std::string("\0oz\0\0"
                   "9x\0\0\0",
                   10),
       "oz9x", 1, 2, 1},
      {std::string(10, '\0'), kCreditCall, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SetupFile file;
    file.data.CwAtStart = 2;
    file.data.CwAtEnd = 1;
    file.PatchField(kFieldOwnCall, c.raw);
    ASSERT_EQ(Load(file).code, 0);
    EXPECT_EQ(Settings.OwnCall, c.call);
    EXPECT_EQ(CwIdOn, c.cw_id_on) << c.call;
    EXPECT_EQ(Settings.CwAtStart, c.cw_at_start) << c.call;
    EXPECT_EQ(Settings.CwAtEnd, c.cw_at_end) << c.call;
  }
  EXPECT_LE(std::string(kCreditCall).size(), 10u);
}

TEST(LoadSetupData, AnyNonZeroAutostartByteSwitchesAutostartOn) {
  struct Case {
    std::uint8_t byte, flag;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {255, 1}};
  for (const Case& c : cases) {
    SetupFile file;
    file.data.RxAutostart = c.byte;
    ASSERT_EQ(Load(file).code, 0);
    EXPECT_EQ(Settings.RxAutostart, c.flag) << int{c.byte};
  }
}

// Snapshot of what the station keeps from a file, to compare two loads.
std::string KeptSettings() {
  std::string s = std::to_string(StrobeDelay) + "|" + std::to_string(Settings.AdResolution) + "|" +
                  std::to_string(Settings.PortAddress) + "|" + Settings.DriverName + "|" + Settings.ViewfileFolder +
                  "|" + std::to_string(Settings.GraphicsMode) + "|" + std::to_string(Settings.ScreenWidth) + "x" +
                  std::to_string(Settings.ScreenHeight) + "|" + Settings.FaxBwTextFolder + Settings.FaxColorTextFolder +
                  Settings.SstvBwTextFolder + Settings.SstvColorTextFolder + Settings.FaxBwPictureFolder +
                  Settings.FaxColorPictureFolder + Settings.SstvBwPictureFolder + Settings.SstvColorPictureFolder +
                  "|" + Settings.OwnCall + "|" + std::to_string(Settings.CwAtStart) + std::to_string(Settings.CwAtEnd) +
                  std::to_string(CwIdOn) + "|" + std::to_string(Settings.StartMode) + "|" +
                  std::to_string(Settings.CwToneHz) + "|" + std::to_string(Settings.ContestMode) +
                  std::to_string(Settings.SaveBeforeTransmit) + std::to_string(Settings.RxAutostart);
  for (int r = 1; r <= kModeTimingRows; ++r) {
    for (int c = 1; c <= kModeTimingColumns; ++c) s += "," + std::to_string(Settings.ModeTimingTable[r][c]);
  }
  return s;
}

TEST(LoadSetupData, ReservedBytesAndPaddingHaveNoEffect) {
  SetupFile plain;
  plain.data.DriverName = "HICOL";
  plain.data.OwnCall = "OZ1ABC";
  plain.data.StartMode = 27;
  ASSERT_EQ(Load(plain).code, 0);
  const std::string expected = KeptSettings();

  SetupFile noisy = plain;
  for (unsigned offset : {2u, 3u, 314u, 315u, 317u, 318u, 319u, 320u, 321u, 322u, 323u, 540u, 541u, 542u}) {
    noisy.patches[offset] = 0xA5;
  }
  for (unsigned offset = 549; offset < kSetupFileSize; ++offset)
    noisy.patches[offset] = static_cast<std::uint8_t>(offset);
  ASSERT_EQ(Load(noisy).code, 0);
  EXPECT_EQ(KeptSettings(), expected);
}

// ---- converter settings ----

TEST(LoadSetupData, ConverterFollowsAdResolutionAndKeepsItOutsideOneToThree) {
  struct Case {
    std::uint16_t resolution;
    std::uint8_t mask;
  } cases[] = {{1, 0x78}, {2, 0x78}, {3, 0x7C}, {15, 0x7C}};  // 15 keeps the 5-bit settings of before
  for (const Case& c : cases) {
    SetupFile file;
    file.data.AdResolution = c.resolution;
    ASSERT_EQ(Load(file).code, 0);
    EXPECT_EQ(AdMask, c.mask) << c.resolution;
  }
}

// ---- folder by mode ----

TEST(FolderForMode, PicturesForReceivedAndReplayListsCompositionsOtherwise) {
  Settings.FaxBwPictureFolder = "FBP\\";
  Settings.FaxColorPictureFolder = "FCP\\";
  Settings.SstvBwPictureFolder = "SBP\\";
  Settings.SstvColorPictureFolder = "SCP\\";
  Settings.FaxBwTextFolder = "FBT\\";
  Settings.FaxColorTextFolder = "FCT\\";
  Settings.SstvBwTextFolder = "SBT\\";
  Settings.SstvColorTextFolder = "SCT\\";
  struct Case {
    std::uint16_t mode;
    const char* pictures;
    const char* texts;
  } cases[] = {
      {0, "", ""},
      {1, "FBP\\", "FBT\\"},
      {8, "FBP\\", "FBT\\"},
      {9, "", ""},
      {14, "", ""},
      {15, "SBP\\", "SBT\\"},
      {16, "SBP\\", "SBT\\"},
      {17, "FCP\\", "FCT\\"},
      {24, "FCP\\", "FCT\\"},
      {25, "SCP\\", "SCT\\"},
      {30, "SCP\\", "SCT\\"},
      {31, "", ""},
      {32, "", ""},
      {33, "SCP\\", "SCT\\"},
      {48, "SCP\\", "SCT\\"},
      {49, "", ""},
      {65535, "", ""},
  };
  for (const Case& c : cases) {
    ModeNumber = c.mode;
    for (std::uint8_t context : {0, 5}) {
      ListContext = context;
      EXPECT_EQ(FolderForMode(), c.pictures) << "mode " << c.mode << " context " << int{context};
    }
    for (std::uint8_t context : {1, 2, 3, 4, 6}) {
      ListContext = context;
      EXPECT_EQ(FolderForMode(), c.texts) << "mode " << c.mode << " context " << int{context};
    }
  }
}

// ---- contest serial file ----

struct ContestCase {
  bool file_exists;
  std::string content;
  std::uint8_t key;
  std::uint16_t number;
  std::string written;
};
ContestCase g_contest;

void StepContest() {
  ResetStationState();
  LastKey.character = g_contest.key;
  UpdateContestSerial();
}

TEST(UpdateContestSerial, ReadsStepsWithWrapAroundAndWritesBack) {
  const ContestCase cases[] = {
      {false, "", 0, 0, "0\r\n"},
      {false, "", '+', 1, "1\r\n"},
      {true, "", '+', 1, "1\r\n"},
      {true, "0\r\n", '-', 65535, "65535\r\n"},
      {true, "65535\r\n", 0, 65535, "65535\r\n"},
      {true, "65535\r\n", '+', 0, "0\r\n"},
      {true, "  12\r\n", '+', 13, "13\r\n"},
      {true, "  12", 'x', 12, "12\r\n"},
      {true, "41\r\n7\r\n", '-', 40, "40\r\n"},
      {true, "12a\r\n", '+', 1, "1\r\n"},
      {true, "abc\r\n", 0, 0, "0\r\n"},
  };
  for (const ContestCase& c : cases) {
    TempStationFolder folder;
    if (c.file_exists) folder.WriteFile(ContestSerialFile, c.content);
    g_contest = c;
    ASSERT_EQ(RunInFolder(folder, StepContest).code, 0);
    EXPECT_EQ(ContestNumber, c.number) << "'" << c.content << "' key " << c.key;
    EXPECT_EQ(folder.ReadFile(ContestSerialFile), c.written) << "'" << c.content << "' key " << c.key;
  }
}

TEST(LoadSetupData, ContestModeReadsAndWritesBackTheSerialFile) {
  for (std::uint8_t mode : {1, 2}) {
    TempStationFolder folder;
    SetupFile file;
    file.data.ContestMode = mode;
    file.WriteTo(folder);
    folder.WriteFile(ContestSerialFile, "  77");
    ASSERT_EQ(RunInFolder(folder, LoadOnly).code, 0);
    EXPECT_EQ(folder.ReadFile(ContestSerialFile), mode == 1 ? "77\r\n" : "  77") << int{mode};
  }
  TempStationFolder folder;
  SetupFile file;
  file.data.ContestMode = 1;
  file.WriteTo(folder);
  ASSERT_EQ(RunInFolder(folder, LoadOnly).code, 0);
  EXPECT_EQ(folder.ReadFile(ContestSerialFile), "0\r\n");
  EXPECT_EQ(ContestNumber, 0);
}

}  // namespace
}  // namespace station
