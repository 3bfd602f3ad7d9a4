// The setup variables: defaults, loading the setup file (adopting the older name), writing it
// back, and the save prompt.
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

void SetupDataDefaults() { Setup = station::NewSetupData(); }

void ReadSetupData() {
  if (!FileExists(kSetupFileName) && FileExists(kOldSetupFileName)) {
    pc::File old;
    old.Assign(kOldSetupFileName);
    old.Reset(1);
    old.Close();
    pc::RenameFile(kOldSetupFileName, kSetupFileName);
  }
  if (!FileExists(kSetupFileName)) return;

  pc::File file;
  file.Assign(kSetupFileName);
  file.Reset(1);
  // The fields one byte at a time (a file too short for them is a read error of the run time),
  // then whatever follows, read and ignored.
  station::SetupImage image{};
  for (unsigned i = 0; i < station::kSetupBytesNeeded; ++i) file.Read(&image[i]);
  std::uint8_t ignored = 0;
  while (!file.Eof()) file.Read(&ignored);
  file.Close();
  // The padding is not part of the record: what the file holds there is not kept.
  image[station::kSetupBytesNeeded - 1] = 0;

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
  // A file that cannot be written (read-only, a full disk) is reported and the settings stay,
  // so that the operator can free the folder and save again.
  const bool checking = pc::IoChecking();
  pc::SetIoChecking(false);
  pc::File file;
  file.Assign(kSetupFileName);
  file.Rewrite(1);
  int error = pc::IOResult();
  if (error == 0) {
    file.BlockWrite(image.data(), station::kSetupFileSize);
    file.Close();
    error = pc::IOResult();
  }
  pc::SetIoChecking(checking);
  if (error == 0) return true;
  textscreen::WriteLineAt(20, 14, std::string("CAN'T WRITE ") + kSetupFileName + " (" + std::string(pc::RunErrorText(error)) + ")");
  textscreen::WriteLineAt(20, 16, "SETUP NOT SAVED  -  PRESS ANY KEY");
  textscreen::ReadKeyPair();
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
