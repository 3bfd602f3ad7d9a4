// Menus 7 and 8: installing a graphics driver file and testing the graphics mode.
#include <algorithm>

#include "common/fileops/fileops.h"
#include "common/textscreen/textscreen.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/files.h"
#include "pc/graph.h"
#include "pc/runtime.h"
#include "setup/setup.h"
#include "common/colors/colors.h"
#include "common/colors/palette.h"

namespace setup {

std::array<std::string, kMaxDriverFiles> VideoDriverFile;
int VideoDriverCount = 0;

namespace {

unsigned g_max_color = 0;
int g_max_x = 0;
int g_max_y = 0;
bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

void ListDriverFiles() {
  VideoDriverCount = 0;
  pc::SearchRec rec;
  pc::FindFirst("*.B*", pc::kAnyFile, rec);
  while (pc::DosError == 0 && VideoDriverCount < kMaxDriverFiles) {
    const std::string& name = rec.name;
    const bool file = (rec.attr & pc::kDirectory) == 0;
    if (file && Contains(name, ".B") && !Contains(name, ".BGI") && !Contains(name, ".BMP") && !Contains(name, ".BAT")) {
      VideoDriverFile[VideoDriverCount++] = name.substr(0, 20);
    }
    pc::FindNext(rec);
  }
  // Exchange sort: step back after every swap.
  int p = 0;
  while (p < VideoDriverCount - 1) {
    if (VideoDriverFile[p] <= VideoDriverFile[p + 1]) {
      ++p;
    } else {
      std::swap(VideoDriverFile[p], VideoDriverFile[p + 1]);
      if (p > 0) --p;
    }
  }
}

void CenteredText(int y, const std::string& text) { pc::OutTextXY(g_max_x / 2 - pc::TextWidth(text) / 2, y, text); }

}  // namespace

int CopyFile(const std::string& source, const std::string& destination) {
  const std::string temp = fileops::TempNameFor(destination);
  pc::File from;
  pc::File to;
  int error = fileops::Quietly([&] {
    from.Assign(source);
    from.Reset(1);
    if (!from.IsOpen()) return;
    to.Assign(temp);
    to.Rewrite(1);
    if (!to.IsOpen()) return;
    std::array<std::uint8_t, 2048> block{};
    unsigned got = 0;
    unsigned put = 0;
    long copied = 0;
    do {
      from.BlockRead(block.data(), block.size(), &got);
      to.BlockWrite(block.data(), got, &put);
      copied += put;
    } while (got != 0 && put >= got);
    if (put < got || to.FileSize() != copied) pc::IoFailure(101, temp);
  });
  fileops::Quietly([&] {
    if (from.IsOpen()) from.Close();
    if (to.IsOpen()) to.Close();
  });
  if (error == 0) return fileops::ReplaceFile(temp, destination);
  fileops::Quietly([&] { pc::EraseFile(temp); });
  return error;
}

void VideoDriverScreen() {
  SetupHeader();
  textscreen::WriteLineAt(0, 3, "SET VIDEO TYPE AND DRIVER");
  ListDriverFiles();
  for (int u = 0; u < 3; ++u) {
    for (int v = 0; v < 10; ++v) {
      const int slot = 10 * u + v;
      pc::GotoXY(20 * u + 10, v + 5);
      pc::Write(pc::Str(slot, 3) + ": " + (slot < VideoDriverCount ? VideoDriverFile[slot] : std::string()));
    }
  }
  if (VideoDriverCount == 0) {
    // Nothing to choose: say so and leave everything as it is.
    textscreen::WriteLineAt(10, 20, "No video driver files found");
    pc::Delay(2000);
    return;
  }
  do {
    textscreen::WriteLineAt(10, 20, "Videocard type..............: ");
    pc::Write(pc::Str(Setup.VideoListIndex, 3));
    WriteBackspaces(1);
    ReadAnswer();
    if (!AnswerText.empty()) Setup.VideoListIndex = static_cast<std::uint8_t>(pc::Val(AnswerText) & 0xFF);
  } while (Setup.VideoListIndex >= VideoDriverCount);

  const std::string& chosen = VideoDriverFile[Setup.VideoListIndex];
  const std::string previous_driver = Setup.DriverName;
  const std::size_t dot = chosen.find('.');
  Setup.DriverName = chosen.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : chosen.substr(dot + 1, 3);
  const std::string installed = chosen.substr(0, dot) + ".BGI";
  if (const int error = CopyFile(chosen, installed); error != 0) {
    // Not installed: the driver and mode chosen before stay.
    Setup.DriverName = previous_driver;
    ReportFileError(installed, error, "DRIVER NOT INSTALLED");
    return;
  }
  Setup.GraphicsMode = extension.size() >= 2 && extension[1] >= '0' && extension[1] <= '9'
                           ? static_cast<std::uint8_t>(extension[1] - '0')
                           : 0;
#ifndef STATION_256
  InstalledDriverText = chosen;
#endif
}

void GraphicsOpen(int driver, int mode) {
  pc::DirectVideo = false;
  pc::InitGraph(driver, mode, "");
  const int result = pc::GraphResult();
  if (result != pc::grOk) {
    pc::ClrScr();
    pc::GotoXY(1, 11);
    pc::Write("Graphic error: " + pc::GraphErrorMsg(result) + "\a");
    pc::Writeln();
    pc::Delay(5000);
    return;
  }
  pc::ClearDevice();
  g_max_color = pc::GetMaxColor();
  g_max_x = pc::GetMaxX();
  g_max_y = pc::GetMaxY();
}

void GraphicsClose() {
  pc::CloseGraph();
  pc::Registers regs;
  regs.ax = 0x0003;
  pc::Intr(0x10, regs);
  pc::TextAttr = StartTextAttr;
  pc::ClrScr();
}

void GraphicsTest() {
  pc::ClrScr();
  textscreen::WriteLineAt(0, 5, "G R A P H I C S   T E S T");
  textscreen::WriteLineAt(0, 8, "For safety's sake save your changes!!");
  textscreen::WriteLineAt(0, 9, "This test can cause program breakdown");
  SavePrompt();
  if (AnswerIsYes() && WriteSetupData()) SetupChanged = 0;
  const int driver = pc::InstallUserDriver(Setup.DriverName);
  GraphicsOpen(driver, Setup.GraphicsMode);
#ifdef STATION_256
  station::BuildCubePalette();
#endif

  for (int i = 0; i <= 31; ++i) {
    pc::SetFillStyle(pc::SolidFill, station::FillColor(static_cast<std::uint16_t>(1057 * i)));
    pc::Bar(20 * i, 0, 20 * i + 20, 479);
  }
#ifdef STATION_256
  pc::SetFillStyle(pc::SolidFill, station::FillColor(0));
  pc::Bar(75, 115, Setup.ScreenWidth - 75, Setup.ScreenHeight - 115);
  pc::Bar(g_max_x / 2 - 152, 60, g_max_x / 2 + 152, 105);
  for (int j = 0; j <= 15; ++j) {
    for (int i = 0; i <= 15; ++i) {
      pc::SetFillStyle(pc::SolidFill, static_cast<unsigned>(16 * j + i));
      pc::Bar(80 + 30 * i, 120 + 15 * j, 110 + 30 * i, 135 + 15 * j);
    }
  }
#else
  for (int y = 0; y <= 310; ++y) {
    for (int x = 0; x <= 465; ++x) {
      const int blue = y < 155 ? 31 - y / 5 : y / 5 - 31;
      const std::uint16_t w = station::PackRgb15(static_cast<std::uint16_t>(x / 15), static_cast<std::uint16_t>(y / 10),
                                                 static_cast<std::uint16_t>(blue));
      pc::PutPixel(88 + x, 85 + y, station::PixelColor(w));
    }
  }
#endif

  pc::SetTextStyle(pc::TriplexFont, pc::HorizDir, 6);
  pc::SetColor(station::DrawColor(32767));
  pc::Circle(60, 60, 50);
  pc::Circle(60, g_max_y - 60, 50);
  pc::SetColor(station::DrawColor(7));
  pc::Circle(g_max_x - 60, 60, 50);
  pc::Circle(g_max_x - 60, g_max_y - 60, 50);

  pc::SetColor(station::DrawColor(32767));
#ifdef STATION_256
  CenteredText(50, kStationName);
  const std::string driver_text = Setup.DriverName;
#else
  CenteredText(10, kStationName);
  const std::string driver_text = InstalledDriverText;
#endif
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
  CenteredText(g_max_y - 50, "Graphicmode is: " + pc::Str(Setup.GraphicsMode));
  CenteredText(g_max_y - 30, "BGI driver is: " + driver_text);
  CenteredText(g_max_y - 10, "Press any key to continue");

  // The key stays in the keyboard buffer: the main menu takes it as its next choice.
  while (!pc::KeyPressed()) {
  }
  GraphicsClose();
  pc::ClrScr();
  pc::TextColor(15);
  pc::TextBackground(1);
}

}  // namespace setup
