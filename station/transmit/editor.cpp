#include "station/transmit/editor.h"

#include "common/fileops/fileops.h"
#include "common/textscreen/textscreen.h"
#include "pc/dos.h"
#include "pc/files.h"
#include "pc/graph.h"
#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "station/core/inputtext.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/core/services.h"
#include "station/core/timing.h"
#include "station/edition.h"
#include "station/pictures/chooserstate.h"
#include "station/transmit/compose.h"
#include "station/transmit/faxtx.h"
#include "station/transmit/sstvtx.h"

namespace station {

namespace {

constexpr int kFieldWidth = 40;
constexpr int kFirstRow = 5;  // line n is edited on row n + 5
constexpr std::uint8_t kF1 = 59, kF5 = 63, kF8 = 66, kF9 = 67;
constexpr std::uint8_t kAltS = 31, kAltQ = 16;
constexpr std::uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79, kIns = 82, kDel = 83;
constexpr std::uint8_t kEditAltS = 252, kEditEnter = 253, kEditUp = 254, kEditDown = 255;
constexpr std::uint8_t kEsc = 27, kEnter = 13, kBackspace = 8;

bool Holds(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

void WriteAt(int column, int row, std::string_view text) {
  pc::GotoXY(column, row);
  pc::Write(text);
}

void ShowInsertMark() {
  pc::GotoXY(76, 1);
  if (InsertMode == 1) {
    pc::Write("INS");
  } else {
    pc::ClrEol();
  }
}

// The first 40 characters of a line over its field of "_".
void ShowLine(int line) {
  WriteAt(1, line + kFirstRow, std::string(kFieldWidth, '_'));
  WriteAt(1, line + kFirstRow, std::string_view(TxText[line]).substr(0, kFieldWidth));
}

void DrawEditorScreen() {
  pc::TextColor(7);
  pc::TextBackground(0);
  pc::ClrScr();
  for (int row = 1; row <= 20; ++row) textscreen::WriteLineAt(41, row, "\xB3");
  WriteAt(15, 1, "EDIT TRANSMIT DATE");
  WriteAt(1, 3, "Filename: " + ChosenFileName);
  WriteAt(1, 4, "Key commando:");
  for (int line = 1; line <= kTxTextLines; ++line) ShowLine(line);
  static const char* const keys[] = {"aS: Save this setting", "F1: Get new file", "F5: Erase buffer and new text",
                                     "F8: Erase all subsequent text", "F9: End edit and display"};
  for (int i = 0; i < 5; ++i) WriteAt(1, 21 + i, keys[i]);
  WriteAt(43, 1, "SETTING CRITERION:         ");
  static const char* const text_help[] = {
      "For text: S;C;B;X;Y;TTT",       "S   Letter size scale 1..5",        "C   Textcolor ",
      "B   Textbackground color",      "    00 = black, 256 = transparent", "X   Horizontal placement",
      "Y   Vertical placement",        "    When X and Y = 0 the text",     "    is placed automatic",
      "TTT Text you want to transmit", "F.ex.:  3;255;256;0;0;TEST"};
  for (int i = 0; i < 11; ++i) WriteAt(43, 3 + i, text_help[i]);
  static const char* const picture_help[] = {"For pictures: #X;Y;M;FFF", "X   Horizontal placement in pixel",
                                             "Y   Vertical placement in pixel", "FFF Drive, path and filename",
                                             kEdition.picture_line_example};
  for (int i = 0; i < 5; ++i) WriteAt(43, 15 + i, picture_help[i]);
  WriteAt(43, 21, "QSO partner text: S;C;B;X;Y;@C");
  WriteAt(43, 22, "Like text setting, but the");
  WriteAt(43, 23, "text must be @C ");
  WriteAt(43, 25, "aQ: EXIT");
}

// A bare text becomes a text item, a bare picture name a picture item, "@C"/"@X" an item of
// their own (whatever followed the two characters is dropped).
void CompleteLine(std::string& line, std::uint8_t key) {
  const bool semicolon = Holds(line, ';'), hash = Holds(line, '#'), at = Holds(line, '@');
  if (!semicolon && !line.empty() && !hash && !at && key != kF8) line = "2;255;256;0;0;" + line;
  if (!semicolon && !at && !line.empty() && line[0] == '#') line = "#0;0;0;" + line.substr(1);
  if (!semicolon && !hash && !line.empty() && line[0] == '@') line = "2;255;256;0;0;" + line.substr(0, 2);
  if (line.size() > kTxTextLineMax) line.resize(kTxTextLineMax);
}

bool IsExtendedKey(std::uint8_t code) { return LastKey.character == 0 && LastKey.code == code; }

// Draws the edited lines on the graphics screen; false when Esc abandoned a picture.
bool RenderEditedLines() {
  LastItemY = 0;
  GraphicsOn(GraphDriver, GraphMode);
  PlacementCursorX = 10;
  PlacementCursorY = 10;
  for (int j = 1; j <= kTxTextLines; ++j) {
    const std::string line = TxText[j];
    if (line.empty()) continue;
    ItemX = 0;
    ItemY = 0;
    std::size_t pos = 0;
    if (Holds(line, '#')) {
      const PictureFields p = ParsePictureFields(line);
      pos = p.end;
      ItemX = p.x;
      ItemY = p.y;
      DrawPictureItem(p.x, p.y, static_cast<std::uint8_t>(p.m & 0xFF), p.name, 255);
      if (AbortFlag == 1) return false;
    }
    DrawAtItems(line, 0, 0, DrawPartnerCallsItem, true);
    if (line[0] != '#' && line[0] != '@') {
      const TextFields f = ParseTextFields(line, pos);
      ItemX = f.x;
      ItemY = f.y;
      if (!f.rest.empty()) DrawFieldText(f.rest, 0, 0, f);
    }
  }
  return true;
}

}  // namespace

void ReadEditorKey() { ReadKeyCode(); }

std::string EditStxLine(std::string_view line, int column, int row, int width) {
  std::string text(line.substr(0, kTxTextLineMax));
  EditKey = 0;
  const auto clamp = [&]() {
    const std::size_t n = std::min<std::size_t>(text.size(), kFieldWidth);
    if (EditCaret > width) EditCaret = static_cast<std::uint8_t>(width);
    if (EditCaret > n) EditCaret = static_cast<std::uint8_t>(n);
    return n;
  };
  clamp();
  WriteAt(column, row, std::string(static_cast<std::size_t>(width), '_'));
  for (;;) {
    ShowInsertMark();
    const std::size_t n = clamp();
    WriteAt(column, row, std::string_view(text).substr(0, n));
    if (n < static_cast<std::size_t>(width)) pc::Write(std::string(width - n, '_'));
    pc::GotoXY(column + EditCaret, row);
    do {
      ReadEditorKey();
    } while (LastKey.character == 21);
    const std::uint8_t ch = LastKey.character;
    const std::uint8_t code = LastKey.code;
    if (ch == kEsc || IsExtendedKey(kAltQ)) {
      EditKey = kF1;
      break;
    }
    if (ch == 0) {
      if (code == kAltS) {
        EditKey = kEditAltS;
        break;
      }
      if (code == kIns) InsertMode = InsertMode == 1 ? 0 : 1;
      if (code == kUp || code == kDown) {
        EditKey = code == kUp ? kEditUp : kEditDown;
        break;
      }
      if (code == kLeft && EditCaret > 0) --EditCaret;
      if (code == kRight && EditCaret < n) ++EditCaret;
      if (code == kHome) EditCaret = 0;
      if (code == kEnd) EditCaret = static_cast<std::uint8_t>(n);
      if (code == kDel && EditCaret < n) text.erase(EditCaret, 1);
      if (code == kF1 || code == kF5 || code == kF8 || code == kF9) {
        EditKey = code;
        break;
      }
      continue;
    }
    if (ch == kEnter) {
      EditKey = kEditEnter;
      EditCaret = 0;
      break;
    }
    // Backspace and typing at the caret's end work on the whole line, also on the characters
    // beyond the field of a longer line.
    if (ch == kBackspace) {
      if (EditCaret == n && n > 0) text.pop_back();
      continue;
    }
    if (ch > 13) {
      const bool grows = EditCaret == n || InsertMode == 1;
      if (grows && text.size() >= kTxTextLineMax) {
        pc::Write("\a");  // a full line takes no more characters
        continue;
      }
      if (EditCaret == n) {
        text.push_back(static_cast<char>(ch));
      } else if (InsertMode == 1) {
        text.insert(text.begin() + EditCaret, static_cast<char>(ch));
      } else {
        text[EditCaret] = static_cast<char>(ch);
      }
      ++EditCaret;
    }
  }
  InputText = text;
  if (Holds(InputText, '#') || Holds(InputText, '@')) UpcaseInputText();
  const std::string& result = InputText;
  WriteAt(column, row, std::string(static_cast<std::size_t>(width), '_'));
  WriteAt(column, row, std::string_view(result).substr(0, kFieldWidth));
  return result;
}

void SaveStxFile() {
  pc::TextColor(7);
  const std::string answer = textscreen::EditLine(11, 3, 20, 0, "", ChosenFileName, "", "");
  InputText = answer;
  UpcaseInputText();
  if (InputText != ChosenFileName) {
    ChosenFileName = InputText.substr(0, kTxTextLineMax);
    if (ChosenFileName.find(".STX") == std::string::npos) ChosenFileName += ".STX";
  }
  // The composition is written complete under a temporary name and then takes the place of
  // the old one, so that a name DOS cannot create (none at all, a missing folder, a path leaving
  // the station folder), a read-only file or a full disk is reported and loses nothing.
  const std::string path = FolderForMode() + ChosenFileName;
  const std::string temp = fileops::TempNameFor(path);
  pc::TextFile file;
  int error = fileops::Quietly([&] {
    file.Assign(temp);
    file.Rewrite();
  });
  if (error == 0) {
    error = fileops::Quietly([&] {
      for (int line = 1; line <= kTxTextLines; ++line) file.WriteLn(TxText[line]);
      file.Close();
    });
    if (error == 0) {
      error = fileops::ReplaceFile(temp, path);
    } else {
      fileops::Quietly([&] { pc::EraseFile(temp); });
    }
  }
  const bool created = error == 0;
  WriteAt(11, 3, std::string(13, ' '));
  WriteAt(11, 3, ChosenFileName);
  if (!created) {
    const std::string message = "Cannot save " + ChosenFileName + " !!!";
    WriteAt(1, 4, message.substr(0, kFieldWidth) + "\a");
    textscreen::WaitSecondsOrKey(3);
    if (pc::KeyPressed()) ReadKeyCode();
    std::string row = "Key commando:";
    row.resize(kFieldWidth, ' ');
    WriteAt(1, 4, row);
  }
}

void EditComposition() {
  GraphicsOff();
  pc::TextColor(7);
  ToneOff();
  TxPictureName.clear();
  TransmitDone = 0;
  std::uint8_t ending = 0;
  for (bool again = true; again;) {
    again = false;
    DrawEditorScreen();
    int line = 1;
    while (line <= kTxTextLines) {
      if (TransmitDone == 1) {
        TxText[line].clear();
        ShowLine(line);
        ++line;
        continue;
      }
      TxText[line] = EditStxLine(TxText[line], 1, line + kFirstRow, kFieldWidth).substr(0, kTxTextLineMax);
      ending = EditKey;
      if (ending == kF1) {
        pc::ClrScr();
        ChooserResult = 0;
        LastKey.character = 0;
        LastKey.code = kF1;
        LastKey.extended = 1;
        PlacementCursorX = 10;
        PlacementCursorY = 10;
        TransmitDone = 0;
        return;
      }
      if (ending == kEditAltS) SaveStxFile();
      if (ending == kF5) {
        ClearTxText();
        TransmitDone = 0;
        again = true;
        break;
      }
      CompleteLine(TxText[line], ending);
      if (ending == kF8) {
        TransmitDone = 1;
        continue;  // this line and every one below it are emptied
      }
      if (ending == kF9) break;
      if (ending == kEditEnter || ending == kEditUp || ending == kEditDown) ShowLine(line);
      if (ending == kEditUp) {
        if (line > 1) --line;
      } else if (ending == kEditDown) {
        if (line < kTxTextLines) ++line;
      } else {
        ++line;
      }
    }
    if (again) continue;
    // Enter or Alt-S on line 15: the lines are drawn again and editing goes on from line 1.
    if (ending != kF8 && ending != kF9 && TransmitDone == 0) again = true;
  }

  if (!RenderEditedLines()) return;
  if (ModeNumber == 15 || ModeNumber == 16) {
    LastKey.character = 0;
    LastKey.code = kF9;
    LastKey.extended = 1;
  }
  if (ModeNumber >= 17 && ModeNumber <= 24) TransmitFaxColor();
  if ((ModeNumber >= 25 && ModeNumber <= 30) || (ModeNumber >= 33 && ModeNumber <= 48)) TransmitSstvColor();
  ChooserResult = 1;
  PlacementCursorX = 10;
  PlacementCursorY = 10;
  TransmitDone = 0;
}

}  // namespace station
