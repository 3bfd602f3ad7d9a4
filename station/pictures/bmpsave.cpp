#include "station/pictures/bmpsave.h"

#include <cstring>
#include <vector>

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
#include "station/core/modes.h"
#include "station/core/modeselect.h"
#include "common/colors/palette.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/palette/indexed.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/lastsaved.h"
#include "station/screen/rxframe.h"
#include "station/screen/sstvline.h"
#include "station/screen/tools.h"

namespace station {

namespace {

constexpr std::uint16_t kWhite = 32767;
constexpr std::uint16_t kBlack = 0;
constexpr std::uint8_t kSaveKeyCode = 23;  // Alt-I
constexpr unsigned kTargetMax = 50;

void BlackBar(int x1, int y1, int x2, int y2) {
  pc::SetFillStyle(pc::SolidFill, FillColor(kBlack));
  pc::Bar(x1, y1, x2, y2);
}

void WhiteText(int x, int y, const std::string& text) {
  pc::SetColor(DrawColor(kWhite));
  pc::OutTextXY(x, y, text);
}

bool ColorSstvMode() { return ModeNumber >= 25; }

void SetSaveKey() {
  LastKey.character = 0;
  LastKey.code = kSaveKeyCode;
  LastKey.extended = 1;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool Exists(const std::string& name) {
  pc::SearchRec rec;
  pc::FindFirst(name, pc::kAnyFile, rec);
  return pc::DosError == 0;
}

// The column of the progress pixels beside the saved rows.
int ProgressColumn(std::uint16_t x1) {
  const int w = Settings.ScreenWidth;
  return x1 <= w - 3 ? x1 + 15 : x1 - 2;
}

// The progress pixel: white; in the 256-colour edition palette index 255 for SavePicture.
void ProgressPixel(std::uint16_t x1, int row, bool picture) {
  const int w = Settings.ScreenWidth;
  if (x1 > w - 3) BlackBar(x1 - 5, row, w, row);
  pc::PutPixel(ProgressColumn(x1), row, picture ? PixelColorReg(kWhite, 255) : PixelColor(kWhite));
}

// The strip of the free-space and progress texts, and the alarm when a save is refused.
void RefuseSave(const char* text) {
  const int w = Settings.ScreenWidth, h = Settings.ScreenHeight;
  BlackBar(w / 2, h - 20, w, h);
  WhiteText(w / 2 + 30, h - 20, text);
  SweepToneTwice();
  textscreen::WaitSecondsOrKey(10);
}

// Creates folder + "IMAGE.IMG" and writes the area into it as a complete BMP file. Gives the DOS
// error code when the file cannot be created (a folder that does not exist) or written (a full
// disk); the incomplete file is erased then.
int WriteTempPicture(const std::string& folder, std::uint16_t x0, std::uint16_t y0, std::uint16_t x1, std::uint16_t y1,
                     bool turned_layout_allowed) {
  const std::uint32_t width = static_cast<std::uint16_t>(x1 - x0);
  const std::uint32_t height = static_cast<std::uint16_t>(y1 - y0);
  const int h = Settings.ScreenHeight;

  // The row buffer counts against the heap as the 4096-byte block does; a wider area than it
  // holds gets a larger one instead of overrunning it.
  const unsigned block = pc::ImageSize(x0, 0, x1, 0);
  const std::size_t buffer_bytes = block > kSaveRowBufferBytes ? block : kSaveRowBufferBytes;
  auto* buffer = static_cast<std::uint8_t*>(pc::GetMem(buffer_bytes));
  std::memset(buffer, 0, buffer_bytes);

  ChosenFileName = kSaveTempFile;
  const std::string temp = folder + kSaveTempFile;
  pc::File file;
  int error = fileops::Quietly([&] {
    file.Assign(temp);
    file.Rewrite(1);
  });
  if (error != 0) {
    pc::FreeMem(buffer, buffer_bytes);
    return error;
  }
  // The writes are checked once, at the end.
  fileops::UncheckedIo unchecked;
  const std::uint8_t reserved[sizeof(BmpHeaderRecord)] = {};
  file.BlockWrite(reserved, sizeof reserved);
  std::uint32_t offbits = sizeof(BmpHeaderRecord);
  if constexpr (kPaletteEdition) {  // 256-colour edition: the palette block after the header
    WritePaletteBlock(file);
    offbits += kPaletteBlockBytes;
  }

  // A pixel of the image block is a colour word, or a palette index in the 256-colour edition.
  const std::uint32_t row_bytes = BmpRowBytes(width, kSavedBits);
  std::vector<std::uint8_t> row(row_bytes, 0);
  long written = offbits;
  auto save_row = [&](int screen_row) {
    pc::GetImage(x0, screen_row, x1, screen_row, buffer);
    std::memcpy(row.data(), buffer + 4, width * (kSavedBits / 8u));
    file.BlockWrite(row.data(), row_bytes);
    written += row_bytes;
    ProgressPixel(x1, screen_row, turned_layout_allowed);
  };
  if (DisplayLayout == 1 || DisplayLayout == 202) {
    for (int k = static_cast<int>(height); k >= 0; --k) save_row(y0 + k);
  } else if (DisplayLayout == 2 && turned_layout_allowed) {
    for (int k = 0; k <= static_cast<int>(height); ++k) save_row(h - 30 - (y0 + k));
  }

  pc::FreeMem(buffer, buffer_bytes);
  FillBmpHeader(width, height, kSavedBits, offbits);
  file.Seek(0);
  file.BlockWrite(&BmpHeader, sizeof BmpHeader);
  error = pc::IOResult();
  // What the disk holds, not what the writes were given: a write may fail only when flushed.
  if (error == 0 && file.FileSize() != written) error = 101;
  file.Close();
  pc::IOResult();
  if (error != 0) fileops::Quietly([&] { pc::EraseFile(temp); });
  return error;
}

// The text of a refused write: a full disk, or another disk error.
const char* WriteRefusal(int error) { return error == 101 ? "Insufficient disk space !!!" : "Disk Error"; }

// folder + name with ".BMP" appended unless it holds it, at most 50 characters; a longer name is
// cut before its extension, so that it stays a picture the lists show.
std::string PictureTarget(std::string path) {
  if (!Contains(path, ".BMP")) path += ".BMP";
  if (path.size() <= kTargetMax) return path;
  if (path.find(".BMP") + 4 <= kTargetMax) return path.substr(0, kTargetMax);
  return path.substr(0, kTargetMax - 4) + ".BMP";
}

// Renames the written picture; false (nothing changed) when DOS refuses the name, also when a
// file of that name exists.
bool RenameTempPicture(const std::string& folder, const std::string& target) {
  return fileops::Quietly([&] { pc::RenameFile(folder + kSaveTempFile, target); }) == 0;
}

void ShowFreeSpace(const std::string& free_text) {
  const int w = Settings.ScreenWidth, h = Settings.ScreenHeight;
  BlackBar(w / 2, h - 20, w, h);
  WhiteText(w / 2 + 30, h - 20, "Please wait  -  saving picture");
  WhiteText(w / 2 + 30, h - 10, "Bytes free on disk: " + free_text);
}

// A name DOS would not take: the operator is told and asked again.
void RefusedName() {
  const int w = Settings.ScreenWidth, h = Settings.ScreenHeight;
  pc::Write("\a");
  BlackBar(w / 2, h - 60, w, h - 40);
  WhiteText(w / 2, h - 45, "Invalid filename !!!");
  textscreen::WaitSecondsOrKey(3);
  if (pc::KeyPressed()) ReadKeyCode();
}

// The name dialog: asks until the picture carries a name the operator chose.
void NameDialog(const std::string& folder, const std::string& free_text) {
  const int w = Settings.ScreenWidth, h = Settings.ScreenHeight;
  for (;;) {
    BlackBar(w / 2, h - 60, w, h);
    WhiteText(w / 2, h - 45, "Bytes free on disk: " + free_text);
    WhiteText(w / 2, h - 35, "Enter filename or Call without EXT:");
    pc::SetColor(DrawColor(kWhite));
    InputText = textscreen::GraphicInputLine(w / 2, h - 15, kEdition.save_name_prompt).substr(0, kInputTextMax);
    UpcaseInputText();
    const std::string answer = InputText;

    std::string target;
    if (answer.size() <= 6) {
      const std::string number = CallsignNumbering(folder, answer);
      if (pc::DosError == 0) continue;  // more names than the numbering looks at: ask again
      if (number.size() > 2) {          // 00..99 all in use
        SweepToneTwice();
        continue;
      }
      target = PictureTarget(folder + answer + number);
      if (ColorSstvMode()) LastSavedName = (answer + number).substr(0, kLastSavedNameMax);
    } else {
      target = PictureTarget(folder + answer);
      if (Exists(target)) {
        pc::Write("\a");
        BlackBar(w / 2, h - 60, w, h - 40);
        WhiteText(w / 2, h - 45, std::string("FILE EXIST!!!   REPLACE FILE   Y/N   N") + '\b');
        do {
          ReadKeyCode();
        } while (LastKey.character == 0 || !Contains("jJnNyY", std::string(1, static_cast<char>(LastKey.character))));
        if (LastKey.character == 'n' || LastKey.character == 'N') continue;
        if (fileops::Quietly([&] { pc::EraseFile(target); }) !=
            0) {  // read-only or a folder: it stays, the picture waits for another name
          RefusedName();
          continue;
        }
      }
    }
    if (RenameTempPicture(folder, target)) {
      TransmitDone = 0;
      ZoomMark = 0;
      if (ColorSstvMode()) CurrentPictureName = target.substr(0, kCurrentPictureNameMax);
      return;
    }
    RefusedName();
  }
}

// The end of both saves: the dialog strip, the right edge and the progress column cleared.
void ClearSaveMarks(std::uint16_t x1, std::uint16_t y1, int strip_top) {
  const int w = Settings.ScreenWidth, h = Settings.ScreenHeight;
  BlackBar(w / 2, strip_top, w, h);
  BlackBar(w - 3, 0, w, h);
  pc::SetColor(DrawColor(kBlack));
  const int column = ProgressColumn(x1);
  pc::Line(column, 0, column, y1);
  pc::SetColor(DrawColor(kWhite));
}

}  // namespace

std::uint32_t BmpRowBytes(std::uint32_t width, std::uint16_t bits) {
  const std::uint32_t bytes = (width * bits + 7) / 8;
  return (bytes + 3) / 4 * 4;
}

void FillBmpHeader(std::uint32_t width, std::uint32_t height, std::uint16_t bits, std::uint32_t offbits) {
  BmpHeader = BmpHeaderRecord{};
  BmpHeader.biWidth = static_cast<std::int32_t>(width);
  BmpHeader.biHeight = static_cast<std::int32_t>(height);
  BmpHeader.biBitCount = bits;
  BmpHeader.biSizeImage = width * height * (bits / 8u);
  BmpHeader.bfOffBits = offbits;
  BmpHeader.bfSize = offbits + BmpHeader.biSizeImage;
}

std::int32_t FreeSpaceOfFolder(std::string_view folder) {
  InputText = std::string(folder.substr(0, 30));
  UpcaseInputText();
  std::uint8_t drive = 0;
  if (InputText.size() >= 2 && InputText[1] == ':') drive = static_cast<std::uint8_t>(InputText[0] - 64);
  return pc::DiskFree(drive);
}

std::string FreeSpaceText(std::int32_t bytes) {
  std::string digits = pc::Str(bytes);
  const std::size_t n = digits.size();
  if (n > 6) digits.insert(n - 6, ".");
  if (n > 3) digits.insert(digits.size() - 3, ".");
  return digits;
}

std::string CallsignNumbering(std::string_view folder, std::string_view prefix) {
  ClearFileNameList();
  int count = 0;
  pc::SearchRec rec;
  pc::FindFirst(std::string(folder) + std::string(prefix) + "*.BMP", pc::kAnyFile, rec);
  while (pc::DosError == 0 && count < kNumberingListMax) {
    FileNameList[count++] = rec.name;
    if (count < kNumberingListMax) pc::FindNext(rec);
  }
  int nn = 0;
  for (; nn <= 99; ++nn) {
    const std::string text = (nn <= 9 ? "0" : "") + pc::Str(nn);
    bool used = false;
    for (int i = 0; i <= count && !used; ++i) {
      const std::string& name = FileNameList[i];
      used = name.size() >= prefix.size() && name.compare(prefix.size(), 2, text) == 0;
    }
    if (!used) break;
  }
  return nn <= 9 ? "0" + pc::Str(nn) : pc::Str(nn);
}

void SavePicture(std::uint16_t x0, std::uint16_t y0, std::uint16_t x1, std::uint16_t y1) {
  const int w = Settings.ScreenWidth, h = Settings.ScreenHeight;
  const std::string folder = FolderForMode();
  const std::int32_t free = FreeSpaceOfFolder(folder);
  bool refused = false;
  if (free < kSaveMinimumFree) {
    RefuseSave("Insufficient disk space !!!");
    refused = true;
  } else {
    const std::string free_text = FreeSpaceText(free);
    ShowFreeSpace(free_text);
    if (const int error = WriteTempPicture(folder, x0, y0, x1, y1, true); error != 0) {
      RefuseSave(WriteRefusal(error));
      refused = true;
    } else {
      const unsigned size = pc::ImageSize(w / 2, h - 60, w - 1, h - 1);
      void* kept = pc::GetMem(size);
      pc::GetImage(w / 2, h - 60, w - 1, h - 1, kept);
      NameDialog(folder, free_text);
      pc::PutImage(w / 2, h - 60, kept, pc::NormalPut);
      pc::FreeMem(kept, size);
    }
  }
  SetSaveKey();
  // 256-colour edition: the lower right strip is cleared whether saved or refused.
  if constexpr (kPaletteEdition) {
    BlackBar(w / 2, h - 60, w, h);
  } else if (refused) {
    BlackBar(w / 2, h - 60, w, h);
  }
  BlackBar(w - 3, 0, w, h);
  if (ColorSstvMode()) BlackBar(w / 2, h - 60, w, h);
  pc::SetColor(DrawColor(kBlack));
  const int column = ProgressColumn(x1);
  pc::Line(column, 0, column, y1);
  pc::SetColor(DrawColor(kWhite));
}

void SaveSnapshot(std::uint16_t x0, std::uint16_t y0, std::uint16_t x1, std::uint16_t y1, std::uint16_t seconds) {
  const int w = Settings.ScreenWidth, h = Settings.ScreenHeight;
  const std::string folder = Settings.SstvColorPictureFolder;
  const std::int32_t free = FreeSpaceOfFolder(folder);
  if (free < kSnapshotMinimumFree) {
    RefuseSave(free == -1 ? "Disk Error" : "Insufficient disk space !!!");
    ClearSaveMarks(x1, y1, h - 50);
    return;
  }
  ShowFreeSpace(FreeSpaceText(free));
  if (const int error = WriteTempPicture(folder, x0, y0, x1, y1, false); error != 0) {
    RefuseSave(WriteRefusal(error));
    ClearSaveMarks(x1, y1, h - 50);
    return;
  }
  const std::string number = CallsignNumbering(folder, kSnapshotPrefix);
  const std::string target = PictureTarget(folder + kSnapshotPrefix + number);
  // All numbers in use, or a name DOS refuses (one that exists): the picture stays in IMAGE.IMG.
  if (number.size() > 2 || !RenameTempPicture(folder, target)) {
    SweepToneTwice();
    ClearSaveMarks(x1, y1, h - 50);
    return;
  }
  if (ColorSstvMode()) LastSavedName = std::string(kSnapshotPrefix) + number;
  TransmitDone = 0;
  ZoomMark = 0;
  if (ColorSstvMode()) CurrentPictureName = target.substr(0, kCurrentPictureNameMax);

  const bool recorded = UpdateLastSaved();
  BlackBar(530, 100, 640, 115);
  pc::SetColor(DrawColor(MarkerColor));
  pc::OutTextXY(400, 100, "Last saved file: " + LastSavedName + "    ");
  pc::SetColor(DrawColor(kWhite));
  Countdown(seconds, static_cast<std::uint16_t>(w - 20), static_cast<std::uint16_t>(h - 10), 0, 0);
  SetSaveKey();
  SnapshotDone = 1;
  ClearSaveMarks(x1, y1, h - 50);
  if (!recorded) ReportRecordNotWritten();
}

void ReportRecordNotWritten() {
  const int w = Settings.ScreenWidth, h = Settings.ScreenHeight;
  BlackBar(w / 2, h - 20, w, h);
  WhiteText(w / 2 + 30, h - 20, std::string(LastSavedFileList) + " not written");
  SweepToneTwice();
}

}  // namespace station
