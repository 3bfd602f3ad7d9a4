// Helpers of the picture-file tests: a body run on a headless machine in a station folder with a
// key script, the graphics screen with a known pattern, BMP files read back by ImageMagick.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/station_folder.h"

namespace pictures {

// Runs body on a fresh headless machine in folder with the key script (pc/front/script.h);
// returns the exit code (0 when body returned).
int RunInMachine(const testsupport::TempStationFolder& folder, const std::string& script,
                 const std::function<void()>& body, const std::map<std::string, std::string>& options = {});

// The folder with the hi-colour driver file; RunInMachine bodies call StartGraphics first.
void PrepareFolder(const testsupport::TempStationFolder& folder);
// FAX mode 1, picture folders "PICS\" (all four) and "TEXT\" (composition folders), view files
// in "VIEW\", a 640 x 480 screen.
void SetFolders();
// SetFolders, then the 640 x 480 graphics screen of the edition the test links (HICOL32 or
// PAL256).
void StartGraphics();
// The colour word drawn at (x, y) by DrawPattern.
std::uint16_t PatternWord(int x, int y);
// Every pixel of (0, 0)-(x1, y1) in PatternWord.
void DrawPattern(int x1, int y1);

// Pixels of an image as ImageMagick reads it: width, height and 8-bit RGB triples, top row first.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  int Red(int x, int y) const { return rgb[(y * width + x) * 3]; }
  int Green(int x, int y) const { return rgb[(y * width + x) * 3 + 1]; }
  int Blue(int x, int y) const { return rgb[(y * width + x) * 3 + 2]; }
};
// `convert FILE -depth 8 rgb:-` after `identify` for the size; fails the test when it cannot.
Image ReadWithImageMagick(const std::filesystem::path& file);

// The little-endian 16- and 32-bit value at offset of a byte string.
std::uint32_t U16(const std::string& bytes, std::size_t offset);
std::uint32_t U32(const std::string& bytes, std::size_t offset);

// The text screen as 25 rows.
std::vector<std::string> ScreenRows();
// The names in a folder of the station folder, sorted (upper case as on disk).
std::vector<std::string> FolderNames(const std::filesystem::path& folder);

}  // namespace pictures
