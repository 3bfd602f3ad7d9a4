#include "station/pictures/bmpconvert.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/fileops/fileops.h"
#include "common/textscreen/textscreen.h"
#include "pc/dos.h"
#include "pc/files.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "station/core/lastkey.h"
#include "station/core/settings.h"
#include "station/pictures/bmpread.h"
#include "station/pictures/bmpsave.h"
#include "station/pictures/chooserstate.h"
#include "station/screen/tools.h"

namespace station {

namespace {

constexpr unsigned kInputBuffer = 2049;
constexpr unsigned kOutputBuffer = 4096;
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kWhite = 15;
constexpr const char* kExitText = "EXIT press <0> + <Enter>";

enum class Conversion { To8, To24, Half };

void NoKey() {
  LastKey.character = 0;
  LastKey.code = 0;
  LastKey.extended = 0;
}

bool Exists(const std::string& name) {
  pc::SearchRec rec;
  pc::FindFirst(name, pc::kArchive, rec);
  return pc::DosError == 0;
}

// A non-empty text found within within.
bool Occurs(std::string_view text, std::string_view within) {
  return !text.empty() && within.find(text) != std::string_view::npos;
}

// The folder part of a DOS path, with its final backslash or drive colon.
std::string TargetFolder(const std::string& path) {
  const std::size_t end = path.find_last_of("\\:");
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

void ClearRow(int row) {
  pc::GotoXY(1, row);
  pc::ClrEol();
}

void CannotConvert() {
  pc::ClrScr();
  pc::Write("\a");
  textscreen::WriteLineAt(0, 12, "CAN'T CONVERT THIS FORMAT");
  pc::Delay(4000);
  pc::Write("\a");
}

// The question area of both dialogs: white on black, (60, 21) to its row end and rows 22..25
// cleared, the exit hint on row 24.
void QuestionArea() {
  pc::TextColor(kWhite);
  pc::TextBackground(0);
  pc::GotoXY(60, 21);
  pc::ClrEol();
  for (int row = 22; row <= 25; ++row) ClearRow(row);
  textscreen::WriteLineAt(0, 24, kExitText);
}

void EndDialog() {
  ZoomMark = 0;
  NoKey();
  pc::ClrScr();
}

// A refusal on row 23 with a bell; the question that follows shows the answer again.
void Refuse(const std::string& text) {
  ClearRow(23);
  pc::Write("\a" + text);
}

// Whether DOS takes answer as the name of a new file: no wildcards, and a file of that name can
// be created in its folder (the test file is erased again).
bool NameTakesFile(const std::string& answer) {
  if (answer.find_first_of("*?") != std::string::npos) return false;
  if (Exists(answer)) return true;
  pc::File probe;
  int error = fileops::Quietly([&] {
    probe.Assign(answer);
    probe.Rewrite(1);
  });
  if (error == 0)
    error = fileops::Quietly([&] {
      probe.Close();
      pc::EraseFile(answer);
    });
  return error == 0;
}

bool ReadOnly(const std::string& name) {
  pc::SearchRec rec;
  pc::FindFirst(name, pc::kAnyFile, rec);
  return pc::DosError == 0 && (rec.attr & pc::kReadOnly) != 0;
}

// Asks for the new file's full path; empty when the operator abandons the conversion. A name
// DOS refuses (a missing folder, a path leaving the station folder, wildcards) or a read-only
// file to overwrite is refused and asked again.
std::string OverwriteQuestion(const std::string& prompt) {
  std::string field = FolderForMode();
  for (;;) {
    NoKey();
    std::string answer = textscreen::EditLine(
        1, 24, 60, static_cast<std::uint8_t>(std::min<std::size_t>(field.size(), 255)), prompt, field, "", "");
    answer = textscreen::UpcaseName(answer);
    if (answer.find(".BMP") == std::string::npos) answer += ".BMP";
    field = answer;
    ClearRow(24);
    pc::Write(prompt + answer);
    if (!NameTakesFile(answer)) {
      Refuse("Invalid filename !!!");
      continue;
    }
    if (!Exists(answer)) return answer;
    ClearRow(23);
    pc::Write("\aFile " + answer + " found  \"OVERWRITE\"  Y/N/A: N\b");
    char c = 0;
    for (;;) {
      ReadKeyCode();
      c = static_cast<char>(LastKey.character);
      if (LastKey.character == 13) c = 'N';
      if (c != 0 && std::string_view("jJyYnNaA").find(c) != std::string_view::npos) break;
    }
    pc::Write(std::string(1, c));
    if (c == 'a' || c == 'A') return {};
    if (c == 'n' || c == 'N') continue;
    if (!ReadOnly(answer)) return answer;
    Refuse("File " + answer + " is read-only !!!");
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  const auto na = pc::NormaliseDosName(a), nb = pc::NormaliseDosName(b);
  return na && nb && *na == *nb;
}

// A conversion that could not be finished: the operator is told, the source stays as it was.
void ConversionFailed(const std::string& text) {
  Refuse(text);
  textscreen::WaitSecondsOrKey(3);
  if (pc::KeyPressed()) ReadKeyCode();
}

// Reads the source row by row from its pixel rows on and writes the new file under a temporary
// name; the new header goes in last. Only a complete file, or one shortened by Esc when it does
// not replace its own source, takes the target's name: a disk that fills or Esc during a
// conversion onto the source's own name leaves the source as it was.
void Convert(Conversion kind, std::string_view name, const char* prompt) {
  const std::string target = OverwriteQuestion(prompt);
  if (target.empty()) return;
  const BmpHeaderRecord source = BmpHeader;
  const std::uint32_t width = static_cast<std::uint32_t>(source.biWidth);
  const std::uint32_t height = static_cast<std::uint32_t>(source.biHeight);
  const std::uint16_t bits = source.biBitCount;
  const std::uint32_t pixel_bytes = bits / 8u;
  const std::uint32_t in_bytes = BmpRowBytes(width, bits);
  const std::uint32_t new_width = kind == Conversion::Half ? width / 2 : width;
  const std::uint16_t new_bits = kind == Conversion::To8 ? 8 : kind == Conversion::To24 ? 24 : bits;
  const std::uint32_t out_bytes = BmpRowBytes(new_width, new_bits);
  const std::string source_name = FolderForMode() + std::string(name);
  const std::string temp = TargetFolder(target) + kSaveTempFile;

  pc::File src, dst;
  int error = fileops::Quietly([&] {
    src.Assign(source_name);
    src.Reset(1);
  });
  if (error == 0)
    error = fileops::Quietly([&] {
      dst.Assign(temp);
      dst.Rewrite(1);
    });
  if (error != 0) {
    fileops::Quietly([&] { src.Close(); });
    ConversionFailed("Cannot convert " + std::string(name) + " (" + std::string(pc::RunErrorText(error)) + ") !!!");
    return;
  }

  if (kind == Conversion::To8) BuildCubePalette();
  AbortFlag = 0;
  // The buffers count against the heap at their usual sizes; wider rows get larger ones.
  const std::size_t in_size = std::max<std::size_t>(kInputBuffer, in_bytes);
  const std::uint32_t source_offbits = source.bfOffBits;
  const std::size_t out_size = std::max<std::size_t>(kOutputBuffer, std::max(out_bytes, source_offbits));
  auto* in = static_cast<std::uint8_t*>(pc::GetMem(in_size));
  auto* out = static_cast<std::uint8_t*>(pc::GetMem(out_size));
  ZoomMark = 2;
  // Every write is checked: the first failure (a full disk) ends the rows.
  fileops::UncheckedIo unchecked;
  long written = 0;
  auto write = [&](const void* bytes, std::uint32_t count) {
    if (error != 0) return;
    dst.BlockWrite(bytes, count);
    error = pc::IOResult();
    written += count;
  };

  std::uint32_t offbits = 54;
  std::memset(out, 0, out_size);
  if (kind == Conversion::To8) {
    for (int i = 0; i < 256; ++i) {
      std::uint8_t* e = out + 54 + 4 * i;
      e[0] = static_cast<std::uint8_t>(PicturePalette[i].blue * 4);
      e[1] = static_cast<std::uint8_t>(PicturePalette[i].green * 4);
      e[2] = static_cast<std::uint8_t>(PicturePalette[i].red * 4);
    }
    offbits = 1078;
  } else if (kind == Conversion::Half) {
    offbits = source.bfOffBits;
    unsigned got = 0;
    src.BlockRead(out, offbits, &got);
  }
  write(out, offbits);
  src.Seek(source.bfOffBits);
  pc::IOResult();

  pc::GotoXY(1, 25);
  pc::Write("SAVING LINE:       OF ");
  pc::Write(static_cast<long>(height) + 1, 5);

  for (std::uint32_t i = 0; !src.Eof() && AbortFlag == 0 && error == 0; ++i) {
    if (pc::KeyPressed()) {
      ReadKeyCode();
      if (LastKey.character == kEsc) {
        AbortFlag = 1;
        NoKey();
      }
    }
    std::memset(in, 0, in_bytes);
    unsigned got = 0;
    src.BlockRead(in, in_bytes, &got);
    if (kind == Conversion::Half && i % 2 != 0) continue;
    std::memset(out, 0, out_bytes);
    for (std::uint32_t p = 0; p < new_width; ++p) {
      if (kind == Conversion::Half) {
        std::memcpy(out + p * pixel_bytes, in + 2 * p * pixel_bytes, pixel_bytes);
        continue;
      }
      const std::uint16_t v = static_cast<std::uint16_t>(in[2 * p] | in[2 * p + 1] << 8);
      if (kind == Conversion::To8) {
        out[p] = CubeIndex(v);
      } else {
        out[3 * p] = static_cast<std::uint8_t>((v & 31) * 8);
        out[3 * p + 1] = static_cast<std::uint8_t>(((v >> 5) & 31) * 8);
        out[3 * p + 2] = static_cast<std::uint8_t>(((v >> 10) & 31) * 8);
      }
    }
    write(out, out_bytes);
    pc::GotoXY(14, 25);
    pc::Write(static_cast<long>(kind == Conversion::Half ? i : i + 1), 5);
  }

  src.Close();
  pc::FreeMem(out, out_size);
  pc::FreeMem(in, in_size);
  if (kind == Conversion::Half) {
    FillBmpHeader(new_width, height / 2, bits, offbits);
    const BmpHeaderRecord sizes = BmpHeader;
    BmpHeader = source;
    BmpHeader.biWidth = static_cast<std::int32_t>(new_width);
    BmpHeader.biHeight = static_cast<std::int32_t>(height / 2);
    BmpHeader.biSizeImage = sizes.biSizeImage;
    BmpHeader.bfSize = sizes.bfSize;
  } else {
    FillBmpHeader(width, height, new_bits, offbits);
  }
  if (error == 0) {
    dst.Seek(0);
    dst.BlockWrite(&BmpHeader, sizeof BmpHeader);
    error = pc::IOResult();
  }
  // What the disk holds, not what the writes were given: a write may fail only when flushed.
  if (error == 0 && dst.FileSize() != written) error = 101;
  dst.Close();
  pc::IOResult();
  const bool keep_source = AbortFlag == 1 && SameFile(source_name, target);
  if (error != 0 || keep_source) {
    fileops::Quietly([&] { pc::EraseFile(temp); });
    if (error != 0) ConversionFailed("Disk Error  -  " + target + " not written !!!");
    return;
  }
  error = fileops::ReplaceFile(temp, target);
  if (error != 0) ConversionFailed("Cannot write " + target + " (" + std::string(pc::RunErrorText(error)) + ") !!!");
}

}  // namespace

void ConvertBmpDialog(std::string_view name) {
  const std::string path = FolderForMode() + std::string(name);
  if (!Exists(path)) return;
  if (!ReadBmpHeader(path) || BmpHeader.biBitCount != 16) {
    CannotConvert();
    return;
  }
  for (int row : {22, 24, 25}) ClearRow(row);
  long value = 0;
  for (;;) {
    QuestionArea();
    std::string answer = textscreen::EditLine(
        1, 23, 2, 0, "Convert file " + std::string(name) + " to 8 or 24 bit BMP file: ", "24", "\x1b", "");
    if (textscreen::EditKeyChar == kEsc || Occurs(answer, "nN")) answer = "0";
    int code = 0;
    value = pc::Val(answer, &code);
    if (code != 0) value = 0;
    if (Occurs(answer, ",24,8,0,nN")) break;
  }
  ClearRow(24);
  if (value == 8) ConvertTo8BitBmp(name);
  if (value == 24) ConvertTo24BitBmp(name);
  EndDialog();
}

void HalfSizeDialog(std::string_view name) {
  const std::string path = FolderForMode() + std::string(name);
  if (!Exists(path)) return;
  if (!ReadBmpHeader(path)) {
    CannotConvert();
    return;
  }
  for (int row : {22, 24, 25}) ClearRow(row);
  char c = 0;
  for (;;) {
    QuestionArea();
    textscreen::WriteLineAt(0, 23, "Convert file " + std::string(name) + " to new file in haft format: N");
    pc::Write("\b");
    ReadKeyCode();
    c = static_cast<char>(LastKey.character);
    if (c != 0 && std::string_view("yYjJnN").find(c) != std::string_view::npos) break;
  }
  ClearRow(24);
  if (c != 'n' && c != 'N') MakeHalfSizeBmp(name);
  EndDialog();
}

void ConvertTo8BitBmp(std::string_view name) {
  Convert(Conversion::To8, name, "Insert new filename for 8 bit BMP file: ");
}
void ConvertTo24BitBmp(std::string_view name) {
  Convert(Conversion::To24, name, "Insert new filename for 24 bit BMP file: ");
}
void MakeHalfSizeBmp(std::string_view name) {
  Convert(Conversion::Half, name, "Insert new filename for haft size file.: ");
}

}  // namespace station
