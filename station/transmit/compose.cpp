#include "station/transmit/compose.h"

#include "pc/dos.h"
#include "pc/files.h"
#include "pc/graph.h"
#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "common/colors/colors.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/edition.h"
#include "station/pictures/bmpread.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/gif.h"
#include "station/pictures/viewer.h"
#include "station/pictures/lastsaved.h"
#include "station/screen/tools.h"
#include "station/transmit/faxtx.h"
#include "station/transmit/sstvtx.h"

namespace station {

namespace {

// The driver colour of a composition colour number: the colour word of the number through the
// seam (DrawColorReg or FillColorReg), the palette model taking the number as the register.
std::uint16_t ItemColor(std::uint16_t n, std::uint16_t (*seam)(std::uint16_t, std::uint16_t)) {
  return seam(ColorNumberToRgb15(n), n);
}

std::int16_t Add16(int a, int b) { return static_cast<std::int16_t>(a + b); }

bool Holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
bool Holds(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

std::uint8_t Low(std::int16_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint16_t Word(std::int16_t v) { return static_cast<std::uint16_t>(v); }

// Top offset T, bottom offset U and the advance beyond the text height of one font size.
struct TextMetrics {
  std::int16_t top, bottom, advance;
};
constexpr TextMetrics kTriplex[8] = {{4, 0, 3},   {6, 2, 2},   {9, 3, 2},   {10, 7, 4},
                                     {12, 10, 5}, {14, 11, 1}, {19, 16, 0}, {25, 20, 23}};
constexpr TextMetrics kScript[8] = {{11, 6, 5},  {10, 6, 4},   {11, 7, 1},   {15, 11, 0},
                                    {19, 14, 0}, {23, 19, -1}, {29, 23, -4}, {36, 30, 29}};
constexpr TextMetrics kBold[7] = {{8, 4, 3},    {10, 7, 2},   {13, 8, 2},  {14, 12, 0},
                                  {20, 15, -2}, {26, 19, -5}, {33, 24, 16}};

// The picture and item lines of TxText, shared by both renderers.
enum class Renderer { kScreen, kSlideShow };

void RenderLines(std::int16_t dx, std::int16_t dy, Renderer how) {
  for (int j = 1; j <= kTxTextLines; ++j) {
    const std::string line = TxText[j];
    ItemX = 0;
    ItemY = 0;
    if (!line.empty() && line[0] == '#') {
      const PictureFields p = ParsePictureFields(line);
      if constexpr (kPaletteEdition) {
        if (how == Renderer::kSlideShow) {
          // 256-colour edition: the name as written, right-aligned at the top; the position kept.
          if (ShowSlideNames == 1) pc::OutTextXY(Settings.ScreenWidth / 2 - pc::TextWidth(p.name) - 8, 4, p.name);
          ItemX = p.x;
          ItemY = p.y;
        }
      }
      DrawPictureItem(Add16(dx, p.x), Add16(dy, p.y), Low(p.m), p.name, 255);
    }
    if (AbortFlag == 1) return;
    if (how == Renderer::kScreen) {
      DrawAtItems(line, dx, dy, DrawPartnerCallsItem, true);
    } else {
      DrawAtItems(line, dx, dy, DrawSlideShowCallPlaceholders, false);
    }
    if (!Holds(line, '#') && !Holds(line, '@')) {
      const TextFields f = ParseTextFields(line);
      if (f.rest.empty()) continue;
      if (how == Renderer::kScreen) {
        ItemX = f.x;
        ItemY = f.y;
        DrawTextLine(f.rest, dx, dy, Low(f.s), Word(f.c), Word(f.b));
      } else {
        if constexpr (kPaletteEdition) {
          // 256-colour edition: the position taken by the placement too, so it counts twice.
          ItemX = f.x;
          ItemY = f.y;
        }
        DrawTextLine(f.rest, Add16(dx, f.x), Add16(dy, f.y), Low(f.s), Word(f.c), Word(f.b));
      }
    }
  }
}

// Reads the first 15 lines of a composition file into TxText; false when there is no such file.
bool ReadStxFile(const std::string& path) {
  pc::SearchRec rec;
  pc::FindFirst(path, 0, rec);
  if (pc::DosError != 0) return false;
  PlacementCursorX = 10;
  PlacementCursorY = 10;
  ReadStxLines(path);
  return true;
}

// A picture line whose file is not there: the rest of the composition is drawn, and the name,
// without the size marker at its end, is written as the GIF reader writes a missing file's. A
// line without a name names no picture.
void ReportMissingPicture(std::string name) {
  while (!name.empty() && (name.back() == static_cast<char>(kHalfMarker) ||
                           name.back() == static_cast<char>(kThirdMarker) || name.back() == '!' || name.back() == '$'))
    name.pop_back();
  if (!name.empty()) WritePictureMessage(name + " NOT FOUND");
}

// "*": the current picture alone.
void CurrentPictureComposition() {
  ClearTxText();
  TxText[1] = "#0;0;0;" + CurrentPictureName;
  if (TxText[1].size() > kTxTextLineMax) TxText[1].resize(kTxTextLineMax);
}

// The start of a rendering: the name cut to 50 characters, TxPictureName emptied, LastItemY 0,
// and TxText filled for the name: "*" the current picture alone, "#" (the screen renderer only)
// TxText as it stands, any other name the file of the mode's composition folder or, for the
// slide show, of ViewerPath. False when that file is missing.
bool StartRendering(std::string_view name, Renderer how) {
  if (name.size() > kTxTextLineMax) name = name.substr(0, kTxTextLineMax);
  TxPictureName.clear();
  LastItemY = 0;
  if (name == "*") {
    CurrentPictureComposition();
    return true;
  }
  if (how == Renderer::kScreen) return name == "#" || ReadStxFile(FolderForMode() + std::string(name));
  return ReadStxFile(ViewerPath + std::string(name));
}

// The end of a rendering that was not abandoned.
void EndRendering() {
  PlacementCursorX = 10;
  PlacementCursorY = 10;
  TransmitDone = 0;
}

}  // namespace

std::int16_t ParseNumberField(std::string_view line, std::size_t& pos) {
  if (pos > line.size()) return 0;
  const std::size_t end = line.find(';', pos);
  if (end == std::string_view::npos) return 0;
  const std::string_view field = line.substr(pos, end - pos);
  pos = end + 1;
  if (field.empty()) return 0;
  int code = 0;
  const long value = pc::Val(field, &code);
  if (code != 0) return 0;
  return static_cast<std::int16_t>(value);
}

void ReadStxLines(const std::string& path) {
  ClearTxText();
  pc::TextFile file;
  file.Assign(path);
  file.Reset();
  for (int j = 1; j <= kTxTextLines && !file.Eof(); ++j) TxText[j] = file.ReadLn(kTxTextLineMax);
  file.Close();
}

TextFields ParseTextFields(std::string_view line, std::size_t pos) {
  TextFields f;
  f.s = ParseNumberField(line, pos);
  f.c = ParseNumberField(line, pos);
  f.b = ParseNumberField(line, pos);
  f.x = ParseNumberField(line, pos);
  f.y = ParseNumberField(line, pos);
  f.rest = line.substr(std::min(pos, line.size()));
  return f;
}

PictureFields ParsePictureFields(std::string_view line) {
  PictureFields p;
  std::size_t pos = 1;
  p.x = ParseNumberField(line, pos);
  p.y = ParseNumberField(line, pos);
  p.m = ParseNumberField(line, pos);
  p.end = std::min(pos, line.size());
  p.name = line.substr(p.end);
  return p;
}

void RenderStxFile(std::string_view name) {
  if (!StartRendering(name, Renderer::kScreen)) return;
  RenderLines(0, 0, Renderer::kScreen);
  if (AbortFlag == 1) return;
  if (ModeNumber >= 17 && ModeNumber <= 24) TransmitFaxColor();
  if ((ModeNumber >= 25 && ModeNumber <= 30) || (ModeNumber >= 33 && ModeNumber <= 48)) TransmitSstvColor();
  EndRendering();
}

void RenderStxFileAt(std::int16_t dx, std::int16_t dy, std::string_view name) {
  if (!StartRendering(name, Renderer::kSlideShow)) return;
  RenderLines(dx, dy, Renderer::kSlideShow);
  if (AbortFlag == 1) return;
  EndRendering();
}

void DrawPictureItem(std::int16_t x, std::int16_t y, std::uint8_t op, std::string_view name_in, std::uint8_t flag) {
  std::string name(name_in.substr(0, kTxPictureNameMax));
  TxPictureName.clear();
  pc::SearchRec rec;
  pc::FindFirst(name, 0, rec);
  const bool star = Holds(name, '*');
  if (pc::DosError != 0 && !star) {
    ReportMissingPicture(name);
    return;
  }
  TxPictureName = name;
  if (star) {
    int n = 0;
    const std::size_t open = name.find('[');
    if (open != std::string::npos && Holds(name, ']') && open + 1 < name.size()) {
      const char c = name[open + 1];
      if (c >= '0' && c <= '9') n = c - '0';
    }
    std::string marker;
    if (Holds(name, static_cast<char>(kHalfMarker)) || Holds(name, '!')) {
      marker = std::string(1, static_cast<char>(kHalfMarker));
    } else if (Holds(name, static_cast<char>(kThirdMarker)) || Holds(name, '$')) {
      marker = std::string(1, static_cast<char>(kThirdMarker));
    }
    name = (n != 0 ? ReadLastSavedLine(static_cast<std::uint8_t>(n)) : CurrentPictureName) + marker;
  }
  TxPictureName = name;
  if (Holds(name, ".GIF")) DrawGifFile(x, y, name);
  if (Holds(name, ".BMP")) {
    pc::FindFirst(name, 0, rec);
    if (pc::DosError != 0) {
      ReportMissingPicture(name);
      return;
    }
    const bool half = Holds(name, static_cast<char>(kHalfMarker)) || Holds(name, '!');
    const bool third = Holds(name, static_cast<char>(kThirdMarker)) || Holds(name, '$');
    if (half) {
      DrawBmpHalf(x, y, op, name);
    } else if (third) {
      DrawBmpThird(x, y, op, name);
    } else {
      LoadPicture(x, y, op, name, flag);
    }
  }
}

void DrawBarItem(std::int16_t dx, std::int16_t dy, std::string_view line) {
  std::size_t pos = 0;
  const std::int16_t c = ParseNumberField(line, pos);
  const std::int16_t x1 = ParseNumberField(line, pos);
  const std::int16_t y1 = ParseNumberField(line, pos);
  const std::int16_t x2 = ParseNumberField(line, pos);
  const std::int16_t y2 = ParseNumberField(line, pos);
  pc::SetFillStyle(pc::SolidFill, ItemColor(Word(c), FillColorReg));
  pc::Bar(Add16(x1, dx), Add16(y1, dy), Add16(x2, dx), Add16(y2, dy));
}

void DrawPartnerCallsItem(std::int16_t dx, std::int16_t dy, std::string_view line) {
  const TextFields f = BeginCallLine(line);
  if (f.rest != "@C") return;
  for (int i = 1; i <= kQsoPartners; ++i) {
    const std::string& call = QsoPartnerCalls[i];
    if (call.empty() || Holds(call, '@')) continue;
    DrawFieldText(call, Add16(dx, f.x), Add16(dy, f.y), f);
  }
}

void DrawContestNumberItem(std::string_view line) {
  const TextFields f = ParseTextFields(line);
  ItemX = f.x;
  ItemY = f.y;
  std::string number = pc::Str(ContestNumber);
  while (number.size() < 3) number = "0" + number;
  DrawFieldText(number, f.x, f.y, f);
}

void DrawSlideShowCallPlaceholders(std::int16_t dx, std::int16_t dy, std::string_view line) {
  const TextFields f = BeginCallLine(line);
  if (f.rest == "@C") DrawCallPlaceholders(kQsoPartners, dx, dy, f);
}

void DrawAtItems(std::string_view line, std::int16_t dx, std::int16_t dy, CallsItemDrawer calls, bool contest_number) {
  if (!Holds(line, '@')) return;
  if (Holds(line, "@B")) DrawBarItem(dx, dy, line);
  if (Holds(line, "@C")) calls(dx, dy, line);
  if (Holds(line, "@X") && contest_number) DrawContestNumberItem(line);
}

TextFields BeginCallLine(std::string_view line) {
  LastItemY = 0;
  const TextFields f = ParseTextFields(line);
  ItemX = f.x;
  ItemY = f.y;
  return f;
}

void DrawCallPlaceholders(int count, std::int16_t dx, std::int16_t dy, const TextFields& f) {
  for (int i = 1; i <= count; ++i) DrawFieldText("CALL-" + pc::Str(i), dx, dy, f);
}

void DrawFieldText(std::string_view text, std::int16_t dx, std::int16_t dy, const TextFields& f) {
  DrawTextLine(text, dx, dy, Low(f.s), Word(f.c), Word(f.b));
}

void DrawTextLine(std::string_view text, std::int16_t dx, std::int16_t dy, std::uint8_t font_code, std::uint16_t c,
                  std::uint16_t b) {
  if (font_code > 37) return;
  pc::SetFillStyle(pc::SolidFill, FillColor(0));
  pc::SetColor(DrawColor(0x7FFF));
  if (Holds(text, '@')) return;
  if (ItemY != 0 && ItemY != LastItemY) {
    PlacementCursorY = ItemY;
    LastItemY = ItemY;
  }
  if (static_cast<std::uint16_t>(ItemX) > 10) PlacementCursorX = ItemX;

  // Size 0 of every font has no metrics and draws nothing; size 9 of Triplex and Script takes
  // the metrics of size 8.
  const int family = font_code / 10;
  const int size = font_code % 10;
  if (size == 0) return;
  int font = pc::DefaultFont;
  TextMetrics m{0, 0, 9};
  if (family == 1) {
    font = pc::TriplexFont;
    m = kTriplex[(size > 8 ? 8 : size) - 1];
  } else if (family == 2) {
    font = pc::ScriptFont;
    m = kScript[(size > 8 ? 8 : size) - 1];
  } else if (family == 3) {
    font = pc::BoldFont;
    m = kBold[size - 1];
  }
  pc::SetTextStyle(font, pc::HorizDir, static_cast<unsigned>(size));
  const int w = pc::TextWidth(text);
  const int h = pc::TextHeight(text);

  const bool bw = ModeNumber >= 1 && ModeNumber <= 16;
  if (b <= (bw ? 15 : 255)) {
    const int k = bw ? 2 : 4;
    pc::SetFillStyle(pc::SolidFill, ItemColor(b, FillColorReg));
    pc::Bar(Add16(dx, PlacementCursorX - 4), Add16(dy, PlacementCursorY + m.top - k),
            Add16(dx, PlacementCursorX + w + 4), Add16(dy, PlacementCursorY + m.bottom + h + 4));
  }
  pc::SetColor(ItemColor(c, DrawColorReg));
  pc::OutTextXY(Add16(dx, PlacementCursorX), Add16(dy, PlacementCursorY), text);
  PlacementCursorY = Add16(PlacementCursorY, h + m.advance);
  PlacementCursorX = 10;
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
}

}  // namespace station
