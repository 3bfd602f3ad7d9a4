// fuzzseeds OUT: the seed files of the fuzz targets that the station's own writers make, each
// into OUT/<target>/: a 16-bit picture and the last-saved record of a snapshot, the screen image
// file, the contest file, viewfiles, compositions and a rename list. ImageMagick, sox and the build's data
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
#include "station/transmit/catalog.h"

namespace fs = std::filesystem;

namespace {

fs::path g_out, g_work;

void Copy(const std::string& from, const std::string& target, const std::string& name) {
  fs::create_directories(g_out / target);
  fs::copy_file(g_work / from, g_out / target / name, fs::copy_options::overwrite_existing);
}

void Text(const std::string& target, const std::string& name, const std::string& text) {
  fs::create_directories(g_out / target);
  std::ofstream(g_out / target / name, std::ios::binary) << text;
}

void Pattern(int w, int h) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pc::PutPixel(x, y, static_cast<unsigned>((x * 37 + y * 1031) & 0x7FFF));
  }
}

void Body() {
  station::ScreenWidth = 640;
  station::ScreenHeight = 48;
  station::SstvColorPictureFolder = "PICS\\";
  station::ModeNumber = 25;
  station::DisplayLayout = 1;
  station::GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver("HICOL32", nullptr));
  station::GraphMode = 0;
  station::GraphicsOn(station::GraphDriver, station::GraphMode);
  Pattern(64, 48);
  station::SaveSnapshot(0, 0, 40, 30, 0);
  station::SaveSnapshot(0, 0, 13, 7, 0);
  Copy("PICS/-SNAP-00.BMP", "bmp", "snap16.bmp");
  Copy("PICS/-SNAP-01.BMP", "bmp", "snap16-odd.bmp");
  Copy("VELDO.LSF", "lastsaved", "veldo.lsf");
  station::SaveScreenImage();
  Copy(station::ScreenImageFile, "scrimage", "scrimage.img");
  station::LastKey.character = '+';
  station::UpdateContestSerial();
  station::UpdateContestSerial();
  Copy(station::ContestSerialFile, "contest", "contest.cst");
  station::ScreenHeight = 480;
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
  fs::copy_file(fs::path(argv[2]) / "HICOL32.BGI", g_work / "HICOL32.BGI");
  std::ofstream(g_work / "VELDO30.EXE") << "program";
  pc::Options o;
  o.Set("dir", g_work.string());
  o.Set("front", "headless");
  o.Set("max-seconds", "600");
  const int code = pc::RunProgramWith(o, {"VELDO30.EXE"}, Body);
  if (code != 0) {
    std::fprintf(stderr, "fuzzseeds: the writers ended with %d\n", code);
    return 1;
  }
  // Compositions: pictures at three sizes, bars, texts in the fonts, partner calls, the contest
  // number; a picture of the folder and the composition itself.
  Text("compose", "pictures.stx",
       "#WORK\\PIC.BMP\r\n" "\xAB" "0;0;WORK\\PIC.BMP\r\n" "\xAC" "100;50;WORK\\PIC.BMP\r\n#TEXT\\A.STX.BMP\r\n");
  Text("compose", "texts.stx",
       "1;255;256;0;0;CQ CQ\r\n2;3;4;20;40;DE TEST\r\n20;0;0;9;9;@B\r\n2;255;256;0;0;@X\r\n1;255;256;50;50;@C\r\n");
  Text("compose", "bars.stx", "10;20;300;200;5;\r\n@P;10;10;\r\n");
  Text("rename", "rename.txt", "A.BMP;DL1ABC\r\nB.BMP;X.BMP\r\n;\r\nC.BMP;NEW\r\n");
  fs::remove_all(g_work);
  return 0;
}
