#include "station/core/buffers.h"

#include <cstring>

#include "common/fileops/fileops.h"
#include "pc/dos.h"
#include "pc/files.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "common/colors/colors.h"
#include "station/core/settings.h"
#include "station/edition.h"

namespace station {

void ResetPicture(std::uint16_t x, std::uint16_t y, std::uint16_t /*extra*/, std::uint16_t clear) {
  if (clear == 1) std::memset(LineBuffer, 0, sizeof LineBuffer);
  PictureY = y;
  PictureX = x;
}

void FillLineBuffer(std::uint16_t v) {
  const auto b = static_cast<std::uint8_t>(v & 0xFF);
  for (int cell = 0; cell <= 2000; ++cell) {
    LineBuffer[cell][0] = b;
    LineBuffer[cell][1] = b;
    LineBuffer[cell][2] = b;
  }
}

void ClearTxText(std::uint8_t first, std::uint8_t last) {
  for (int i = first; i <= last && i <= kTxTextLines; ++i) TxText[i].clear();
}

namespace {

bool ScreenImageExists() {
  pc::SearchRec rec;
  pc::FindFirst(ScreenImageFile, pc::kAnyFile, rec);
  return pc::DosError == 0 && (rec.attr & pc::kDirectory) == 0;
}

// The screen is kept as 8 image blocks one below the other. The 32768-colour edition keeps
// columns 0..319 of the top 8 x (ScreenHeight div 8) rows; the 256-colour edition columns
// 0..320 of rows 0..479, whatever the screen height, and draws the progress in index 255.
constexpr int kBlockRight = kEdition.screen_block_right;
int BlockRows() {
  if constexpr (kPaletteEdition) return 60;  // 256-colour edition
  return Settings.ScreenHeight / 8;
}
unsigned BlockBytes() {
  if constexpr (kPaletteEdition) return pc::ImageSize(0, 0, kBlockRight, 59);  // 256-colour edition
  return 640u * BlockRows() + 4;
}
void SetProgressColor() { pc::SetColor(DrawColorReg(32767, 255)); }
void SetBlackFill() { pc::SetFillStyle(pc::SolidFill, FillColor(0)); }

// The image head of a block read back: width - 1 and height - 1 as GetImage wrote them. The
// pixels it claims must lie within the block.
bool BlockFits(const std::uint8_t* block, unsigned size) {
  const unsigned long pixels = static_cast<unsigned long>(kBlockRight + 1) * static_cast<unsigned long>(BlockRows());
  if (pixels == 0 || size < 4) return false;
  const unsigned long bytes_per_pixel = (size - 4) / pixels;
  const unsigned long w = (block[0] | block[1] << 8) + 1ul, rows = (block[2] | block[3] << 8) + 1ul;
  return w * rows * bytes_per_pixel <= size - 4;
}

}  // namespace

void SaveScreenImage() {
  SetBlackFill();
  // 256-colour edition: a narrower bar, the text further left and in index 255.
  pc::Bar(Settings.ScreenWidth - kEdition.wait_bar_width, Settings.ScreenHeight - 30, Settings.ScreenWidth,
          Settings.ScreenHeight);
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 2);
  SetProgressColor();
  pc::OutTextXY(Settings.ScreenWidth - kEdition.wait_text_width, Settings.ScreenHeight - 25, "PLEASE WAIT");

  const int h = BlockRows();
  const unsigned size = BlockBytes();
  void* buffer = pc::GetMem(size);
  // A file that cannot be written (read-only, a full disk) is not kept: the picture stays on
  // the screen only, and the text says so.
  pc::File file;
  int error = fileops::Quietly([&] {
    file.Assign(ScreenImageFile);
    file.Rewrite(1);
  });
  if (error == 0) {
    error = fileops::Quietly([&] {
      for (int i = 0; i < 8; ++i) {
        SetProgressColor();
        pc::Line(330, i * h, 330, i * h + h);  // grows down as the blocks are written
        pc::GetImage(0, i * h, kBlockRight, i * h + h - 1, buffer);
        file.BlockWrite(buffer, size);
      }
      if (file.FileSize() != 8l * size) pc::IoFailure(101, ScreenImageFile);
      file.Close();
    });
    if (error != 0) fileops::Quietly([] { pc::EraseFile(ScreenImageFile); });
  }
  pc::FreeMem(buffer, size);
  if (error != 0) {
    SetBlackFill();
    pc::Bar(Settings.ScreenWidth - kEdition.wait_bar_width, Settings.ScreenHeight - 30, Settings.ScreenWidth,
            Settings.ScreenHeight);
    SetProgressColor();
    pc::OutTextXY(Settings.ScreenWidth - kEdition.wait_text_width, Settings.ScreenHeight - 25, "DISK ERROR");
    pc::Write("\a");
  }
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  ScreenImageSaved = error == 0 ? 1 : 0;
}

void RestoreScreenImage() {
  if (!ScreenImageExists()) return;

  SetBlackFill();
  pc::Bar(0, Settings.ScreenHeight - 30, Settings.ScreenWidth, Settings.ScreenHeight);
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 2);
  pc::SetColor(DrawColor(32767));
  pc::OutTextXY(60, Settings.ScreenHeight - 25, "PLEASE WAIT");

  const int h = BlockRows();
  const unsigned size = BlockBytes();
  void* buffer = pc::GetMem(size);
  pc::File file;
  file.Assign(ScreenImageFile);
  file.Reset(1);
  for (int i = 0; i < 8; ++i) {
    file.BlockRead(buffer, size);
    if (!BlockFits(static_cast<const std::uint8_t*>(buffer), size)) {
      // Not a block this station wrote: what is left of the file is not put on the screen.
      SetBlackFill();
      pc::Bar(0, Settings.ScreenHeight - 30, Settings.ScreenWidth, Settings.ScreenHeight);
      SetProgressColor();
      pc::OutTextXY(60, Settings.ScreenHeight - 25, kScreenImageDamaged);
      break;
    }
    pc::PutImage(0, i * h, buffer, pc::NormalPut);
    SetProgressColor();
    pc::Line(330, i * h, 330, i * h + h);
  }
  file.Close();
  pc::FreeMem(buffer, size);
  ScreenImageSaved = 0;
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  SetBlackFill();
  pc::Bar(330, 0, 330, Settings.ScreenHeight);
}

}  // namespace station
