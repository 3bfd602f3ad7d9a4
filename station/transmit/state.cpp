// The transmit room's state: the one definition of every variable its headers declare, and the
// start values, set before main and again by ResetTransmitState.
#include "station/transmit/state.h"

#include <algorithm>
#include <iterator>

#include "station/transmit/catalog.h"
#include "station/transmit/compose.h"
#include "station/transmit/editor.h"
#include "station/transmit/sstvtx.h"
#include "station/transmit/txscreen.h"

namespace station {

// catalog.h
std::uint16_t CatalogTop;
CatalogCursorRecord CatalogCursor;
std::uint16_t CatalogCellTable[289];
std::uint16_t ViewfileCount;

// compose.h
std::string TxPictureName;
std::int16_t ItemX, ItemY;
std::int16_t PlacementCursorX, PlacementCursorY;
std::int16_t LastItemY;

// editor.h
std::uint8_t EditKey;
std::uint8_t EditCaret;
std::uint8_t InsertMode;

// sstvtx.h
std::string VisText;
std::uint8_t VisByte;
std::uint16_t SegmentSlots;
std::uint16_t Porch;
std::uint16_t SyncLength;
double RowFactor;

// txscreen.h
std::uint8_t TxScreenColor;

namespace {

// The start values of the variables above (this file's own: set before main as well).
void SetStartValues() {
  // catalog.h
  CatalogTop = 0;
  CatalogCursor = CatalogCursorRecord{};
  std::fill(std::begin(CatalogCellTable), std::end(CatalogCellTable), 0);
  ViewfileCount = 0;

  // compose.h
  TxPictureName.clear();
  ItemX = 0;
  ItemY = 0;
  PlacementCursorX = 10;
  PlacementCursorY = 10;
  LastItemY = 0;

  // editor.h
  EditKey = 0;
  EditCaret = 0;
  InsertMode = 0;

  // sstvtx.h
  VisText.clear();
  VisByte = 0;
  SegmentSlots = 0;
  Porch = 0;
  SyncLength = 10;
  RowFactor = 1;

  // txscreen.h
  TxScreenColor = 255;
}

[[maybe_unused]] const bool kStartValuesSet = (SetStartValues(), true);

}  // namespace

void ResetTransmitState() {
  SetStartValues();
  ResetFaxTxState();
  ResetSstvBwTxState();
}

}  // namespace station
