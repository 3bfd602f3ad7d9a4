// The station program from start to return to DOS: start-up steps, title screen with the
// free-disk check, main loop, shutdown.
#include "station/main/startup.h"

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
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/edition.h"
#include "station/main/dispatch.h"
#include "station/main/state.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/lastsaved.h"
#include "station/receive/avt.h"
#include "station/receive/faxbw.h"
#include "station/receive/faxcolor.h"
#include "station/receive/sstvbw.h"
#include "station/receive/sstvfree.h"
#include "station/receive/sstvsynced.h"
#include "station/screen/rxframe.h"
#include "station/screen/sstvline.h"

namespace station {

namespace {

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
     " ###        ### ", "  ###      ###  ", "   ###    ###   ", "    ###  ###    ", "     ######     ",
     "      ####      "},
    {"################",  // E
     "####            ", "####            ", "############    ", "####            ", "####            ",
     "################"},
    {"####            ",  // L
     "####            ", "####            ", "####            ", "####            ", "####            ",
     "################"},
    {"###########     ",  // D
     "####       ###  ", "####         ###", "####         ###", "####         ###", "####       ###  ",
     "###########     "},
    {"   ##########   ",  // O
     " ####      #### ", "####        ####", "####        ####", "####        ####", " ####      #### ",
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

void TitleScreen() {
  pc::TextColor(14);
  pc::TextBackground(1);
  pc::ClrScr();
  for (int row = 0; row < kBannerRows; ++row) {
    pc::GotoXY(20, 5 + row);
    pc::Write(BannerRow(row));
  }
  textscreen::WriteLineAt(0, 16, kEdition.edition_line);
  pc::TextColor(10);
  textscreen::WriteLineAt(0, 22, VersionText());

  // The screen image file is rewritten in place, so its length counts as free space.
  std::int32_t size = 0;
  pc::SearchRec rec;
  pc::FindFirst(ScreenImageFile, pc::kAnyFile, rec);
  if (pc::DosError == 0) size = rec.size;
  if (pc::DiskFree(0) < kEdition.minimum_disk_space - size) {
    textscreen::WriteLineAt(0, 18, "INSUFFICIENT DISK SPACE!!");
    textscreen::WriteLineAt(0, 20, std::string(kEdition.minimum_disk_text) + kBel);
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
  Settings.CwToneHz = 800;
  LastKey = KeyRecord{};
  ListContext = 0;
  AbortFlag = 0;
  Settings.RxAutostart = 0;
  Settings.SaveBeforeTransmit = 0;
  Settings.ContestMode = 0;
  ContestNumber = 0;
  ExtraShift = 0;
  ChosenFileName.clear();
  FileMask.clear();
  Settings.DriverName.clear();
  ClearTxText();
  ResetPicture(0, 0, 0, 1);
  ScreenImageSaved = 0;
  LastSavedName.clear();
  CurrentPictureName.clear();
  ChooserAutoSelect = 0;
  ChooserPage = 0;
  ChooserCursor = ChooserCursorRecord{};
  Interlace = kEdition.start_interlace;
  Segment1Start = 2;
  MeasuredLineLength = 630;
}

void MainProgram() {
  // A run in a process that ran the station before (tests, benchmarks) starts as a fresh load.
  ResetStationState();
  SetTimerDivisor(65535);
  TitleScreen();
  ToneOff();
  InitDefaults();
  SetupAdConverter();
  LoadSetupData();

  GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver(Settings.DriverName, nullptr));
  GraphMode = Settings.GraphicsMode;

  DisplayLayout = 1;
  PictureX = 0;
  PictureY = 0;

  ModeNumber = Settings.StartMode;
  LastLineQuotient = 0;
  SetModeParameters(ModeNumber);

  // Start-up runs the FAX rate whatever the start mode; a mode with its own divisor gets it at
  // the first mode change or from its receive loop.
  PitDivisor = 37289;
  DisplayLayout = 1;
  EffectiveDivisor = static_cast<std::uint16_t>(PitDivisor + RxTimerOffset);
  SetTimerDivisor(EffectiveDivisor);
  if (Settings.SaveBeforeTransmit == 1) LoadLastSaved();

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
