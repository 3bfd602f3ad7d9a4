// The BMP viewer and its slide show.
#include "station/pictures/viewer.h"

#include <string>
#include <string_view>
#include <utility>

#include "common/fileops/fileops.h"
#include "common/textscreen/textscreen.h"
#include "pc/dos.h"
#include "pc/files.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "common/colors/colors.h"
#include "station/core/inputtext.h"
#include "station/core/lastkey.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/edition.h"
#include "station/pictures/bmpread.h"
#include "station/pictures/bmpsave.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/state.h"

namespace station {

namespace {

constexpr std::uint8_t kEsc = 27, kAltR = 19, kAltD = 32;
constexpr std::size_t kViewerTextMax = 25;
constexpr std::size_t kRenameLineMax = 60;
constexpr const char* kPathPrompt = "PATH to BMP files ..................: ";
constexpr std::uint16_t kWhite = 32767;
// 256-colour edition: the cells' help texts in palette index 35, the labels in index 255.
constexpr unsigned kHelpInk = kEdition.viewer_help_ink;
constexpr unsigned kLabelIndex = 255;

int g_listed = 0;            // names taken by ListBmpFiles
std::string g_label;         // the last label text, kept when a name has none
pc::TextFile g_rename_list;  // "RENAME.TXT" while the slide show runs

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The setup screen; false when the viewer is to return at once.
bool SetupScreen(int& layout) {
  GraphicsOff();
  ViewerPath = Settings.SstvColorPictureFolder.substr(0, kViewerTextMax);
  pc::ClrScr();
  textscreen::WriteLineAt(0, 1, VersionText());
  textscreen::WriteLineAt(0, 6, "Pause ON/OFF press <Space> bar");
  textscreen::WriteLineAt(0, 10, "Show BMP files in 320 + 240 pixel format");
  textscreen::WriteLineAt(0, 24, "EXIT press <Q> key");
  if (!AskSlideFolder(12, kPathPrompt)) return false;
  LastKey = KeyRecord{};

  for (;;) {
    std::string answer = AskSlideAnswer(14, "Show 1, 4, 16, 36 pictures on screen: 4");
    if (answer.empty()) answer = "4";
    if (Contains("*1*4*16*36*", "*" + answer + "*")) {
      layout = static_cast<int>(pc::Val(answer));
      break;
    }
  }
  for (;;) {
    const std::string answer = AskSlideAnswer(16, "Second for every pictures ..........: 0");
    SlideSeconds = answer.empty() ? 0 : static_cast<std::uint16_t>(pc::Val(answer));
    if (SlideSeconds < 30) break;
  }
  const std::string names = AskSlideAnswer(18, "Show filename in top of picture Y/N : Y");
  ShowSlideNames = !names.empty() && Contains("nN", names) ? 0 : 1;
  SlideStartName = AskSlideName(20, "Start vith filename ................: -", "-");
  SlideStopName = AskSlideName(22, "Stop vith filename .................: Z", "Z");
  return true;
}

// The cell's help texts, shown while its picture loads.
void HelpTexts(int layout, int cx, int cy) {
  using Text = std::pair<std::pair<int, int>, const char*>;
  static const Text four[] = {{{50, 20}, "  RENAME FILE  PRESS <R>"},
                              {{50, 60}, "  DELETE FILE PRESS  <D>"},
                              {{50, 100}, "PAUSE ON/OFF  PRESS <SPACE>"},
                              {{100, 140}, "EXIT   PRESS <Q>"}};
  static const Text sixteen[] = {{{0, 0}, "   RENAME FILE"},     {{0, 10}, "    PRESS <R>"},
                                 {{0, 25}, "   DELETE FILE"},    {{0, 35}, "    PRESS  <D>"},
                                 {{0, 50}, "   PAUSE ON/OFF"},   {{0, 60}, "   PRESS <SPACE>"},
                                 {{0, 75}, "  EXIT   PRESS <Q>"}};
  static const Text thirtysix[] = {{{30, 4}, "PAUSE"},    {{26, 14}, "ON/OFF"}, {{30, 24}, "PRESS"},
                                   {{22, 34}, "<SPACE>"}, {{34, 50}, "EXIT"},   {{14, 60}, "PRESS <Q>"}};
  auto put = [&](const auto& texts) {
    for (const Text& t : texts) pc::OutTextXY(cx + t.first.first, cy + t.first.second, t.second);
  };
  if (layout == 4) put(four);
  if (layout == 16) put(sixteen);
  if (layout == 36) put(thirtysix);
}

// Draws name in cell n; (cx, cy) becomes the cell's origin.
void DrawCell(int layout, int d, int n, const std::string& path, int& cx, int& cy) {
  if (layout == 1) {
    DrawBmpDouble(path);
    return;
  }
  if (layout == 4) {
    cx = 320 * ((n - 1) % 2);
    cy = 240 * ((n - 1) / 2);
  } else if (layout == 16) {
    cx = 160 * ((n - 1) % 4);
    cy = 120 * ((n - 1) / 4);
  } else if (layout == 36) {
    cx = 106 * ((n - 1) % 6);
    cy = 80 * ((n - 1) / 6);
  } else {
    return;
  }
  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  pc::Bar(cx, cy, cx + Settings.ScreenWidth / d, cy + Settings.ScreenHeight / d);
  pc::SetColor(kHelpInk);
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  HelpTexts(layout, cx, cy);
  const auto x = static_cast<std::int16_t>(cx), y = static_cast<std::int16_t>(cy);
  if (layout == 4) DrawBmpFull(x, y, path);
  if (layout == 16) DrawBmpHalf(x, y, 0, path);
  if (layout == 36) DrawBmpThird(x, y, 0, path);
}

// The name without its extension and the picture's bit depth over the cell.
void Label(const std::string& name, int d, int cx, int cy) {
  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  pc::SetColor(DrawColorReg(kWhite, kLabelIndex));
  const std::size_t dot = name.find('.');
  const int p = dot == std::string::npos ? 0 : static_cast<int>(dot) + 1;
  if (p > 1) g_label = name.substr(0, p - 1);
  std::string depth = std::to_string(BmpHeader.biBitCount);
  if (depth.size() < 3) depth.insert(0, 3 - depth.size(), ' ');
  const int w = (BmpHeader.biWidth * 2) / d;
  pc::Bar(cx, cy, cx + 9 * p, cy + 13);
  pc::Bar(cx + w - 30, cy, cx + w, cy + 13);
  pc::OutTextXY(cx + 4, cy + 4, g_label);
  pc::OutTextXY(cx + w - 30, cy + 4, depth);
}

// A screen area kept in a heap block while a dialog covers it.
struct KeptArea {
  int x, y;
  std::size_t size;
  void* block;
  KeptArea(int x1, int y1, int x2, int y2)
      : x(x1), y(y1), size(pc::ImageSize(x1, y1, x2, y2)), block(pc::GetMem(size)) {
    pc::GetImage(x1, y1, x2, y2, block);
  }
  ~KeptArea() {
    pc::PutImage(x, y, block, pc::NormalPut);
    pc::FreeMem(block, size);
  }
  KeptArea(const KeptArea&) = delete;
  KeptArea& operator=(const KeptArea&) = delete;
};

// A refusal in the slide show: the text with a bell on a black strip at (px, py) for up to
// 3 seconds, then the area is put back.
void SlideNotice(int px, int py, const std::string& text) {
  KeptArea kept(px, py, px + 319, py + 19);
  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  pc::Bar(px, py, px + 319, py + 19);
  pc::SetColor(DrawColor(kWhite));
  pc::OutTextXY(px, py + 5, text);
  pc::Write("\a");
  textscreen::WaitSecondsOrKey(3);
  if (pc::KeyPressed()) ReadKeyCode();
}

void RenameDialog(const std::string& name, int layout, int cx, int cy) {
  const int px = layout == 4 ? cx : Settings.ScreenWidth / 2;
  const int py = layout == 4 ? cy + 220 : Settings.ScreenHeight - 20;
  {
    KeptArea kept(px, py, px + 319, py + 19);
    pc::SetColor(DrawColor(kWhite));
    pc::SetFillStyle(pc::SolidFill, FillColor(0));
    pc::Bar(px, py, px + 319, py + 19);
    pc::OutTextXY(px, py, "Enter filename or Call without EXT:");
    InputText = textscreen::GraphicInputLine(px, py + 10, "Input filename (Call) Max.6 Chr: ").substr(0, kInputTextMax);
    UpcaseInputText();
  }
  // A list that could not be created or written (a read-only folder, a full disk) keeps no
  // request: the operator is told and the picture keeps its name.
  const std::string line = (name + ";" + InputText).substr(0, kRenameLineMax);
  if (fileops::Quietly([&] { g_rename_list.WriteLn(line); }) != 0) {
    SlideNotice(px, py, std::string(kRenameListFile) + " not written");
  }
}

void EraseShownPicture(const std::string& name, int layout, int cx, int cy) {
  if (fileops::Quietly([&] { pc::EraseFile(ViewerPath + name); }) == 0) return;
  SlideNotice(layout == 4 ? cx : Settings.ScreenWidth / 2, layout == 4 ? cy + 220 : Settings.ScreenHeight - 20,
              "Cannot erase " + name + " !!!");
}

bool IsQuit() { return LastKey.character == kEsc || LastKey.character == 'q' || LastKey.character == 'Q'; }

bool InRange(const std::string& name) {
  return name.compare(0, SlideStartName.size(), SlideStartName) >= 0 &&
         name.compare(0, SlideStopName.size(), SlideStopName) <= 0 && Contains(name, ".BMP");
}

void EndSlideShow() {
  fileops::Quietly([] {
    if (g_rename_list.IsOpen()) g_rename_list.Close();
  });
  for (const std::string& refused : ApplyRenameList()) {
    const std::size_t semi = refused.find(';');
    SlideNotice(Settings.ScreenWidth / 2, Settings.ScreenHeight - 20,
                "Cannot rename " + refused.substr(0, semi) + " to " + refused.substr(semi + 1) + " !!!");
  }
}

}  // namespace

// Writes prompt (its last character the default) at column 5, puts the cursor back onto the
// default and reads a line.
std::string AskSlideAnswer(int row, std::string_view prompt) {
  textscreen::WriteLineAt(5, row, prompt);
  pc::GotoXY(5 + static_cast<int>(prompt.size()) - 1, row);
  return pc::ReadLn(255);
}

bool AskSlideFolder(int row, std::string_view prompt) {
  const std::string path = textscreen::EditLine(5, row, kViewerTextMax, 0, prompt, ViewerPath, "\x1b", "");
  if (textscreen::EditKeyChar == kEsc) return false;
  ViewerPath = textscreen::UpcaseName(path).substr(0, kViewerTextMax);
  if (!ViewerPath.empty() && ViewerPath.back() != '\\') ViewerPath += '\\';
  textscreen::WriteLineAt(5, row, std::string(prompt) + ViewerPath);
  pc::SearchRec rec;
  pc::FindFirst(ViewerPath + "*.*", pc::kArchive, rec);
  return pc::DosError == 0;
}

// A name answer, upper-cased, with its default; the row shows the value afterwards.
std::string AskSlideName(int row, std::string_view prompt, const char* fallback) {
  InputText = AskSlideAnswer(row, prompt);
  UpcaseInputText();
  std::string value = InputText.empty() ? std::string(fallback) : InputText.substr(0, kViewerTextMax);
  textscreen::WriteLineAt(5, row, std::string(prompt.substr(0, prompt.size() - 1)) + value);
  return value;
}

void SlidePause() {
  KeptArea kept(400, 470, 639, 479);
  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  pc::Bar(400, 470, 639, 479);
  pc::SetColor(DrawColor(kWhite));
  pc::OutTextXY(410, 472, "Continue press <Space> key");
  do {
    ReadKeyCode();
  } while (LastKey.character != ' ' && LastKey.character != kEsc);
}

void ShowBmpFiles() {
  int layout = 4;
  if (!SetupScreen(layout)) {
    GraphicsOn(GraphDriver, GraphMode);
    return;
  }
  const int d = layout == 1 ? 1 : layout == 4 ? 2 : layout == 16 ? 4 : 6;
  int n = 1, cx = 0, cy = 0;
  GraphicsOn(GraphDriver, GraphMode);
  if (!ListBmpFiles()) return;  // a folder without BMP files: back to the calling screen
  fileops::Quietly([] {
    g_rename_list.Assign(kRenameListFile);
    g_rename_list.Rewrite();
  });
  for (;;) {
    bool none_shown = true;
    for (std::string& entry : FileNameList) {
      if (!InRange(entry)) continue;
      const std::string name = entry;
      if (!ReadBmpHeader(ViewerPath + name)) continue;  // too short for a picture: skipped
      none_shown = false;
      DrawCell(layout, d, n, ViewerPath + name, cx, cy);
      if (ShowSlideNames == 1) Label(name, d, cx, cy);
      n = n >= layout ? 1 : n + 1;  // also safe for an answer such as "1*4" (no layout)
      ChosenFileName.clear();
      if (!pc::KeyPressed()) pc::Delay(SlideSeconds * 1000u);
      if (!pc::KeyPressed()) continue;
      ReadKeyCode();
      const std::uint8_t c = LastKey.character;
      if (c == 'r' || c == 'R' || (c == 0 && LastKey.code == kAltR)) {
        RenameDialog(name, layout, cx, cy);
        LastKey = KeyRecord{};
        LastKey.character = 'R';
        entry = kBlankFileEntry;
      }
      if (LastKey.character == ' ') SlidePause();
      if (LastKey.character == 'd' || LastKey.character == 'D' || (LastKey.character == 0 && LastKey.code == kAltD)) {
        entry = kBlankFileEntry;
        EraseShownPicture(name, layout, cx, cy);
      }
      if (IsQuit()) {
        EndSlideShow();
        return;
      }
    }
    if (IsQuit() || none_shown) {
      EndSlideShow();
      return;
    }
  }
}

bool ListBmpFiles() {
  ChosenFileName.clear();
  ClearFileNameList();
  g_listed = 0;
  pc::SearchRec rec;
  pc::FindFirst(ViewerPath + "*.BMP", pc::kAnyFile, rec);
  while (pc::DosError == 0 && g_listed < kFileNameListEntries) {
    if ((rec.attr & pc::kDirectory) == 0) FileNameList[g_listed++] = rec.name;
    pc::FindNext(rec);
  }
  if (g_listed == 0) return false;
  for (int i = 0; i + 1 < g_listed;) {
    if (FileNameList[i] > FileNameList[i + 1]) {
      std::swap(FileNameList[i], FileNameList[i + 1]);
      if (i > 0) --i;
    } else {
      ++i;
    }
  }
  return true;
}

std::vector<std::string> ApplyRenameList() {
  std::vector<std::string> refused;
  pc::TextFile list;
  if (fileops::Quietly([&] {
        list.Assign(kRenameListFile);
        list.Reset();
      }) != 0) {
    return refused;
  }
  while (!list.Eof()) {
    const std::string line = list.ReadLn(255);
    if (line.size() <= 1) continue;
    const std::size_t semi = line.find(';');
    if (semi == std::string::npos) continue;
    const std::string old_name = line.substr(0, semi).substr(0, kRenameLineMax);
    const std::string new_name = line.substr(semi + 1).substr(0, kRenameLineMax);
    if (old_name.empty() || new_name.empty()) continue;
    pc::SearchRec rec;
    pc::FindFirst(ViewerPath + old_name, pc::kArchive, rec);
    if (pc::DosError != 0) continue;
    InputText = new_name.substr(0, 6);
    const std::string number = CallsignNumbering(ViewerPath, InputText);
    std::string target = ViewerPath + new_name + number;
    if (!Contains(target, ".BMP")) target += ".BMP";
    target = target.substr(0, kRenameLineMax);
    const int error = number.size() > 2 ? 5 : fileops::Quietly([&] {
      pc::File file;
      file.Assign(ViewerPath + old_name);
      file.Reset();
      file.Close();
      pc::RenameFile(ViewerPath + old_name, target);
    });
    if (error != 0) refused.push_back(old_name + ";" + new_name);
  }
  list.Close();
  fileops::Quietly([] { pc::EraseFile(kRenameListFile); });
  return refused;
}

void ResetViewerState() {
  g_listed = 0;
  g_label.clear();
}

}  // namespace station
