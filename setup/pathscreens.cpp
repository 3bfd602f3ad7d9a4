// Menus 4 to 6: the folders, the call sign with the Morse options, the start-up defaults.
#include "common/fileops/fileops.h"
#include "pc/dos.h"
#include "pc/files.h"
#include "pc/runtime.h"
#include "common/textscreen/textscreen.h"
#include "setup/setup.h"

namespace setup {

namespace {

constexpr char kEndScan = 79;
constexpr char kDownScan = 80;
const std::string kEndKeys = {kEndScan, kDownScan};

bool EndedWith(char scan) {
  return textscreen::EditKeyExtended == 1 && textscreen::EditKeyScan == static_cast<std::uint8_t>(scan);
}

struct FolderLine {
  const char* label;
  std::string station::SetupData::*field;
};

const FolderLine kFolderLines[9] = {
    {"FAX B/W transmittingtext.........: ", &station::SetupData::FaxBwTextFolder},
    {"FAX color transmittingtext.......: ", &station::SetupData::FaxColorTextFolder},
    {"SSTV B/W transmittingtext........: ", &station::SetupData::SstvBwTextFolder},
    {"SSTV color transmittingtext......: ", &station::SetupData::SstvColorTextFolder},
    {"FAX B/W received pictures........: ", &station::SetupData::FaxBwPictureFolder},
    {"FAX color received pictures......: ", &station::SetupData::FaxColorPictureFolder},
    {"SSTV B/W received pictures.......: ", &station::SetupData::SstvBwPictureFolder},
    {"SSTV color received pictures.....: ", &station::SetupData::SstvColorPictureFolder},
    {"SSTV view files .................: ", &station::SetupData::ViewfileFolder},
};

std::string OnOff(std::uint8_t value) { return value == 1 ? "ON " : "OFF"; }

// Space steps the setting, every key keeps it to 0 or 1, Enter accepts. The help lines, what
// the setting is about (row 23, none when null) and how to choose (row 24), stand meanwhile.
void ToggleSetting(int row, const char* label, std::uint8_t& value, const char* about, const char* choice) {
  if (about != nullptr) textscreen::WriteLineAt(0, 23, about);
  textscreen::WriteLineAt(0, 24, choice);
  textscreen::WriteLineAt(0, 25, "Accept press <Enter> key");
  std::uint8_t key = 0;
  do {
    pc::TextColor(10);
    textscreen::WriteLineAt(10, row, std::string(label) + OnOff(value));
    key = pc::ReadKey();
    if (key == ' ') ++value;
    value &= 1;
  } while (key != 13);
  pc::TextColor(15);
  textscreen::WriteLineAt(10, row, std::string(label) + OnOff(value));
  textscreen::WriteLineAt(1, 24, "");
  textscreen::WriteLineAt(1, 25, "");
  if (about != nullptr) textscreen::WriteLineAt(1, 23, "");
}

}  // namespace

void MakeFolderReport(const std::string& folder) {
  std::string copy = folder;
  if (!copy.empty() && copy.back() == '\\') copy.pop_back();
  textscreen::WriteLineAt(1, 25, "");
  if (copy.empty() || copy.find('*') != std::string::npos) return;
  // A folder that cannot be made (it exists, its parent is missing, it lies outside the station
  // folder) is passed over silently.
  if (fileops::Quietly([&] { pc::MkDir(copy); }) != 0) return;
  textscreen::WriteLineAt(1, 25, "CREATED " + copy);
}

void PathScreen() {
  SetupHeader();
  const char* const intro[7] = {
      "Enter  Drive and Path for your files.",
      "",
      kExampleFolderLine,
      "",
      "Remember max. 25 character and the last character must be \\",
      "Enter  *  for default drive and path ",
      "Press <End> key for EXIT",
  };
  for (int i = 0; i < 7; ++i) textscreen::WriteLineAt(1, 4 + i, intro[i]);
  for (int i = 0; i < 9; ++i) {
    textscreen::WriteLineAt(1, 12 + i, std::string(kFolderLines[i].label) + Setup.*kFolderLines[i].field);
  }
  for (int i = 0; i < 9; ++i) {
    std::string& field = Setup.*kFolderLines[i].field;
    AnswerText = textscreen::EditLine(36, 12 + i, 41, 0, "", field, "", kEndKeys).substr(0, 40);
    if (EndedWith(kEndScan)) return;
    AnswerText = textscreen::UpcaseName(AnswerText);
    if (i > 0 && AnswerWithin("qQ")) return;
    if (!AnswerText.empty() && AnswerText.back() != '\\' && AnswerText.size() < 40) AnswerText += '\\';
    if (!AnswerText.empty() || (i == 0 && EndedWith(kDownScan))) field = AnswerText;
    if (AnswerText.find('*') != std::string::npos) field.clear();
    MakeFolderReport(field);
  }
}

void CallScreen() {
  SetupHeader();
  Setup.OwnCall =
      textscreen::EditLine(10, 8, 10, 0, "Enter your call ......: ", Setup.OwnCall, "", kEndKeys).substr(0, 40);
  if (EndedWith(kEndScan)) return;
  if (Setup.OwnCall.empty()) {
    Setup.CwAtStart = 0;
    Setup.CwAtEnd = 0;
    return;
  }
  const std::string quote = "\"";
  const std::string& call = Setup.OwnCall;
  textscreen::WriteLineAt(5, 20, "0: No CW transmit in start of picture");
  textscreen::WriteLineAt(5, 21, "1: Transmit " + quote + "DE " + call + quote + " in start of picture");
  textscreen::WriteLineAt(5, 22, "2: Transmit " + quote + "QSO partner CALL DE " + call + " in start of picture");
  textscreen::WriteLineAt(10, 10, "Select no: ");
  pc::Write(Setup.CwAtStart);
  WriteBackspaces(1);
  ReadAnswer();
  if (!AnswerText.empty()) Setup.CwAtStart = static_cast<std::uint8_t>(pc::Val(AnswerText));

  textscreen::WriteLineAt(5, 20, "0: No CW transmit with end of picture transmission");
  textscreen::WriteLineAt(5, 21, "1: Transmit " + quote + "DE " + call + " with end of picture transmission");
  textscreen::WriteLineAt(5, 22,
                          "2: Transmit " + quote + "QSO partner CALL DE " + call + " with end of picture transmission");
  textscreen::WriteLineAt(10, 12, "Select no: ");
  pc::Write(Setup.CwAtEnd);
  WriteBackspaces(1);
  ReadAnswer();
  if (!AnswerText.empty()) Setup.CwAtEnd = static_cast<std::uint8_t>(pc::Val(AnswerText));

  if (Setup.CwAtStart != 0 || Setup.CwAtEnd != 0) {
    textscreen::WriteLineAt(0, 20, "Enter frequency for CW signal in Hz");
    textscreen::WriteLineAt(1, 21, "");
    textscreen::WriteLineAt(1, 22, "");
    textscreen::WriteLineAt(10, 14, "Enter frequency: ");
    pc::Write(Setup.CwToneHz);
    pc::GotoXY(27, 14);
    ReadAnswer();
    if (!AnswerText.empty()) Setup.CwToneHz = static_cast<std::uint16_t>(pc::Val(AnswerText));
  }
  textscreen::WriteLineAt(0, 24, "PLEASE WAIT");
  pc::Delay(2000);
}

std::string StartModeCaption(std::uint8_t mode) {
  int row = mode > 16 ? mode - 16 : mode;
  if (row < 1 || row > 16) return "";
  return SetupModeNameTable[row - 1];
}

void StartDefaultsScreen() {
  SetupHeader();
  textscreen::HideCursor();
  textscreen::WriteLineAt(0, 3, "D E F A U L T   S T A R T I N G   S E T T I N G");
  const char* const start_label = "Starting up mode..................: ";
  const char* const contest_label = "Contest mode   ON/OFF ............: ";
  const char* const save_label = "Saving pictures before transmit...: ";
  const char* const auto_label = "RX autostart, mode detect & moving: ";
  textscreen::WriteLineAt(10, 9, start_label + pc::Str(Setup.StartMode, 3));
  textscreen::WriteLineAt(10, 11, contest_label + OnOff(Setup.ContestMode));
  textscreen::WriteLineAt(10, 13, save_label + OnOff(Setup.SaveBeforeTransmit));
  textscreen::WriteLineAt(10, 15, auto_label + OnOff(Setup.RxAutostart));

  for (;;) {
    pc::TextColor(10);
    textscreen::WriteLineAt(10, 9, start_label + pc::Str(Setup.StartMode, 3));
    textscreen::WriteLineAt(0, 24, StartModeCaption(Setup.StartMode));
    pc::GotoXY(46, 9);
    ReadAnswer();
    std::string digits;
    for (char c : AnswerText) {
      if (c != ' ') digits += c;
    }
    if (digits.empty()) break;
    const long mode = pc::Val(digits);
    if (mode >= 1 && mode <= 48) {
      Setup.StartMode = static_cast<std::uint8_t>(mode);
      break;
    }
  }
  pc::TextColor(15);
  textscreen::WriteLineAt(10, 9, start_label + pc::Str(Setup.StartMode, 3));

  ToggleSetting(11, contest_label, Setup.ContestMode, nullptr, "Choice contestmode with <Space> key");
  ToggleSetting(13, save_label, Setup.SaveBeforeTransmit, "Save received picture before transmitting",
                "Choice mode with <Space> key");
  ToggleSetting(15, auto_label, Setup.RxAutostart, "Auto receiving start, mode detect and moving of pictures",
                "Choice mode with <Space> key");

  textscreen::WriteLineAt(0, 24, "PLEASE WAIT");
  pc::SearchRec rec;
  pc::FindFirst(ContestSerialFile, pc::kArchive, rec);
  if (pc::DosError != 0 && Setup.ContestMode == 1) {
    // A folder that takes no file (read-only, full) is reported; the settings typed stay.
    pc::File file;
    const int error = fileops::Quietly([&] {
      file.Assign(ContestSerialFile);
      file.Rewrite(1);
      if (file.IsOpen()) file.Close();
    });
    if (error != 0) {
      pc::ClrScr();
      ReportFileError(ContestSerialFile, error, "CONTEST FILE NOT CREATED");
    }
  }
  textscreen::RestoreCursor();
}

}  // namespace setup
