#include "station/transmit/catalog.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/fileops/fileops.h"
#include "common/textscreen/textscreen.h"
#include "pc/bus.h"
#include "pc/dos.h"
#include "pc/files.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "common/colors/palette.h"
#include "station/core/settings.h"
#include "station/core/services.h"
#include "station/edition.h"
#include "station/palette/indexed.h"
#include "station/pictures/bmpsave.h"
#include "station/pictures/chooserstate.h"
#include "station/transmit/compose.h"

namespace station {

namespace {

constexpr std::uint8_t kEsc = 27, kEnter = 13;
constexpr std::uint8_t kF1 = 59, kF9 = 67, kF10 = 68;
constexpr std::uint8_t kPgUp = 73, kPgDn = 81, kLeft = 75, kRight = 77, kUp = 72, kDown = 80, kAltP = 25;
constexpr std::uint16_t kGreen = 736, kWhite = 0x7FFF;
constexpr int kGridSide = 12;
constexpr int kListEnd = 288;

int CellWidth() { return Settings.ScreenWidth / kGridSide; }
int CellHeight() { return Settings.ScreenHeight / kGridSide; }

void SetKey(std::uint8_t character, std::uint8_t code) {
  LastKey.character = character;
  LastKey.code = code;
  LastKey.extended = character == 0 && code != 0 ? 1 : 0;
}

bool IsExtended(std::uint8_t code) { return LastKey.character == 0 && LastKey.code == code; }

// A file of that name (a folder of that name is none).
bool Exists(const std::string& name) {
  pc::SearchRec rec;
  pc::FindFirst(name, pc::kAnyFile, rec);
  return pc::DosError == 0 && (rec.attr & pc::kDirectory) == 0;
}

bool Holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The viewfile of a name: its last character replaced by "!".
std::string ViewName(std::string_view name) {
  std::string view(name);
  if (!view.empty()) view.back() = '!';
  return view;
}

void ClearCellTable() { std::memset(CatalogCellTable, 0, sizeof CatalogCellTable); }

// The progress texts of the viewfile generator; in the 256-colour edition in palette index 255.
void GreenText(int x, int y, std::string_view text) {
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  pc::SetColor(DrawColorReg(kGreen, 255));
  pc::OutTextXY(x, y, text);
}

// A text at its line's position taken as offsets (so the automatic cursor stays at the left).
void DrawItemText(const TextFields& f) {
  if (!f.rest.empty()) DrawFieldText(f.rest, f.x, f.y, f);
}

// The viewfile's call line draws its placeholders whatever the line's closing field.
void DrawViewfileCalls(std::int16_t, std::int16_t, std::string_view line) { DrawViewfileCallPlaceholders(line); }

// The composition in TxText as the thumbnail generator draws it.
void DrawForViewfile() {
  for (int j = 1; j <= kTxTextLines; ++j) {
    const std::string line = TxText[j];
    ItemX = 0;
    ItemY = 0;
    if (!line.empty() && line[0] == '#') {
      const PictureFields p = ParsePictureFields(line);
      const std::string name(p.name);
      const std::string_view tail = std::string_view(line).substr(1);
      if ((Holds(tail, ".BMP") || Holds(tail, ".GIF")) && !name.empty() && Exists(name)) {
        GreenText(0, Settings.ScreenHeight - 60, "Picture filename: " + name);
        DrawPictureItem(p.x, p.y, static_cast<std::uint8_t>(p.m & 0xFF), name, 255);
      }
    }
    DrawAtItems(line, 0, 0, DrawViewfileCalls, true);
    if (!line.empty() && line[0] != '#' && line[0] != '@') DrawItemText(ParseTextFields(line));
  }
}

// Every sixth pixel (at 640 x 480) of the top-left quarter, plotted beside the picture.
void BuildThumbnail() {
  const int w = CellWidth(), h = CellHeight();
  const int sx = (Settings.ScreenWidth / w) / 2, sy = (Settings.ScreenHeight / h) / 2;
  for (int l = 1; l <= h; ++l) {
    for (int k = 1; k <= w; ++k) {
      // 256-colour edition: the palette index itself.
      const unsigned index = pc::GetPixel(k * sx, l * sy);
      pc::PutPixel(Settings.ScreenWidth - 100 + k, 10 + l,
                   PixelColorReg(pc::LastPixelWord(), static_cast<std::uint16_t>(index)));
    }
  }
}

void BoxAt(int x, int y, int w, int h) {
  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  pc::Bar(x, y, x + w, y + h);
}

void ShowPleaseWait() {
  const int w = CellWidth(), h = CellHeight();
  BoxAt(Settings.ScreenWidth - w, Settings.ScreenHeight - h, w, h);
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  pc::SetColor(DrawColor(kWhite));
  pc::OutTextXY(Settings.ScreenWidth - 50, Settings.ScreenHeight - 30, "PLEASE");
  pc::OutTextXY(Settings.ScreenWidth - 50, Settings.ScreenHeight - 20, " WAIT");
}

void ClearPleaseWait() {
  const int w = CellWidth(), h = CellHeight();
  BoxAt(Settings.ScreenWidth - w, Settings.ScreenHeight - h, w, h);
}

void DrawCellBox(int column, int row, std::uint16_t colour) {
  const int w = CellWidth(), h = CellHeight();
  const int x = column * w, y = row * h;
  pc::SetColor(DrawColor(colour));
  pc::Line(x, y, x + w, y);
  pc::Line(x + w, y, x + w, y + h);
  pc::Line(x + w, y + h, x, y + h);
  pc::Line(x, y + h, x, y);
}

void MoveCatalogCursor() {
  CatalogCursorRecord& c = CatalogCursor;
  DrawCellBox(c.previous_column, c.previous_row, 0);
  DrawCellBox(c.column, c.row, kWhite);
  c.previous_column = c.column;
  c.previous_row = c.row;
}

int CountViewfiles() {
  int count = 0;
  pc::SearchRec rec;
  pc::FindFirst(Settings.ViewfileFolder + "*.st!", pc::kAnyFile, rec);
  while (pc::DosError == 0) {
    if ((rec.attr & pc::kDirectory) == 0) ++count;
    pc::FindNext(rec);
  }
  return count;
}

// PgDn goes only to a page that begins within the list.
bool NextPageInList() { return CatalogTop + kCatalogPageStep <= FileNameCount; }

// A page kept from an earlier visit that begins beyond the list (a shorter list, another mode)
// gives way to the first.
void KeepCatalogTopInList() {
  if (CatalogTop > FileNameCount) CatalogTop = 0;
}

// The 256-colour edition's compositions are drawn in the colour cube (an 8-bit picture then
// brings its own palette), not in the grey ramp of the catalogue or the palette of the picture
// drawn before.
void CompositionPalette() {
  if constexpr (kPaletteEdition) BuildCubePalette();  // 256-colour edition
}

// Alt-P saves the catalogue's screen as a received picture; the picture numbering of the save
// fills FileNameList with picture names, so the compositions' list and their list context
// (which names the composition folder) are kept aside and put back.
void SaveCatalogScreen() {
  static std::string kept[kFileNameListEntries];
  std::copy(std::begin(FileNameList), std::end(FileNameList), std::begin(kept));
  const std::uint16_t kept_count = FileNameCount;
  const std::uint8_t kept_context = ListContext;
  ListContext = 0;
  SavePicture(0, 0, 640, 480);
  std::copy(std::begin(kept), std::end(kept), std::begin(FileNameList));
  FileNameCount = kept_count;
  ListContext = kept_context;
}

// Loads the page's thumbnails; false when a page key changed CatalogTop (the page starts again).
bool LoadPage(int& cells) {
  ClearPleaseWait();
  ShowPleaseWait();
  ChooserResult = 0;
  ClearCellTable();
  AbortFlag = 0;
  cells = 0;
  const int w = CellWidth(), h = CellHeight();
  const int more_than_page = FileNameCount > kCatalogPageStep;
  for (int index = CatalogTop; index <= FileNameCount && index < kListEnd; ++index) {
    if (pc::KeyPressed()) {
      ReadKeyCode();
      if (LastKey.character == kEsc) AbortFlag = 1;
      if (IsExtended(kPgUp) && ViewfileCount >= kCatalogPageStep && more_than_page && CatalogTop >= kCatalogPageStep) {
        CatalogTop -= kCatalogPageStep;
        pc::ClearDevice();
        return false;
      }
      if (IsExtended(kPgDn) && ViewfileCount >= kCatalogPageStep && CatalogTop <= kCatalogPageStep && more_than_page &&
          NextPageInList()) {
        CatalogTop += kCatalogPageStep;
        pc::ClearDevice();
        return false;
      }
    }
    if (AbortFlag == 1) break;
    const std::string& entry = FileNameList[index];
    ChosenFileName = entry;
    ClearTxText();
    TxPictureName = Settings.ViewfileFolder + ViewName(entry);
    if (Exists(TxPictureName)) {
      LoadViewfile(TxPictureName, (cells % kGridSide) * w, (cells / kGridSide) * h, kGridSide);
      CatalogCellTable[cells] = static_cast<std::uint16_t>(index);
      if (++cells == kCatalogCells) break;
    }
  }
  return true;
}

}  // namespace

void DrawViewfileCallPlaceholders(std::string_view line) {
  const TextFields f = BeginCallLine(line);
  DrawCallPlaceholders(5, f.x, f.y, f);
}

int SaveViewfile(std::string_view name, int x, int y, int s) {
  const int w = Settings.ScreenWidth / s, h = Settings.ScreenHeight / s;
  const std::string view = ViewName(name.substr(0, kTxTextLineMax));
  const unsigned size = pc::ImageSize(x + 1, y + 1, x + w, y + h);
  void* block = pc::GetMem(size);
  pc::GetImage(x + 1, y + 1, x + w, y + h, block);
  unsigned written = size;
  if constexpr (kPaletteEdition) {
    // 256-colour edition: one grey level a pixel, (30 R + 59 G + 11 B) div 25 of the colour
    // register of its index, so that the catalogue shows the cell on the grey ramp.
    written = static_cast<unsigned>(w * h + 4);
    GreysOfRegisters(static_cast<std::uint8_t*>(block) + 4, written - 4);
  }
  // A read-only viewfile, a missing folder or a full disk leaves the old one as it was.
  const int error = fileops::WriteFileReplacing(view, block, written);
  pc::FreeMem(block, size);
  return error;
}

void LoadViewfile(std::string_view name, int x, int y, int s) {
  const int w = Settings.ScreenWidth / s, h = Settings.ScreenHeight / s;
  // The file holds one byte a pixel in the 256-colour edition, two in the 32768-colour one; the
  // block is as large as the driver in use reads it too.
  const unsigned stored = static_cast<unsigned>(kEdition.pixel_bytes * w * h + 4);
  const unsigned size = std::max(stored, pc::ImageSize(0, 0, w - 1, h - 1));
  auto* block = static_cast<std::uint8_t*>(pc::GetMem(size));
  std::memset(block, 0, size);
  pc::File file;
  fileops::Quietly([&] {
    file.Assign(name);
    file.Reset(1);
    unsigned got = 0;
    if (file.IsOpen()) file.BlockRead(block, stored, &got);
    if (file.IsOpen()) file.Close();
  });
  // The block always describes the cell, whatever the file's first words say, so a viewfile of
  // another size or a damaged one can only show wrong pixels.
  block[0] = static_cast<std::uint8_t>((w - 1) & 0xFF);
  block[1] = static_cast<std::uint8_t>((w - 1) >> 8);
  block[2] = static_cast<std::uint8_t>((h - 1) & 0xFF);
  block[3] = static_cast<std::uint8_t>((h - 1) >> 8);
  pc::PutImage(x, y, block, pc::NormalPut);
  pc::FreeMem(block, size);
}

void GenerateViewfiles(std::uint16_t index) {
  LastItemY = 0;
  ClearCellTable();
  AbortFlag = 0;
  pc::ClrScr();
  const std::string& first = FileNameList[index < kFileNameListEntries ? index : 0];
  textscreen::WriteLineAt(0, 5, "Generate viewfile for SSTV transmit catalog");
  textscreen::WriteLineAt(10, 10, "S: Generate viewfile for " + first);
  textscreen::WriteLineAt(10, 12, "A: Generate viewfile for all SSTV transmit files");
  textscreen::WriteLineAt(10, 14, "Q: Quit");
  textscreen::WriteLineAt(0, 20, "Press key <S>, <A>, <Q> or <Esc> ");
  std::uint8_t answer = 0;
  do {
    ReadKeyCode();
    answer = LastKey.character;
  } while (answer == 0 || std::strchr("sSaAqQ\x1b", answer) == nullptr);
  if (answer == 'q' || answer == 'Q' || answer == kEsc) {
    ChosenFileName.clear();
    AbortFlag = 1;
    ChooserResult = 9;
    SetKey(0, kF1);
    return;
  }
  const bool single = answer == 's' || answer == 'S';
  const int last = single ? index : FileNameCount;
  GraphicsOn(GraphDriver, GraphMode);
  for (int i = index; i <= last && i < kFileNameListEntries; ++i) {
    if (pc::KeyPressed()) {
      ReadKeyCode();
      if (LastKey.character == kEsc) AbortFlag = 1;
    }
    const std::string entry = FileNameList[i];
    PlacementCursorX = 10;
    PlacementCursorY = kEdition.viewfile_top;  // 256-colour edition: from (10, 10)
    pc::ClearDevice();
    GreenText(0, Settings.ScreenHeight - 120, "Generate viewfile");
    GreenText(0, Settings.ScreenHeight - 90, "STX filename ...: " + FolderForMode() + entry);
    GreenText(0, Settings.ScreenHeight - 30, "View filename ..: " + Settings.ViewfileFolder + ViewName(entry));
    ChosenFileName = entry;
    if (!Exists(FolderForMode() + entry)) break;  // F1 pending: the chooser opens again
    ReadStxLines(FolderForMode() + entry);
    CompositionPalette();
    DrawForViewfile();
    if (AbortFlag != 1) {
      BuildThumbnail();
      if (const int error = SaveViewfile(Settings.ViewfileFolder + entry, Settings.ScreenWidth - 100, 10, kGridSide);
          error != 0) {
        // The rest would fail alike (a missing or read-only folder, a full disk): said, and ended.
        GreenText(0, Settings.ScreenHeight - 15,
                  "Cannot write " + Settings.ViewfileFolder + ViewName(entry) + " (" +
                      std::string(pc::RunErrorText(error)) + ") !!!");
        pc::Write("\a");
        textscreen::WaitSecondsOrKey(3);
        if (pc::KeyPressed()) ReadKeyCode();
        break;
      }
    }
    if (AbortFlag == 1) break;
  }
  SetKey(0, kF1);
}

void NavigateCatalog() {
  MoveCatalogCursor();
  CatalogCursorRecord& c = CatalogCursor;
  const bool more_than_page = FileNameCount > kCatalogPageStep;
  while (ChooserResult == 0) {
    ReadKeyCode();
    const std::uint8_t ch = LastKey.character;
    if (ch == 'q' || ch == 'Q' || ch == kEsc) {
      ChosenFileName.clear();
      ChooserResult = 9;
      AbortFlag = 1;
      if (ch == kEsc) LastKey.character = 'Q';
      break;
    }
    // PgUp as when the thumbnails load, so that every page PgDn reached there can be left again.
    if (IsExtended(kPgUp) && more_than_page && CatalogTop >= kCatalogPageStep && ViewfileCount >= kCatalogPageStep) {
      CatalogTop -= kCatalogPageStep;
      ChooserResult = 3;
      pc::ClearDevice();
    }
    if (IsExtended(kPgDn) && more_than_page && CatalogTop <= kCatalogPageStep && ViewfileCount >= kCatalogCells &&
        NextPageInList()) {
      CatalogTop += kCatalogPageStep;
      ChooserResult = 3;
      pc::ClearDevice();
    }
    if (ChooserResult == 0) {
      if (IsExtended(kLeft) && c.column > 0) --c.column;
      if (IsExtended(kRight) && c.column < kGridSide - 1) ++c.column;
      if (IsExtended(kUp) && c.row > 0) --c.row;
      if (IsExtended(kDown) && c.row < kGridSide - 1) ++c.row;
      if (IsExtended(kLeft) || IsExtended(kRight) || IsExtended(kUp) || IsExtended(kDown)) MoveCatalogCursor();
      if (IsExtended(kAltP)) {
        SaveCatalogScreen();
        SetKey(0, 0);
      }
      if (ch == kEnter) {
        ChooserResult = 1;
        SetKey(0, kF9);
        AbortFlag = 0;
      } else if (IsExtended(kF10)) {
        ChooserResult = 1;
        AbortFlag = 0;
      }
    }
    ChosenFileName = FileNameList[CatalogCellTable[c.row * kGridSide + c.column]];
  }
}

void ShowTransmitCatalog() {
  if constexpr (kPaletteEdition) BuildGrayRampPalette();  // 256-colour edition: viewfiles are greys
  ShowPleaseWait();
  SetKey(0, 0);
  ViewfileCount = static_cast<std::uint16_t>(CountViewfiles());
  KeepCatalogTopInList();
  for (;;) {
    int cells = 0;
    if (!LoadPage(cells)) continue;
    if (cells == 0) {
      // No thumbnail to choose from (none at all, or Esc before the first): back to the chooser,
      // which then lists the compositions and waits (the list-only chooser would open the
      // catalogue again at once).
      ChosenFileName.clear();
      ChooserResult = 0;
      SetKey(0, kF1);
      if (ListContext == 255) ListContext = 1;
      CompositionPalette();
      return;
    }
    if (cells < kCatalogCells) ClearPleaseWait();
    SetKey(0, 0);
    NavigateCatalog();
    const std::string composition = FolderForMode() + ChosenFileName;
    if (ChooserResult == 1 && !Exists(composition)) ChooserResult = 3;
    if (ChooserResult == 1 && IsExtended(kF10)) ReadStxLines(composition);
    if (ChooserResult == 9) SetKey(0, kF1);
    if (ChooserResult == 3) continue;
    LastKey.character = 0;
    CompositionPalette();
    return;
  }
}

}  // namespace station
