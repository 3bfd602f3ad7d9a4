// The station program from start to return to DOS: start-up steps, title screen with the
// free-disk check, main loop, shutdown; and the services every screen uses.
#include "station/core/startup.h"

#include <array>
#include <cstdint>
#include <string>

#include "common/textscreen/textscreen.h"
#include "pc/bios.h"
#include "pc/bus.h"
#include "pc/dos.h"
#include "pc/files.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/modeselect.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/edition.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/lastsaved.h"
#include "station/receive/avt.h"
#include "station/receive/faxbw.h"
#include "station/receive/faxcolor.h"
#include "station/receive/sstvbw.h"
#include "station/receive/rxframe.h"
#include "station/receive/sstvfree.h"
#include "station/receive/sstvline.h"
#include "station/receive/sstvsynced.h"

namespace station {

KeyRecord LastKey;

std::uint16_t GraphDriver = 0;
std::uint16_t GraphMode = 0;
std::uint16_t MaxColor = 0;
std::uint16_t MaxX = 0;
std::uint16_t MaxY = 0;

std::string RtcDateText;
std::uint16_t RtcHour = 0, RtcMinute = 0, RtcSecond = 0, RtcHundredths = 0;
std::uint16_t RtcYear = 0, RtcMonth = 0, RtcDay = 0;

namespace {

// The texts that differ between the two editions.
constexpr const char* kProgramFile = kPaletteEdition ? "VELDO14.EXE" : "VELDO30.EXE";
constexpr const char* kEditionLine = kPaletteEdition ? "2 5 6    c o l o u r" : "3 2 7 6 8    c o l o u r";
constexpr const char* kVersionStart = kPaletteEdition ? "FAX PROGRAM VERSION 1.41   " : "FAX PROGRAM VERSION 3.01   ";
constexpr std::int32_t kMinimumDiskSpace = kPaletteEdition ? 250000 : 500000;
constexpr const char* kMinimumDiskText =
    kPaletteEdition ? "MINIMUM DISK SPACE 250.000 Bytes" : "MINIMUM DISK SPACE 500.000 Bytes";
constexpr const char* kCreditText = "   SSTV and FAX for radio amateurs";

constexpr std::array<const char*, 12> kMonthNameTable = {
    "Jan.", "Feb.", "Marts", "April", "May", "June", "July", "Aug.", "Sept.", "Oct.", "Nov.", "Dec."};

constexpr char kBel = 7;
constexpr std::uint8_t kEsc = 27;

// The banner's letters on a grid of half cells: each letter 8 text columns (16 halves) wide and
// 7 rows high, '#' a filled half. A cell with both halves filled is a full block, with one half
// a half block, so the slopes of V, D and O move in half-column steps.
constexpr int kBannerRows = 7;
constexpr int kLetterHalves = 16;
using Letter = std::array<const char*, kBannerRows>;
constexpr std::array<Letter, 5> kBannerLetters = {{
    {"###          ###",  // V
     " ###        ### ",
     "  ###      ###  ",
     "   ###    ###   ",
     "    ###  ###    ",
     "     ######     ",
     "      ####      "},
    {"################",  // E
     "####            ",
     "####            ",
     "############    ",
     "####            ",
     "####            ",
     "################"},
    {"####            ",  // L
     "####            ",
     "####            ",
     "####            ",
     "####            ",
     "####            ",
     "################"},
    {"###########     ",  // D
     "####       ###  ",
     "####         ###",
     "####         ###",
     "####         ###",
     "####       ###  ",
     "###########     "},
    {"   ##########   ",  // O
     " ####      #### ",
     "####        ####",
     "####        ####",
     "####        ####",
     " ####      #### ",
     "   ##########   "},
}};

constexpr char kFullBlock = static_cast<char>(0xDB);
constexpr char kLeftHalf = static_cast<char>(0xDD);
constexpr char kRightHalf = static_cast<char>(0xDE);

// One banner row of 44 characters: the five letters with one blank column between them.
std::string BannerRow(int row) {
  std::string text;
  for (std::size_t l = 0; l < kBannerLetters.size(); ++l) {
    if (l > 0) text += ' ';
    const char* halves = kBannerLetters[l][static_cast<std::size_t>(row)];
    for (int c = 0; c < kLetterHalves; c += 2) {
      bool left = halves[c] == '#';
      bool right = halves[c + 1] == '#';
      text += left && right ? kFullBlock : left ? kLeftHalf : right ? kRightHalf : ' ';
    }
  }
  return text;
}

// Two digits with a leading "0" below 10.
std::string TwoDigits(std::uint16_t v) {
  std::string s = pc::Str(v);
  return v < 10 ? "0" + s : s;
}

std::uint8_t ReadCmosRegister(std::uint8_t r) {
  pc::OutPort(0x70, r);
  return pc::InPort(0x71);
}

// The receive loop of the current mode, one test after the other as the mode stands at each
// test (a loop that detects a new mode is followed by the loop of that mode when it comes later).
void RunReceiveLoops() {
  // Receive loops of the modes go here, in this order:
  //   ModeNumber <= 8: ReceiveFaxBw; 15, 16: ReceiveSstvBw; 25, 26: ReceiveSstvSynced;
  //   27..30: ReceiveSstvFreeRun; 17..22: ReceiveFaxColor; 33, 34: ReceiveAvt.
  // Until they exist every pass is HandleGlobalKeys alone, which waits for a key.
  if (ModeNumber <= 8) ReceiveFaxBw();
  if (ModeNumber == 15 || ModeNumber == 16) ReceiveSstvBw();
  if (ModeNumber == 25 || ModeNumber == 26) ReceiveSstvSynced();
  if (ModeNumber >= 27 && ModeNumber <= 30) ReceiveSstvFreeRun();
  if (ModeNumber >= 17 && ModeNumber <= 22) ReceiveFaxColor();
  if (ModeNumber == 33 || ModeNumber == 34) ReceiveAvt();
}

}  // namespace

std::string VersionText() {
  pc::File program;
  program.Assign(kProgramFile);
  program.Reset(1);
  std::uint32_t stamp = program.GetFTime();
  program.Close();
  pc::DateTime dt;
  pc::UnpackTime(stamp, dt);
  std::string month = dt.month >= 1 && dt.month <= 12 ? kMonthNameTable[dt.month - 1u] : "";
  std::string text = std::string(kVersionStart) + pc::Str(dt.day, 2) + "." + month + " " + pc::Str(dt.year) + kCreditText;
  return text.substr(0, 80);
}

void TitleScreen() {
  pc::TextColor(14);
  pc::TextBackground(1);
  pc::ClrScr();
  for (int row = 0; row < kBannerRows; ++row) {
    pc::GotoXY(20, 5 + row);
    pc::Write(BannerRow(row));
  }
  textscreen::WriteLineAt(0, 16, kEditionLine);
  pc::TextColor(10);
  textscreen::WriteLineAt(0, 22, VersionText());

  // The screen image file is rewritten in place, so its length counts as free space.
  std::int32_t size = 0;
  pc::SearchRec rec;
  pc::FindFirst(ScreenImageFile, pc::kAnyFile, rec);
  if (pc::DosError == 0) size = rec.size;
  if (pc::DiskFree(0) < kMinimumDiskSpace - size) {
    textscreen::WriteLineAt(0, 18, "INSUFFICIENT DISK SPACE!!");
    textscreen::WriteLineAt(0, 20, std::string(kMinimumDiskText) + kBel);
    pc::Halt(0);
  }

  // A key ends the wait but stays in the buffer: it is the main loop's first command.
  int counter = 0;
  do {
    ++counter;
    pc::Delay(30);
  } while (!pc::KeyPressed() && counter <= 50);

  pc::TextColor(7);
  pc::TextBackground(0);
  pc::ClrScr();
}

void InitDefaults() {
  StrobeDelay = 10;
  TicksPerLine = 16;
  CwIdOn = 1;
  CwToneHz = 800;
  LastKey = KeyRecord{};
  ListContext = 0;
  AbortFlag = 0;
  RxAutostart = 0;
  SaveBeforeTransmit = 0;
  ContestMode = 0;
  ContestNumber = 0;
  ExtraShift = 0;
  ChosenFileName.clear();
  FileMask.clear();
  DriverName.clear();
  ClearTxText();
  ResetPicture(0, 0, 0, 1);
  ScreenImageSaved = 0;
  LastSavedName.clear();
  CurrentPictureName.clear();
  ChooserAutoSelect = 0;
  ChooserPage = 0;
  ChooserCursor = ChooserCursorRecord{};
  Interlace = 1;
  Segment1Start = 2;
  MeasuredLineLength = 630;
}

void GraphicsOn(std::uint16_t driver, std::uint16_t mode) {
  pc::DirectVideo = false;
  int d = static_cast<std::int16_t>(driver);
  int m = static_cast<std::int16_t>(mode);
  pc::InitGraph(d, m, "");
  int result = pc::GraphResult();
  if (result != pc::grOk) {
    pc::GotoXY(1, 11);
    pc::Writeln(std::string("Please run KIRPO") + kEditionDigits + ".EXE !!!" + kBel);
    pc::Writeln();
    pc::Writeln("Graphic error: " + pc::GraphErrorMsg(result) + kBel);
    pc::Writeln();
    pc::Halt(1);
  }
  pc::ClearDevice();
  MaxColor = static_cast<std::uint16_t>(pc::GetMaxColor());
  MaxX = static_cast<std::uint16_t>(pc::GetMaxX());
  MaxY = static_cast<std::uint16_t>(pc::GetMaxY());
}

void GraphicsOff() {
  pc::CloseGraph();
  pc::Registers regs;
  regs.ax = 0x0003;
  pc::Intr(0x10, regs);
  pc::TextColor(15);
  pc::TextBackground(0);
  std::uint8_t start_mode = pc::StartupVideoMode();
  pc::TextColor(start_mode == 1 || start_mode == 3 ? 14 : 15);
  pc::ClrScr();
}

void ReadKeyCode() {
  LastKey.character = 0;
  LastKey.code = 0;
  std::uint8_t c = pc::ReadKey();
  if (c != 0) {
    LastKey.character = c;
    LastKey.extended = 0;
  } else {
    LastKey.extended = 1;
    LastKey.code = pc::ReadKey();
  }
}

void ReadRtc() {
  std::array<std::uint16_t, 10> value{};
  for (std::uint8_t r = 0; r <= 9; ++r) {
    std::uint8_t raw = ReadCmosRegister(r);
    std::uint8_t decoded = static_cast<std::uint8_t>((raw & 0x0F) + 10 * (raw >> 4));
    LineBuffer[r][0] = raw;
    LineBuffer[r][1] = decoded;
    value[r] = decoded;
  }
  RtcSecond = value[0];
  RtcMinute = value[2];
  RtcHour = value[4];
  RtcDay = value[7];
  RtcMonth = value[8];
  RtcYear = static_cast<std::uint16_t>(1900 + value[9]);
  RtcHundredths = 0;
  RtcDateText = TwoDigits(value[9]) + TwoDigits(RtcMonth) + TwoDigits(RtcDay) + "  " + TwoDigits(RtcHour) + ":" +
                TwoDigits(RtcMinute);
}

void RestoreDosClock() {
  SetTimerDivisor(65535);
  ReadRtc();
  pc::SetTime(RtcHour, RtcMinute, RtcSecond, 0);
  pc::SetDate(RtcYear, RtcMonth, RtcDay);  // DOS keeps its date for years outside 1980..2099
}

void MainProgram() {
  SetTimerDivisor(65535);
  TitleScreen();
  ToneOff();
  InitDefaults();
  SetupAdConverter();
  LoadSetupData();

  GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver(DriverName, nullptr));
  GraphMode = GraphicsMode;

  DisplayLayout = 1;
  PictureX = 0;
  PictureY = 0;

  ModeNumber = StartMode;
  LastLineQuotient = 0;
  SetModeParameters(ModeNumber);

  // Start-up runs the FAX rate whatever the start mode; a mode with its own divisor gets it at
  // the first mode change or from its receive loop.
  PitDivisor = 37289;
  DisplayLayout = 1;
  EffectiveDivisor = static_cast<std::uint16_t>(PitDivisor + RxTimerOffset);
  SetTimerDivisor(EffectiveDivisor);
  if (SaveBeforeTransmit == 1) LoadLastSaved();

  do {
    RunReceiveLoops();
    HandleGlobalKeys();
  } while (LastKey.character != kEsc);

  const bool recorded = SaveLastSavedOnExit();
  GraphicsOff();
  ToneOff();
  RestoreDosClock();
  pc::TextColor(7);
  pc::ClrScr();
  pc::TextColor(7);
  pc::TextBackground(0);
  pc::ClrScr();
  // Left on the screen after the end, as a run-time error's report would be.
  if (!recorded) {
    pc::Writeln(std::string(LastSavedFileList) + " not written: the last saved pictures are not recorded.");
  }
}

}  // namespace station
