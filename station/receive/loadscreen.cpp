// The picture-loading and picture-turning screens.
#include "station/receive/loadscreen.h"

#include <string>

#include "pc/graph.h"
#include "pc/runtime.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/edition.h"
#include "station/pictures/bmpread.h"
#include "station/pictures/bmpsave.h"
#include "station/pictures/chooser.h"
#include "station/pictures/gif.h"
#include "station/screen/tools.h"

namespace station {

namespace {

constexpr std::uint8_t kPgUp = 73, kAltP = 25, kAltE = 18, kAltI = 23;
constexpr std::uint8_t kFullBlock = 219;
constexpr std::size_t kPathMax = 50;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool IsExtended(std::uint8_t code) { return LastKey.character == 0 && LastKey.code == code; }

// The chooser on the text screen; false when "*" was chosen (the screen returns at once).
bool ChoosePicture() {
  GraphicsOff();
  FileMask = "*.*";
  FileChooser("", "");
  if (ChosenFileName == "*") return false;
  GraphicsOn(GraphDriver, GraphMode);
  return true;
}

std::string PicturePath() { return (FolderForMode() + ChosenFileName).substr(0, kPathMax); }

// A text centred on x at row y.
void CentredText(int x, int y, const std::string& text) {
  pc::OutTextXY(x - static_cast<int>(pc::TextWidth(text)) / 2, y, text);
}

// The bottom bar with the hint to go on.
void ContinueBar() {
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  pc::SetColor(DrawColor(255));
  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  pc::Bar(0, Settings.ScreenHeight - 15, 320, Settings.ScreenHeight);
  CentredText(MaxX / 2, Settings.ScreenHeight - 10, "Press any key to continue");
}

// PageUp zooms the picture (again); PageUp and Alt-P wait for the next key. 256-colour edition:
// the hint a row lower, and one zoom or any other key ends the screen.
void ZoomKeys() {
  CentredText(Settings.ScreenWidth / 2, Settings.ScreenHeight - kEdition.zoom_hint_rise,
              "PRESS <PageUp> KEY TO ZOOM PICTURE");
  for (;;) {
    ReadKeyCode();
    const bool zoom = IsExtended(kPgUp);
    if (zoom) {
      ZoomMark = 240;
      ZoomPicture(0, 0, 320, 240);
      LastKey.character = kFullBlock;
    }
    if constexpr (kPaletteEdition) return;  // 256-colour edition: one key ends the screen
    if (!zoom && !IsExtended(kAltP)) return;
  }
}

// Alt-E stretches the grey tones and waits on; Alt-I saves the picture; any other key ends.
void FaxKeys() {
  for (;;) {
    ReadKeyCode();
    const bool stretch = IsExtended(kAltE);
    if (stretch) {
      GraytoneStretch(0, 0, Settings.ScreenWidth, Settings.ScreenHeight);
      LastKey.character = 255;
    }
    if (IsExtended(kAltI)) {
      ListContext = 0;
      SavePicture(0, 0, Settings.ScreenWidth, static_cast<std::uint16_t>(Settings.ScreenHeight - 30));
      LastKey = KeyRecord{};
    }
    pc::SetFillStyle(pc::SolidFill, FillColor(0));
    pc::Bar(0, Settings.ScreenHeight - 5, Settings.ScreenWidth, Settings.ScreenHeight);
    CentredText(MaxX / 2, Settings.ScreenHeight - 10, "Press any key to continue or <Alt> + <I> dump pict. on disk");
    if (!stretch) return;
  }
}

// Loads the BMP file (turned: LoadPictureTurned); a file too short for a picture is refused
// with a message instead. False when refused.
bool LoadBmp(const std::string& path, std::uint8_t flag, bool turned) {
  if (!ReadBmpHeader(path)) {
    pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
    pc::SetColor(DrawColor(255));
    CentredText(Settings.ScreenWidth / 2, Settings.ScreenHeight / 2, "NOT A BMP PICTURE: " + path);
    return false;
  }
  if (turned) {
    LoadPictureTurned(0, 0, 0, path, flag);
  } else {
    LoadPicture(0, 0, 0, path, flag);
  }
  return true;
}

}  // namespace

void LoadPictureScreen(std::uint8_t flag) {
  for (;;) {
    AbortFlag = 0;
    if (!ChoosePicture()) return;
    const bool quit = ChooserResult == 3;
    bool refused = false;
    {
      const std::string path = PicturePath();
      if (Contains(ChosenFileName, ".GIF") && ModeNumber >= 17) {
        DrawGifFile(0, 0, path);
      } else if (Contains(ChosenFileName, ".BMP") || Contains(ChosenFileName, "_")) {
        GraphicsOn(GraphDriver, GraphMode);
        refused = !LoadBmp(path, flag, false);
      }
      ChosenFileName.clear();
    }
    const bool aborted = !quit && AbortFlag == 1;
    ContinueBar();
    if (refused) {
      ReadKeyCode();  // "L" chooses another picture, any other key ends
    } else if (ModeNumber >= 25 && ModeNumber <= 30 && !quit && !aborted) {
      ZoomKeys();
    } else if (ModeNumber <= 7 && !quit && !aborted) {
      FaxKeys();
    } else if (!aborted) {
      while (!pc::KeyPressed()) {
      }
    }
    ChosenFileName.clear();
    ZoomMark = 0;
    if (LastKey.character == 255) LastKey.character = kFullBlock;
    if (LastKey.character != 'L' && LastKey.character != 'l') return;
  }
}

void TurnPictureScreen(std::uint8_t flag) {
  AbortFlag = 0;
  if (!ChoosePicture()) return;
  if (Contains(ChosenFileName, ".BMP") || Contains(ChosenFileName, "_")) {
    GraphicsOn(GraphDriver, GraphMode);
    LoadBmp(PicturePath(), flag, true);
  }
  ChosenFileName.clear();
  ContinueBar();
  ChosenFileName.clear();
  ZoomMark = 0;
}

}  // namespace station
