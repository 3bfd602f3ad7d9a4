// The setup variables: defaults, loading the setup file (adopting the older name), writing it
// back, and the save prompt.
#include "common/fileops/fileops.h"
#include "common/setupfile/setupread.h"
#include "pc/dos.h"
#include "pc/files.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "common/textscreen/textscreen.h"
#include "setup/setup.h"

namespace setup {

station::SetupData Setup;
std::uint8_t SetupChanged = 0;
std::string AnswerText;
std::string InstalledDriverText;

namespace {

bool FileExists(const char* name) {
  pc::SearchRec rec;
  pc::FindFirst(name, pc::kArchive, rec);
  return pc::DosError == 0;
}

}  // namespace

void ReportFileError(const std::string& name, int error, const char* outcome) {
  textscreen::WriteLineAt(20, 14, "CAN'T WRITE " + name + " (" + std::string(pc::RunErrorText(error)) + ")");
  textscreen::WriteLineAt(20, 16, std::string(outcome) + "  -  PRESS ANY KEY");
  textscreen::ReadKeyPair();
}

void SetupDataDefaults() { Setup = station::NewSetupData(); }

void ReadSetupData() {
  // The older name is adopted; where it cannot be renamed (a read-only folder) it is read as it is.
  const char* name = kSetupFileName;
  if (!FileExists(kSetupFileName) && FileExists(kOldSetupFileName)) {
    if (fileops::Quietly([] { pc::RenameFile(kOldSetupFileName, kSetupFileName); }) != 0) name = kOldSetupFileName;
  }
  if (!FileExists(name)) return;

  // A file too short for the fields is damaged: the defaults stay, and the first save mends it.
  station::SetupImage image{};
  if (!station::ReadSetupImage(name, image)) {
    SetupHeader();
    textscreen::WriteLineAt(20, 14, std::string(name) + " DAMAGED");
    textscreen::WriteLineAt(20, 16, "DEFAULT SETUP LOADED  -  PRESS ANY KEY");
    textscreen::ReadKeyPair();
    SetupChanged = 1;
    return;
  }
  Setup = station::DecodeSetupData(image);
  if (Setup.ViewfileFolder.find('*') != std::string::npos) Setup.ViewfileFolder.clear();
#ifndef STATION_256
  InstalledDriverText = Setup.DriverName;
#endif
}

bool WriteSetupData() {
  SetupHeader();
  textscreen::WriteLineAt(30, 12, "SAVER SETUPDATA");
  const station::SetupImage image = station::EncodeSetupData(Setup);
  // A file that cannot be written (read-only, a full disk) is reported, the old file and the
  // settings stay, so that the operator can free the folder and save again.
  const int error = fileops::WriteFileReplacing(kSetupFileName, image.data(), station::kSetupFileSize);
  if (error == 0) return true;
  ReportFileError(kSetupFileName, error, "SETUP NOT SAVED");
  return false;
}

void SavePrompt() {
  if (SetupChanged != 1) {
    AnswerText.clear();
    AnswerText.push_back('N');
    return;
  }
  textscreen::WriteLineAt(25, 12, "Save setup  Y/N    Y");
  WriteBackspaces(1);
  const std::string answers = "jJnNyY";
  for (;;) {
    textscreen::ReadKeyPair();
    char c = static_cast<char>(textscreen::EditKeyChar);
    if (c == '\r') c = 'Y';
    if (c != 0 && answers.find(c) != std::string::npos) {
      AnswerText.clear();
      AnswerText.push_back(c);
      return;
    }
  }
}

bool AnswerIsYes() { return AnswerText.find_first_of("jJyY") != std::string::npos; }

}  // namespace setup
