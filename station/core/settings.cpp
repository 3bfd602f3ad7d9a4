#include "station/core/settings.h"

#include "common/fileops/fileops.h"
#include "common/setupfile/setupread.h"
#include "pc/dos.h"
#include "pc/files.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "station/core/inputtext.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/timing.h"

namespace station {

std::int16_t ClockMhz = 0;
std::uint16_t AdResolution = 0;
std::int16_t ModeTimingTable[kModeTimingRows + 1][kModeTimingColumns + 1] = {};
std::uint16_t PortAddress = 0;
std::string DriverName;
std::string ViewfileFolder;
std::uint8_t GraphicsMode = 0;
std::uint16_t ScreenWidth = 0;
std::uint16_t ScreenHeight = 0;
std::string FaxBwTextFolder, FaxColorTextFolder, SstvBwTextFolder, SstvColorTextFolder;
std::string FaxBwPictureFolder, FaxColorPictureFolder, SstvBwPictureFolder, SstvColorPictureFolder;
std::string OwnCall;
std::uint8_t CwAtStart = 0, CwAtEnd = 0;
std::uint8_t StartMode = 0;
std::uint16_t CwToneHz = 800;
std::uint8_t ContestMode = 0;
std::uint8_t SaveBeforeTransmit = 0;
std::uint8_t RxAutostart = 0;
std::uint8_t CwIdOn = 1;
std::uint16_t ContestNumber = 0;
std::uint8_t ListContext = 0;

namespace {

// A folder or driver name as the station keeps it: the field's text upper-cased through InputText.
std::string UpcasedThroughInputText(const std::string& text) {
  InputText = text;
  UpcaseInputText();
  return InputText;
}

bool FileExists(const char* name, std::uint8_t attr) {
  pc::SearchRec rec;
  pc::FindFirst(name, attr, rec);
  return pc::DosError == 0;
}

[[noreturn]] void RunSetupFirst() {
  pc::ClrScr();
  pc::Write("Please run setup first !!!!\a");
  pc::Delay(4000);
  pc::Halt(0);
}

}  // namespace

void LoadSetupData() {
  if (!FileExists(kSetupFileName, pc::kArchive)) RunSetupFirst();

  // A file that ends before the last field is damaged and wants the setup program as a missing
  // one does.
  SetupImage image{};
  if (!ReadSetupImage(kSetupFileName, image)) RunSetupFirst();

  const SetupData d = DecodeSetupData(image);
  ClockMhz = d.ClockMhz;
  StrobeDelay = static_cast<std::uint16_t>(static_cast<std::int16_t>(d.ClockMhz / 3) + 1);
  AdResolution = d.AdResolution;
  for (int r = 1; r <= kModeTimingRows; ++r) {
    for (int c = 1; c <= kModeTimingColumns; ++c) ModeTimingTable[r][c] = d.ModeTimingTable[r][c];
  }
  PortAddress = d.PortAddress;
  DriverName = UpcasedThroughInputText(d.DriverName);
  ViewfileFolder = UpcasedThroughInputText(d.ViewfileFolder);
  if (ViewfileFolder.find('*') != std::string::npos) ViewfileFolder.clear();
  GraphicsMode = d.GraphicsMode;
  // The screen size must be one the station can draw on: narrower or lower than the catalogue's
  // 12 cells leaves cells without a pixel and FAX lines without slots, larger than the largest
  // display of the drivers (1024 x 768) asks for screen blocks no heap block holds. Any other
  // size (an emptied or damaged file) is taken as the setup program's default screen.
  constexpr std::uint16_t kSmallestScreen = 12, kWidestScreen = 1024, kHighestScreen = 768;
  const bool usable = d.ScreenWidth >= kSmallestScreen && d.ScreenHeight >= kSmallestScreen &&
                      d.ScreenWidth <= kWidestScreen && d.ScreenHeight <= kHighestScreen;
  ScreenWidth = usable ? d.ScreenWidth : SetupData{}.ScreenWidth;
  ScreenHeight = usable ? d.ScreenHeight : SetupData{}.ScreenHeight;
  FaxBwTextFolder = UpcasedThroughInputText(d.FaxBwTextFolder);
  FaxColorTextFolder = UpcasedThroughInputText(d.FaxColorTextFolder);
  SstvBwTextFolder = UpcasedThroughInputText(d.SstvBwTextFolder);
  SstvColorTextFolder = UpcasedThroughInputText(d.SstvColorTextFolder);
  FaxBwPictureFolder = UpcasedThroughInputText(d.FaxBwPictureFolder);
  FaxColorPictureFolder = UpcasedThroughInputText(d.FaxColorPictureFolder);
  SstvBwPictureFolder = UpcasedThroughInputText(d.SstvBwPictureFolder);
  SstvColorPictureFolder = UpcasedThroughInputText(d.SstvColorPictureFolder);
  OwnCall = d.OwnCall;  // kept as typed
  CwIdOn = 1;
  CwAtStart = d.CwAtStart;
  CwAtEnd = d.CwAtEnd;
  StartMode = d.StartMode;
  CwToneHz = d.CwToneHz;
  ContestMode = d.ContestMode;
  SaveBeforeTransmit = d.SaveBeforeTransmit;
  RxAutostart = d.RxAutostart != 0 ? 1 : 0;
  if (OwnCall.empty()) {
    OwnCall = kCreditCall;
    CwIdOn = 0;
    CwAtStart = 0;
    CwAtEnd = 0;
  }

  SetupAdConverter();
  if (ContestMode == 1) UpdateContestSerial();
}

std::string FolderForMode() {
  const std::uint16_t m = ModeNumber;
  const bool pictures = ListContext == 0 || ListContext == 5;
  if (m >= 1 && m <= 8) return pictures ? FaxBwPictureFolder : FaxBwTextFolder;
  if (m >= 17 && m <= 24) return pictures ? FaxColorPictureFolder : FaxColorTextFolder;
  if (m == 15 || m == 16) return pictures ? SstvBwPictureFolder : SstvBwTextFolder;
  if ((m >= 25 && m <= 30) || (m >= 33 && m <= 48)) return pictures ? SstvColorPictureFolder : SstvColorTextFolder;
  return {};
}

void UpdateContestSerial() {
  std::string line;
  if (FileExists(ContestSerialFile, pc::kArchive)) {
    pc::TextFile in;
    fileops::Quietly([&] {
      in.Assign(ContestSerialFile);
      in.Reset();
      if (in.IsOpen()) line = in.ReadLn(60);
      if (in.IsOpen()) in.Close();
    });
  }
  int code = 0;
  const long value = pc::Val(line, &code);
  ContestNumber = code == 0 ? static_cast<std::uint16_t>(value) : 0;
  if (LastKey.character == '+') ++ContestNumber;
  if (LastKey.character == '-') --ContestNumber;

  // The new number replaces the old only when written complete.
  const std::string temp = fileops::TempNameFor(ContestSerialFile);
  pc::TextFile out;
  int error = fileops::Quietly([&] {
    out.Assign(temp);
    out.Rewrite();
    if (!out.IsOpen()) return;
    out.WriteLn(pc::Str(ContestNumber));
    out.Close();
  });
  if (error == 0) {
    error = fileops::ReplaceFile(temp, ContestSerialFile);
  } else {
    fileops::Quietly([&] { pc::EraseFile(temp); });
  }
  if (error != 0) pc::Write("\a");
}

}  // namespace station
