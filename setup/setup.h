// The setup program: creates and edits the station's setup file, creates the contest serial
// file, installs the graphics driver and tests the graphics mode. One source for both editions;
// STATION_256 selects the 256-colour edition (its names, its driver test and palette).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/setupfile/setupdata.h"

namespace setup {

#ifdef STATION_256
constexpr const char* kStationName = "VELDO14";
constexpr const char* kSetupFileName = station::kSetupFileName14;
constexpr const char* kOldSetupFileName = station::kOldSetupFileName14;
constexpr const char* ContestSerialFile = "VELDO14.CST";
constexpr const char* kExampleFolderLine = "F.ex.  D:\\";
#else
constexpr const char* kStationName = "VELDO30";
constexpr const char* kSetupFileName = station::kSetupFileName30;
constexpr const char* kOldSetupFileName = station::kOldSetupFileName30;
constexpr const char* ContestSerialFile = "VELDO30.CST";
constexpr const char* kExampleFolderLine = "F.ex.  D:\\PIC\\";
#endif

// ---- setup variables and the setup file (setupfile.cpp) ----

// Every field of the setup file, the reserved ones included, as the screens edit them.
extern station::SetupData Setup;
// 1 when a setup screen has been visited since the last save.
extern std::uint8_t SetupChanged;
// The shared answer of every prompt, at most 40 characters.
extern std::string AnswerText;
// What the graphics test shows as the driver (32768-colour edition).
extern std::string InstalledDriverText;

void SetupDataDefaults();
void ReadSetupData();
bool WriteSetupData();  // false (reported on the screen) when the file cannot be written
void SavePrompt();
// True when AnswerText holds a yes ("jJyY").
bool AnswerIsYes();

// ---- frame and main menu (mainmenu.cpp) ----

// The text attribute when the program started, given back after a graphics mode.
extern std::uint8_t StartTextAttr;
void SetupMain();
void SetupHeader();
void WriteBackspaces(int count);
void SetupMainMenu();
// A line answer of at most 40 characters into AnswerText.
void ReadAnswer();
// Whether a non-empty answer lies within text (as a piece of it).
bool AnswerWithin(const std::string& text);

// ---- menus 1 to 3 (tablescreens.cpp) ----

extern const char* const SetupModeNameTable[16];
struct PortEntry {
  const char* text;
  std::uint16_t address;
};
extern const PortEntry PortTable[5];

void ToneTimerScreen();
void ClockScreen();
void PortScreen();

// ---- menus 4 to 6 (pathscreens.cpp) ----

void PathScreen();
void MakeFolderReport(const std::string& folder);
void CallScreen();
void StartDefaultsScreen();
// The caption of a start mode on the start-defaults screen (empty outside the table).
std::string StartModeCaption(std::uint8_t mode);

// ---- menus 7 and 8 (videoscreens.cpp) ----

constexpr int kMaxDriverFiles = 30;
// The driver files found by the last visit of menu 7, sorted.
extern std::array<std::string, kMaxDriverFiles> VideoDriverFile;
extern int VideoDriverCount;

void VideoDriverScreen();
// Copies source to destination through a temporary file, so that destination is replaced only
// by a complete copy; gives the DOS error code (0: copied).
int CopyFile(const std::string& source, const std::string& destination);
// "CAN'T WRITE name (reason)" and "outcome  -  PRESS ANY KEY" on rows 14 and 16, then a key.
void ReportFileError(const std::string& name, int error, const char* outcome);
void GraphicsOpen(int driver, int mode);
void GraphicsClose();
void GraphicsTest();

}  // namespace setup
