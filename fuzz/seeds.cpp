// fuzzseeds OUT: the seed files of the fuzz targets that the station's own writers make, each
// into OUT/<target>/: a picture and the last-saved record of a snapshot, the screen image file,
// the contest file, viewfiles, compositions and a rename list. Built for each edition: the
// 256-colour build writes its own pictures, screen image and viewfiles into OUT/<target>_256/
// for the targets of that edition. ImageMagick, sox and the build's data
// files give the rest (fuzz/make-corpus).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/graph.h"
#include "pc/machine.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/core/services.h"
#include "station/pictures/bmpsave.h"
#include "station/pictures/lastsaved.h"
#include "station/edition.h"
#include "station/transmit/catalog.h"

namespace fs = std::filesystem;

namespace {

fs::path g_out, g_work;

constexpr const char* kProgram = station::kEdition.program_file;
constexpr const char* kDriver = station::kPaletteEdition ? "PAL256" : "HICOL32";

// The 256-colour build feeds only the targets of its edition.
bool EditionTarget(const std::string& target) {
  if constexpr (!station::kPaletteEdition) return true;
  return target == "bmp" || target == "scrimage" || target == "viewfile" || target == "compose";
}

fs::path TargetFolder(const std::string& target) {
  return g_out / (station::kPaletteEdition ? target + "_256" : target);
}

void Copy(const std::string& from, const std::string& target, const std::string& name) {
  if (!EditionTarget(target)) return;
  fs::create_directories(TargetFolder(target));
  fs::copy_file(g_work / from, TargetFolder(target) / name, fs::copy_options::overwrite_existing);
}

void Text(const std::string& target, const std::string& name, const std::string& text) {
  if (!EditionTarget(target)) return;
  fs::create_directories(TargetFolder(target));
  std::ofstream(TargetFolder(target) / name, std::ios::binary) << text;
}

void Pattern(int w, int h) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pc::PutPixel(x, y, static_cast<unsigned>((x * 37 + y * 1031) & 0x7FFF));
  }
}

void Body() {
  station::Settings.ScreenWidth = 640;
  station::Settings.ScreenHeight = 48;
  station::Settings.SstvColorPictureFolder = "PICS\\";
  station::ModeNumber = 25;
  station::DisplayLayout = 1;
  station::GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver(kDriver, nullptr));
  station::GraphMode = 0;
  station::GraphicsOn(station::GraphDriver, station::GraphMode);
  Pattern(64, 48);
  station::SaveSnapshot(0, 0, 40, 30, 0);
  station::SaveSnapshot(0, 0, 13, 7, 0);
  const std::string bits = station::kPaletteEdition ? "8" : "16";
  Copy("PICS/-SNAP-00.BMP", "bmp", "snap" + bits + ".bmp");
  Copy("PICS/-SNAP-01.BMP", "bmp", "snap" + bits + "-odd.bmp");
  Copy("VELDO.LSF", "lastsaved", "veldo.lsf");
  station::SaveScreenImage();
  Copy(station::ScreenImageFile, "scrimage", "scrimage.img");
  station::LastKey.character = '+';
  station::UpdateContestSerial();
  station::UpdateContestSerial();
  Copy(station::ContestSerialFile, "contest", "contest.cst");
  station::Settings.ScreenHeight = 480;
  station::SaveViewfile("PICS\\A.STX", 0, 0, 12);
  Copy("PICS/A.ST!", "viewfile", "a.st!");
  station::SaveViewfile("PICS\\B.STX", 3, 2, 6);
  Copy("PICS/B.ST!", "viewfile", "b-half.st!");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzzseeds OUT STATION_FOLDER\n");
    return 2;
  }
  g_out = argv[1];
  g_work = g_out / "work";
  fs::remove_all(g_work);
  fs::create_directories(g_work / "PICS");
  fs::copy_file(fs::path(argv[2]) / (std::string(kDriver) + ".BGI"), g_work / (std::string(kDriver) + ".BGI"));
  std::ofstream(g_work / kProgram) << "program";
  pc::Options o;
  o.Set("dir", g_work.string());
  o.Set("front", "headless");
  o.Set("max-seconds", "600");
  const int code = pc::RunProgramWith(o, {kProgram}, Body);
  if (code != 0) {
    std::fprintf(stderr, "fuzzseeds: the writers ended with %d\n", code);
    return 1;
  }
  // Compositions: pictures at three sizes, bars, texts in the fonts, partner calls, the contest
  // number; a picture of the folder and the composition itself.
  Text("compose", "pictures.stx",
       "#WORK\\PIC.BMP\r\n"
       "\xAB"
       "0;0;WORK\\PIC.BMP\r\n"
       "\xAC"
       "100;50;WORK\\PIC.BMP\r\n#TEXT\\A.STX.BMP\r\n");
  Text("compose", "texts.stx",
       "1;255;256;0;0;CQ CQ\r\n2;3;4;20;40;DE TEST\r\n20;0;0;9;9;@B\r\n2;255;256;0;0;@X\r\n1;255;256;50;50;@C\r\n");
  Text("compose", "bars.stx", "10;20;300;200;5;\r\n@P;10;10;\r\n");
  Text("rename", "rename.txt", "A.BMP;DL1ABC\r\nB.BMP;X.BMP\r\n;\r\nC.BMP;NEW\r\n");
  fs::remove_all(g_work);
  return 0;
}
