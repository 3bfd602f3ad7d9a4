#include "tests/station/pictures/pictures_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

#include "pc/front/script.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "common/colors/colors.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/edition.h"
#include "station/main/state.h"

namespace pictures {

namespace {
const std::function<void()>* g_body = nullptr;
// Each run begins as a fresh load of the program does, whatever the runs before it left.
void Body() {
  station::ResetStationState();
  (*g_body)();
}

std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 65536> chunk{};
  std::size_t n;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) out.append(chunk.data(), n);
  pclose(pipe);
  return out;
}
}  // namespace

int RunInMachine(const testsupport::TempStationFolder& folder, const std::string& script,
                 const std::function<void()>& body, const std::map<std::string, std::string>& options) {
  pc::Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  o.Set("max-seconds", "600");
  if (!script.empty()) o.Set("keys", script);
  for (const auto& [name, value] : options) o.Set(name, value);
  g_body = &body;
  return pc::RunProgramWith(o, {"VELDO30.EXE"}, Body);
}

void PrepareFolder(const testsupport::TempStationFolder& folder) {
  folder.Install("HICOL32.BGI");
  folder.WriteFile("VELDO30.EXE", "program");
}

void SetFolders() {
  station::Settings.ScreenWidth = 640;
  station::Settings.ScreenHeight = 480;
  station::Settings.FaxBwPictureFolder = station::Settings.FaxColorPictureFolder =
      station::Settings.SstvBwPictureFolder = station::Settings.SstvColorPictureFolder = "PICS\\";
  station::Settings.FaxBwTextFolder = station::Settings.FaxColorTextFolder = station::Settings.SstvBwTextFolder =
      station::Settings.SstvColorTextFolder = "TEXT\\";
  station::Settings.ViewfileFolder = "VIEW\\";
  station::ModeNumber = 1;
  station::DisplayLayout = 1;
}

void StartGraphics() {
  SetFolders();
  station::GraphDriver =
      static_cast<std::uint16_t>(pc::InstallUserDriver(station::kPaletteEdition ? "PAL256" : "HICOL32", nullptr));
  station::GraphMode = 0;
  station::GraphicsOn(station::GraphDriver, station::GraphMode);
}

std::uint16_t PatternWord(int x, int y) {
  return static_cast<std::uint16_t>((x * 37 + y * 1031 + (x ^ y) * 5) & 0x7FFF);
}

void DrawPattern(int x1, int y1) {
  for (int y = 0; y <= y1; ++y) {
    for (int x = 0; x <= x1; ++x) pc::PutPixel(x, y, station::PixelColor(PatternWord(x, y)));
  }
}

Image ReadWithImageMagick(const std::filesystem::path& file) {
  Image image;
  std::istringstream size(Capture("identify -format '%w %h' '" + file.string() + "' 2>/dev/null"));
  size >> image.width >> image.height;
  EXPECT_GT(image.width, 0) << "identify could not read " << file;
  std::string raw = Capture("convert '" + file.string() + "' -depth 8 rgb:- 2>/dev/null");
  image.rgb.assign(raw.begin(), raw.end());
  EXPECT_EQ(image.rgb.size(), static_cast<std::size_t>(image.width) * image.height * 3);
  if (image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) image = Image{};
  return image;
}

std::uint32_t U16(const std::string& b, std::size_t o) {
  return static_cast<std::uint8_t>(b[o]) | static_cast<std::uint8_t>(b[o + 1]) << 8;
}
std::uint32_t U32(const std::string& b, std::size_t o) { return U16(b, o) | U16(b, o + 2) << 16; }

std::vector<std::string> ScreenRows() {
  std::vector<std::string> rows;
  std::istringstream in(pc::TextScreenDump());
  std::string line;
  while (std::getline(in, line)) rows.push_back(line);
  rows.resize(25);
  return rows;
}

std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace pictures
