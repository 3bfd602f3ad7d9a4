#include "station/transmit/sections.h"

#include <cstdint>

#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/pictures/chooser.h"
#include "station/pictures/chooserstate.h"
#include "station/screen/tools.h"
#include "station/transmit/catalog.h"
#include "station/transmit/compose.h"
#include "station/transmit/editor.h"
#include "station/transmit/faxtx.h"
#include "station/transmit/sstvbwtx.h"

namespace station {

namespace {

constexpr std::uint8_t kF1 = 59, kF9 = 67, kF10 = 68;

bool IsExtended(std::uint8_t code) { return LastKey.character == 0 && LastKey.code == code; }
bool HoldsQuit() { return LastKey.character == 'q' || LastKey.character == 'Q'; }

void SetKey(std::uint8_t character, std::uint8_t code) {
  LastKey.character = character;
  LastKey.code = code;
  LastKey.extended = character == 0 && code != 0 ? 1 : 0;
}

bool SstvBwMode() { return ModeNumber == 15 || ModeNumber == 16; }
bool FaxBwMode() { return ModeNumber >= 1 && ModeNumber <= 6; }

}  // namespace

void SstvSectionLoop() {
  ToneOff();
  if (!IsExtended(kF1) && !IsExtended(kF10)) ReadKeyCode();
  if (IsExtended(kF1)) {
    FileMask = "*.STX";
    FileChooser("", "");
    const auto entry = static_cast<std::uint16_t>(ChooserPage + ChooserCursor.index);
    if (ChooserResult == 1 && LastKey.character == 'V') {
      GraphicsOn(GraphDriver, GraphMode);
      ShowTransmitCatalog();
    }
    if (ChooserResult == 1 && LastKey.character == 'G') GenerateViewfiles(entry);
    if (LastKey.character == 0 && !IsExtended(kF1) && !IsExtended(kF10)) {
      GraphicsOn(GraphDriver, GraphMode);
      RenderStxFile(ChosenFileName);
      if (SstvBwMode()) TransmitSstvBw();
    }
  } else if (IsExtended(kF10)) {
    EditComposition();
    if (SstvBwMode() && IsExtended(kF9)) TransmitSstvBw();
  }
  if (LastKey.character == 27 || ChooserResult == 9) {
    SetKey('Q', 0);
    ListContext = 0;
  }
}

void SstvTransmitSection() {
  SetTimerDivisor(65535);
  PlacementCursorX = 10;
  PlacementCursorY = 10;
  SetKey(0, kF1);
  do {
    SstvSectionLoop();
  } while (!(HoldsQuit() && !IsExtended(kF1) && !IsExtended(kF9) && !IsExtended(kF10)));
  ToneOff();
  TileIndex = 1;
  ZoomMark = 0;
  SetKey('S', 0);
}

void FaxSectionLoop() {
  ToneOff();
  if (HoldsQuit()) return;
  if (!IsExtended(kF1) && !IsExtended(kF10)) ReadKeyCode();
  if (IsExtended(kF1)) {
    SetKey(0, 0);
    FileMask = "*.STX";
    FileChooser("", "");
    if (LastKey.character == 0 && !IsExtended(kF10)) {
      GraphicsOn(GraphDriver, GraphMode);
      RenderStxFile(ChosenFileName);
      if (FaxBwMode() && !IsExtended(kF1)) TransmitFaxBw();
    }
  } else if (IsExtended(kF10)) {
    EditComposition();
    if (FaxBwMode() && !IsExtended(kF1)) TransmitFaxBw();
  }
}

void FaxTransmitSection() {
  ToneOff();
  PlacementCursorX = 10;
  PlacementCursorY = 10;
  SetKey(0, kF1);
  do {
    FaxSectionLoop();
  } while (!HoldsQuit());
  ToneOff();
  SetTimerDivisor(65535);
  ZoomMark = 0;
  SetKey(0, 0);
}

}  // namespace station
