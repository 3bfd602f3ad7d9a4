#include "station/pictures/bmpconvert.h"

#include <algorithm>
#include <cstring>
#include <string>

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

// Asks for the new file's full path; empty when the operator abandons the conversion.
std::string OverwriteQuestion(const std::string& prompt) {
  std::string field = FolderForMode();
  for (;;) {
    NoKey();
    std::string answer = textscreen::EditLine(1, 24, 60, static_cast<std::uint8_t>(std::min<std::size_t>(field.size(), 255)),
                                              prompt, field, "", "");
    answer = textscreen::UpcaseName(answer);
    if (answer.find(".BMP") == std::string::npos) answer += ".BMP";
    field = answer;
    ClearRow(24);
    pc::Write(prompt + answer);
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
    if (c != 'n' && c != 'N') return answer;
  }
}

// Reads the source row by row from its pixel rows on and writes the new file; the new header
// goes in last, so an aborted conversion still leaves a readable, shorter file.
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

  if (kind == Conversion::To8) BuildCubePalette();
  AbortFlag = 0;
  // The buffers count against the heap at their usual sizes; wider rows get larger ones.
  const std::size_t in_size = std::max<std::size_t>(kInputBuffer, in_bytes);
  const std::uint32_t source_offbits = source.bfOffBits;
  const std::size_t out_size = std::max<std::size_t>(kOutputBuffer, std::max(out_bytes, source_offbits));
  auto* in = static_cast<std::uint8_t*>(pc::GetMem(in_size));
  auto* out = static_cast<std::uint8_t*>(pc::GetMem(out_size));
  ZoomMark = 2;
  // The new file is written under the temporary name in the target's folder and takes the
  // target's name only when complete: the target may be the source itself.
  const std::string temp = TargetFolder(target) + kSaveTempFile;
  pc::File src, dst;
  src.Assign(FolderForMode() + std::string(name));
  src.Reset(1);
  dst.Assign(temp);
  dst.Rewrite(1);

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
    src.BlockRead(out, offbits);
  }
  dst.BlockWrite(out, offbits);
  src.Seek(source.bfOffBits);

  pc::GotoXY(1, 25);
  pc::Write("SAVING LINE:       OF ");
  pc::Write(static_cast<long>(height) + 1, 5);

  for (std::uint32_t i = 0; !src.Eof() && AbortFlag == 0; ++i) {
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
    dst.BlockWrite(out, out_bytes);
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
  dst.Seek(0);
  dst.BlockWrite(&BmpHeader, sizeof BmpHeader);
  dst.Close();
  if (Exists(target)) pc::EraseFile(target);
  pc::RenameFile(temp, target);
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
    std::string answer = textscreen::EditLine(1, 23, 2, 0, "Convert file " + std::string(name) + " to 8 or 24 bit BMP file: ",
                                              "24", "\x1b", "");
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
