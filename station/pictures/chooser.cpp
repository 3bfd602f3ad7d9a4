#include "station/pictures/chooser.h"

#include <utility>

#include "common/fileops/fileops.h"
#include "common/textscreen/textscreen.h"
#include "pc/dos.h"
#include "pc/files.h"
#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/edition.h"
#include "station/pictures/bmpconvert.h"
#include "station/pictures/lastsaved.h"
#include "station/pictures/state.h"

namespace station {

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kLightGrey = 7, kBlack = 0, kLightGreen = 10, kWhite = 15;
constexpr int kHelpColumn = 61;
constexpr int kPageRows = 24;

// Extended codes of the chooser's keys.
constexpr std::uint8_t kPgUp = 73, kPgDn = 81, kLeft = 75, kRight = 77, kUp = 72, kDown = 80;
constexpr std::uint8_t kAltV = 47, kAltG = 34, kAltD = 32, kAltR = 19, kF9 = 67, kF10 = 68;
constexpr std::uint8_t kAltC = 46, kAltP = 25;

// The cursor while the chooser runs; ChooserCursor keeps it between calls.
ChooserCursorRecord g_cursor;

void NoKey() {
  LastKey.character = 0;
  LastKey.code = 0;
  LastKey.extended = 0;
}

void ExtendedKey(std::uint8_t code) {
  LastKey.character = 0;
  LastKey.code = code;
  LastKey.extended = 1;
}

bool IsExtended(std::uint8_t code) { return LastKey.character == 0 && LastKey.code == code; }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A file of that name (a folder of that name is none).
bool Exists(const std::string& name) {
  pc::SearchRec rec;
  pc::FindFirst(name, pc::kAnyFile, rec);
  return pc::DosError == 0 && (rec.attr & pc::kDirectory) == 0;
}

bool SstvMode() { return ModeNumber == 15 || ModeNumber == 16 || (ModeNumber >= 25 && ModeNumber <= 32); }

// The view file of a name: its last character replaced by "!".
std::string ViewName(std::string name) {
  if (!name.empty()) name.back() = '!';
  return name;
}

// Fills FileNameList from folder + FileMask and sorts it; returns the number of names.
int ListEntries(std::string_view exclude1, std::string_view exclude2) {
  ClearFileNameList();
  int count = 0;
  pc::SearchRec rec;
  pc::FindFirst(FolderForMode() + FileMask, pc::kAnyFile, rec);
  while (pc::DosError == 0 && count < kChooserListMax) {
    const std::string& name = rec.name;
    const auto first = static_cast<std::uint8_t>(name.empty() ? 0 : name[0]);
    const std::size_t dot = name.find('.');
    const bool excluded =
        (!exclude1.empty() && Contains(name, exclude1)) || (!exclude2.empty() && Contains(name, exclude2));
    const bool file = (rec.attr & pc::kDirectory) == 0;
    if (file && first >= '-' && first <= 157 && !excluded && dot != std::string::npos && dot >= 2)
      FileNameList[count++] = name;
    pc::FindNext(rec);
  }
  FileNameCount = static_cast<std::uint16_t>(count);
  if (count <= ChooserPage) ChooserPage = 0;
  // Neighbours are swapped and the comparison steps back, so the blank entry after the last
  // name ends at entry 0.
  int pos = 0;
  while (pos < count) {
    if (FileNameList[pos] > FileNameList[pos + 1]) {
      std::swap(FileNameList[pos], FileNameList[pos + 1]);
      if (pos > 0) --pos;
    } else {
      ++pos;
    }
  }
  return count;
}

void Help(int row, const char* text) {
  pc::GotoXY(kHelpColumn, row);
  pc::Write(text);
}

void DrawPage(int count) {
  pc::TextColor(kLightGrey);
  pc::TextBackground(kBlack);
  pc::ClrScr();
  AbortFlag = 0;
  for (int k = 1; k <= kChooserPageEntries; ++k) {
    pc::GotoXY(1 + 15 * ((k - 1) / kPageRows), 1 + (k - 1) % kPageRows);
    FormatListEntry(FileNameList[ChooserPage + k]);
  }
  pc::TextColor(kLightGreen);
  if (count > kChooserPageEntries) {
    pc::GotoXY(kHelpColumn, 23);
    pc::ClrEol();
    if (ChooserPage == 0) {
      Help(23, " PgDn: Page down");
    } else if (ChooserPage == 96) {
      Help(23, " PgDn: Page down");
      Help(24, " PgUp: Page up");
    } else if (ChooserPage == 192) {
      Help(23, " PgUp: Page up");
    }
  }
  if (ListContext == 1 && SstvMode()) {
    static const char* const texts[] = {"   F9: New file", "  F10: Edit",       "  Esc: Exit",
                                        "Alt D: Delete",   "Alt G: Generate",   "       view files",
                                        "Alt R: Rename",   "Alt V: View files", "       from cursor"};
    for (int i = 0; i < 9; ++i) Help(14 + i, texts[i]);
  } else if (ListContext == 1) {
    static const char* const texts[] = {"   F9: New file", "  F10: Edit", "  Esc: Exit", "Alt D: Delete",
                                        "Alt R: Rename"};
    for (int i = 0; i < 5; ++i) Help(17 + i, texts[i]);
  } else if (ListContext == 5) {
    Help(21, "  Esc: Exit");
    Help(22, "Enter: Select");
  } else {
    static const char* const texts[] = {"  Esc: Exit", "Alt D: Delete", "Alt R: Rename", "ALT C: Convert to 8",
                                        "      or 24 bit BMP"};
    for (int i = 0; i < 5; ++i) Help(18 + i, texts[i]);
  }
  pc::TextColor(kLightGrey);
  g_cursor = ChooserCursor;
}

const std::string& CursorEntry() { return FileNameList[ChooserPage + g_cursor.index]; }

// The arrow keys; each move first redraws the cell it leaves.
void MoveCursor(int count) {
  ChooserCursorRecord& c = g_cursor;
  if (IsExtended(kLeft) && c.column > 1) {
    RedrawListEntry(c.column, c.row);
    c.column -= 15;
    c.index -= 24;
  } else if (IsExtended(kRight) && c.column < 44) {
    RedrawListEntry(c.column, c.row);
    c.column += 15;
    c.index += 24;
  } else if (IsExtended(kUp) && c.index > 1) {
    RedrawListEntry(c.column, c.row);
    if (c.row == 1) {
      c.row = kPageRows;
      c.column -= 15;
    } else {
      --c.row;
    }
    --c.index;
  } else if (IsExtended(kDown) && c.index < count && !(c.row == kPageRows && c.column >= 46)) {
    RedrawListEntry(c.column, c.row);
    if (c.row == kPageRows) {
      c.row = 1;
      c.column += 15;
    } else {
      ++c.row;
    }
    ++c.index;
  }
}

// The composition's lines; the lines past its end are emptied, all of them when it cannot be read.
void ReadCompositionIntoTxText(const std::string& path) {
  ClearTxText();
  pc::TextFile file;
  if (fileops::Quietly([&] {
        file.Assign(path);
        file.Reset();
      }) != 0) {
    return;
  }
  for (int line = 1; line <= kTxTextLines && !file.Eof(); ++line)
    TxText[line] = file.ReadLn().substr(0, kTxTextLineMax);
  file.Close();
}

// Esc and "Q": no file, the chooser aborted; "*": every picture, as a composition of one line.
void LeaveKeys() {
  const std::uint8_t ch = LastKey.character;
  if (ch == kEsc || ch == 'q' || ch == 'Q') {
    ChosenFileName.clear();
    ChooserResult = 3;
    AbortFlag = 1;
    if (ch == kEsc) LastKey.character = 'Q';
  }
  if (ch == '*') {
    ChosenFileName = "*";
    NoKey();
    ChooserResult = 1;
    ClearTxText();
    TxText[1] = ("#0;0;0;" + CurrentPictureName).substr(0, kTxTextLineMax);
  }
}

// PgUp and PgDn: the page before or after, when the list has more than one; true when it changed.
bool PageKeys(int count) {
  bool paged = false;
  if (IsExtended(kPgUp) && count > kChooserPageEntries && ChooserPage >= 96) {
    ChooserPage -= 96;
    ChooserResult = 1;
    paged = true;
  }
  if (IsExtended(kPgDn) && count > kChooserPageEntries && ChooserPage < count - 96) {
    ChooserPage += 96;
    ChooserResult = 1;
    paged = true;
  }
  return paged;
}

// Alt-V and Alt-G: the chosen file for the viewer or the view-file generation; Alt-D, Alt-R,
// Alt-C and Alt-P: a file dialog on it, then the folder listed again.
void FileKeys() {
  switch (LastKey.code) {
    case kAltV:
      ChooserResult = 1;
      LastKey.character = 'V';
      break;
    case kAltG:
      ChooserResult = 1;
      LastKey.character = 'G';
      break;
    case kAltD:
      EraseFileDialog(ChosenFileName);
      ChooserCursor = g_cursor;
      NoKey();
      ChooserResult = 2;
      break;
    case kAltR:
      RenameFileDialog(ChosenFileName);
      ChooserCursor = g_cursor;
      NoKey();
      ChosenFileName.clear();
      ChooserResult = 2;
      break;
    case kAltC:
      ConvertBmpDialog(ChosenFileName);
      NoKey();
      ChooserResult = 2;
      break;
    case kAltP:
      HalfSizeDialog(ChosenFileName);
      NoKey();
      ChooserResult = 2;
      break;
    default: break;
  }
}

// F10: the chosen composition read, for the editor; F9: an empty one for the editor; Enter (or
// the automatic choice): the chosen file, to be rendered and sent; "/": the chosen file.
void ChooseKeys(const std::string& folder) {
  if (IsExtended(kF10) && Exists(folder + ChosenFileName)) {
    ReadCompositionIntoTxText(folder + ChosenFileName);
    ChooserResult = 1;
  }
  if (IsExtended(kF9)) {
    ClearTxText();
    ChosenFileName.clear();
    ExtendedKey(kF10);
    ChooserResult = 1;
  }
  if (LastKey.character == kEnter || ChooserAutoSelect == 1) {
    ChooserResult = 1;
    ExtendedKey(kF9);
  }
  if (LastKey.character == '/') ChooserResult = 1;
}

// One turn of the key loop. Sets paged when a page key changed the page.
void KeyTurn(int count, bool& paged) {
  paged = false;
  pc::GotoXY(g_cursor.column, g_cursor.row);
  pc::TextColor(kBlack);
  pc::TextBackground(kLightGrey);
  FormatListEntry((CursorEntry() + "  ").substr(0, 12));
  pc::TextColor(kLightGrey);
  pc::TextBackground(kBlack);
  if (ChooserAutoSelect != 1) ReadKeyCode();

  LeaveKeys();
  if (ChooserResult != 0) return;
  paged = PageKeys(count);
  if (paged) return;
  MoveCursor(count);

  const std::string folder = FolderForMode();
  if (ListContext == 5) {
    ChosenFileName = "#";
    ClearTxText();
    TxText[1] = ("#0;0;0;" + folder + CursorEntry()).substr(0, kTxTextLineMax);
    TxText[2] = (kEdition.replay_line_start + Settings.OwnCall).substr(0, kTxTextLineMax);
  } else {
    ChosenFileName = CursorEntry();
  }
  if (LastKey.character == 'l' || LastKey.character == 'L') ChooserResult = 1;
  if (ListContext != 5 && LastKey.character == 0) FileKeys();
  ChooseKeys(folder);
}

// Reads keys until one of accepted comes (Enter counts as "N"); gives it in upper case.
char AskKey(std::string_view accepted, bool echo) {
  for (;;) {
    ReadKeyCode();
    char c = static_cast<char>(LastKey.character);
    if (LastKey.character == kEnter) c = 'N';
    if (c != 0 && (c == 'N' || Contains(accepted, std::string_view(&c, 1)))) {
      if (echo) pc::Write(std::string_view(&c, 1));
      return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
  }
}

void AskOnRow(int row, const std::string& text) {
  pc::GotoXY(1, row);
  pc::ClrEol();
  pc::Write(text + " Y/N: N\b");
}

}  // namespace

void FormatListEntry(std::string_view text) {
  std::string shown(text);
  if (Contains(shown, "_")) {
    const auto part = [&](std::size_t from, std::size_t n) {
      return from < shown.size() ? shown.substr(from, n) : std::string();
    };
    shown = part(0, 6) + " " + part(6, 2) + part(9, 2);
  }
  if (shown.size() < 15) shown.append(std::min<std::size_t>(12, 15 - shown.size()), ' ');
  pc::Write(shown);
}

void RedrawListEntry(int column, int row) {
  pc::GotoXY(column, row);
  pc::TextColor(kLightGrey);
  pc::TextBackground(kBlack);
  FormatListEntry(CursorEntry().substr(0, 20));
  NoKey();
}

void FileChooser(std::string_view exclude1, std::string_view exclude2) {
  NoKey();
  const std::string kept_mask = FileMask.substr(0, 12);
  std::uint8_t kept_context = ListContext;
  for (;;) {
    GraphicsOff();  // the text mode, also when a graphics screen called
    pc::TextColor(kLightGrey);
    pc::TextBackground(kBlack);
    pc::ClrScr();
    ChooserResult = 0;
    ChosenFileName.clear();
    if (LastKey.character == '/') {
      FileMask = "*.BMP";
      kept_context = ListContext;
      NoKey();
      ListContext = 5;
    }
    const int count = ListEntries(exclude1, exclude2);
    if (ListContext == 255) {
      ChooserResult = 1;
      LastKey.character = 'V';
      return;
    }
    bool relist = false;
    while (!relist) {
      DrawPage(count);
      ChooserResult = 0;
      bool paged = false;
      do {
        KeyTurn(count, paged);
      } while (ChooserResult == 0);
      if (ChooserResult == 2) {
        relist = true;
        continue;
      }
      if (ChooserResult == 1 && paged) continue;
      ListContext = kept_context;
      FileMask = kept_mask;
      if (ChooserResult == 1 && LastKey.character == '/') {
        relist = true;
        continue;
      }
      ChooserCursor = g_cursor;
      if (ListContext == 255) {
        ChooserResult = 1;
        LastKey.character = 'V';
      }
      return;
    }
  }
}

namespace {

// The dialogs' refusal on row 25, with a bell, for up to 3 seconds.
void RefuseOnRow25(const std::string& text) {
  pc::GotoXY(1, 25);
  pc::ClrEol();
  pc::Write(text + "\a");
  textscreen::WaitSecondsOrKey(3);
  if (pc::KeyPressed()) ReadKeyCode();
}

// Erases a file; one DOS keeps (read-only) is reported and stays. False then.
bool EraseOrRefuse(const std::string& path) {
  if (fileops::Quietly([&] { pc::EraseFile(path); }) == 0) return true;
  RefuseOnRow25("Cannot erase " + path + " !!!");
  return false;
}

}  // namespace

void EraseFileDialog(std::string_view name_in) {
  const std::string name(name_in.substr(0, 60));
  const std::string folder = FolderForMode();
  pc::TextColor(kWhite);
  pc::TextBackground(kBlack);
  if (name.empty() || !Exists(folder + name)) return;
  AskOnRow(25, "Erase file " + name);
  if (AskKey("yYjJnNdD", false) != 'N') {
    const std::string view = Settings.ViewfileFolder + ViewName(name);
    if (Exists(view)) {
      AskOnRow(25, "Erase view: " + ViewName(name));
      const char answer = AskKey("yYjJnN", false);
      if (answer == 'Y' || answer == 'J') EraseOrRefuse(view);
    }
    if (Contains(name, ".STX")) {
      pc::TextFile composition;
      fileops::Quietly([&] {
        composition.Assign(folder + name);
        composition.Reset();
      });
      while (composition.IsOpen() && !composition.Eof()) {
        const std::string line = composition.ReadLn();
        if (!Contains(line, "#") || Contains(line, "*")) continue;
        std::size_t at = 0;
        int separators = 0;
        while (separators < 3 && (at = line.find(';', at)) != std::string::npos) {
          ++at;
          ++separators;
        }
        if (separators < 3) continue;
        const std::string path = line.substr(at);
        if (path.empty() || !Exists(path)) continue;
        AskOnRow(25, "Erase picturefile: " + path);
        const char answer = AskKey("yYjJnNdD", false);
        if (answer == 'Y' || answer == 'J') EraseOrRefuse(path);
      }
      if (composition.IsOpen()) composition.Close();
    }
    EraseOrRefuse(folder + name);
  }
  NoKey();
}

void RenameFileDialog(std::string_view name_in) {
  const std::string name(name_in.substr(0, 20));
  const std::string folder = FolderForMode();
  for (int row : {22, 24, 25}) {
    pc::GotoXY(1, row);
    pc::ClrEol();
  }
  pc::TextColor(kWhite);
  pc::TextBackground(kBlack);
  pc::GotoXY(1, 23);
  pc::ClrEol();
  pc::Write("Rename file " + name + "  Y/N: N\b");
  if (AskKey("jJyYnN", true) == 'N') return;
  std::string answer = textscreen::EditLine(1, 24, 15, 0, "Insert new filename: ", name, "", "");
  if (answer == name) return;
  answer = textscreen::UpcaseName(answer);
  if (name.empty() || !Exists(folder + name)) return;

  // DOS refuses a name that exists or is not valid: the operator is told, nothing changes.
  bool refused = fileops::Quietly([&] { pc::RenameFile(folder + name, folder + answer); }) != 0;
  const std::string old_view = Settings.ViewfileFolder + ViewName(name);
  if (!refused && Exists(old_view)) {
    refused = fileops::Quietly([&] { pc::RenameFile(old_view, Settings.ViewfileFolder + ViewName(answer)); }) != 0;
  }
  if (refused) RefuseOnRow25("Cannot rename to " + answer + " !!!");
}

void ResetChooserState() { g_cursor = ChooserCursorRecord{}; }

}  // namespace station
