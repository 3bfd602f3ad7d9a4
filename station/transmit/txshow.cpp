#include "station/transmit/txshow.h"

#include <utility>

#include "common/textscreen/textscreen.h"
#include "pc/dos.h"
#include "pc/graph.h"
#include "pc/runtime.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/settings.h"
#include "station/core/services.h"
#include "station/edition.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/viewer.h"
#include "station/transmit/compose.h"

namespace station {

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::size_t kSlideTextMax = 25;
constexpr std::uint16_t kGreen = 992, kWhite = 0x7FFF;
constexpr const char* kPathPrompt = "PATH to SSTV transmit files (*.STX).: ";

// The prompt screen; false when the show is not to start.
bool PromptScreen() {
  GraphicsOff();
  ViewerPath = Settings.SstvColorTextFolder.substr(0, kSlideTextMax);
  AbortFlag = 0;
  pc::ClrScr();
  textscreen::WriteLineAt(0, 1, VersionText());
  textscreen::WriteLineAt(0, 6, "Pause ON/OFF press <Space> bar");
  textscreen::WriteLineAt(0, 10, "Show transmit files in 320 + 240 pixel format");
  textscreen::WriteLineAt(0, 24, "EXIT press <Q> key");
  if (!AskSlideFolder(14, kPathPrompt)) return false;
  for (;;) {
    // 256-colour edition: 2 seconds unless another number is given.
    const std::string answer = AskSlideAnswer(16, kEdition.slide_seconds_line);
    SlideSeconds = answer.empty() ? kEdition.slide_seconds : static_cast<std::uint16_t>(pc::Val(answer));
    if (SlideSeconds < 30) break;
  }
  const std::string names = AskSlideAnswer(18, "Show filename in top of picture Y/N : Y");
  ShowSlideNames = names.find_first_of("nN") != std::string::npos ? 0 : 1;
  SlideStartName = AskSlideName(20, "Start vith filename ................: 0", "0");
  SlideStopName = AskSlideName(22, "Stop vith filename .................: Z", "Z");
  return true;
}

bool InRange(const std::string& name) {
  return name.compare(0, SlideStartName.size(), SlideStartName) >= 0 &&
         name.compare(0, SlideStopName.size(), SlideStopName) <= 0 && name.find(".STX") != std::string::npos;
}

void Label(int qx, int qy, const std::string& name) {
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  pc::SetColor(DrawColor(kWhite));
  const std::string label = name.substr(0, name.find('.'));
  pc::Bar(qx + 4, qy, qx + pc::TextWidth(label) + 12, qy + 13);
  pc::OutTextXY(qx + 8, qy + 4, label);
  const int half = Settings.ScreenWidth / 2;
  const int p = pc::TextWidth(TxPictureName);
  pc::Bar(qx + half - p - 12, qy, qx + half - 4, qy + 13);
  pc::OutTextXY(qx + half - p - 8, qy + 4, TxPictureName);
}

// Draws name into quarter (1..4).
void ShowInQuarter(int quarter, const std::string& name) {
  const int qx = (quarter - 1) % 2 * 320, qy = (quarter - 1) / 2 * 240;
  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  pc::Bar(qx, qy, qx + Settings.ScreenWidth / 2, qy + Settings.ScreenHeight / 2);
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  pc::SetColor(DrawColor(kGreen));
  pc::OutTextXY(qx + 50, qy + 100, "PAUSE ON/OFF  PRESS <SPACE>");
  pc::OutTextXY(qx + 100, qy + 140, "EXIT   PRESS <Q>");
  TxPictureName.clear();
  RenderStxFileAt(static_cast<std::int16_t>(qx), static_cast<std::int16_t>(qy), name);
  if (ShowSlideNames == 1) Label(qx, qy, name);
}

// 256-colour edition: one composition a screen, the name in the title band.
void ShowOnScreen(const std::string& name) {
  pc::SetFillStyle(pc::SolidFill, 0);
  pc::Bar(0, 0, 350, 20);
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  pc::SetColor(255);
  if (ShowSlideNames == 1) pc::OutTextXY(8, 4, name.substr(0, name.find('.')));
  pc::OutTextXY(Settings.ScreenWidth / 2 + 50, 100, "PAUSE ON/OFF  PRESS <SPACE>");
  pc::OutTextXY(Settings.ScreenWidth / 2 + 100, 140, "EXIT   PRESS <Q>");
  pc::Bar(0, 20, 350, 300);
  TxPictureName.clear();
  RenderStxFileAt(0, 20, name);
}

bool IsQuit() { return LastKey.character == kEsc || LastKey.character == 'q' || LastKey.character == 'Q'; }

// The pause after a list position and the key check; true when the show is to end.
bool PauseAndKeys() {
  if (!pc::KeyPressed()) pc::Delay(SlideSeconds * 1000u);
  if (!pc::KeyPressed()) return false;
  do {
    ReadKeyCode();
  } while (LastKey.character != ' ' && !IsQuit());
  if (LastKey.character == ' ') SlidePause();
  return IsQuit();
}

}  // namespace

void ListTransmitFiles() {
  ChosenFileName.clear();
  ClearFileNameList();
  int count = 0;
  pc::SearchRec rec;
  pc::FindFirst(ViewerPath + "*.STX", pc::kAnyFile, rec);
  while (pc::DosError == 0 && count < kFileNameListEntries) {
    if ((rec.attr & pc::kDirectory) == 0) FileNameList[count++] = rec.name.substr(0, 12);
    pc::FindNext(rec);
  }
  FileNameCount = static_cast<std::uint16_t>(count);
  for (int i = 0; i + 1 < count;) {
    if (FileNameList[i] > FileNameList[i + 1]) {
      std::swap(FileNameList[i], FileNameList[i + 1]);
      if (i > 0) --i;
    } else {
      ++i;
    }
  }
}

void ShowTransmitFiles() {
  if (!PromptScreen()) {
    GraphicsOn(GraphDriver, GraphMode);
    return;
  }
  ListTransmitFiles();
  int quarter = 1;
  GraphicsOn(GraphDriver, GraphMode);
  for (;;) {
    // The names, then the empty position after the last one (also when all slots are used).
    for (int position = 0; position <= FileNameCount; ++position) {
      const std::string name = position < FileNameCount ? FileNameList[position] : std::string();
      if (!name.empty() && InRange(name)) {
        if constexpr (kPaletteEdition) {  // 256-colour edition: one composition a screen
          ShowOnScreen(name);
        } else {
          ShowInQuarter(quarter, name);
          quarter = quarter == 4 ? 1 : quarter + 1;
        }
        ChosenFileName.clear();
      }
      if (PauseAndKeys() || AbortFlag == 1) return;
    }
  }
}

}  // namespace station
