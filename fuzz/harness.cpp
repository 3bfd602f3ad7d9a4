#include "fuzz/harness.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>

#include "pc/bios.h"
#include "pc/graph.h"
#include "pc/graph/internal.h"
#include "pc/interface.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "pc/spinwatch.h"
#include "setup/setup.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/core/services.h"
#include "station/edition.h"
#include "station/main/state.h"
#include "station/pictures/bmpread.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/gif.h"
#include "station/pictures/lastsaved.h"
#include "station/pictures/viewer.h"
#include "station/screen/tools.h"
#include "station/transmit/catalog.h"
#include "station/transmit/compose.h"

#ifndef STATION_FOLDER_DIR
#error "STATION_FOLDER_DIR names the built station folder (driver and font files)"
#endif

namespace fuzz {
namespace fs = std::filesystem;

namespace {

// Every folder setting of the station points here: pictures, compositions, the viewer's folder.
constexpr const char* kWork = "WORK\\";
constexpr const char* kWorkHost = "WORK";
// The composition folders: a composition may name any file of the station folder as a picture,
// itself included.
constexpr const char* kText = "TEXT\\";

// The edition the harness is built for: its program file, its driver and its white.
constexpr const char* kProgram = station::kEdition.program_file;
constexpr const char* kDriver = station::kPaletteEdition ? "PAL256" : "HICOL32";
constexpr unsigned kWhite = station::kPaletteEdition ? 255 : 32767;

std::string g_folder;
// What the station folder holds once set up; a target's input file there is kept too.
std::vector<std::string> g_folder_names;
bool g_started = false;
const Target* g_current = nullptr;

void Write(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    std::abort();
  }
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// A valid w x h 24-bit picture (one row more stored, as the station writes them) for the
// compositions and the setup target to name.
void WriteSmallBmp(const fs::path& path, int w, int h) {
  const int row = (3 * w + 3) / 4 * 4;
  std::vector<std::uint8_t> b(static_cast<std::size_t>(54 + row * (h + 1)), 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  b[26] = 1;
  b[28] = 24;
  for (std::size_t i = 54; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7);
  Write(path, b.data(), b.size());
}

// A 4 x 3 GIF of two colours, interlaced, the image descriptor right after the colour table.
constexpr std::uint8_t kSmallGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x03, 0x00, 0xF0, 0x00,
                                      0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                      0x04, 0x00, 0x03, 0x00, 0x40, 0x02, 0x03, 0x84, 0x8F, 0x56, 0x00, 0x3B};

// The display modes: 640 x 480, 800 x 600 and 1024 x 768 of the edition's driver (0..2), then
// the same of the other edition's driver (3..5), which either setup program also installs.
constexpr int kModes = 6;
constexpr const char* kOtherDriver = station::kPaletteEdition ? "HICOL32" : "PAL256";
int g_open_mode = -1;

void StartGraphics(int mode) {
  station::GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver(mode < 3 ? kDriver : kOtherDriver, nullptr));
  station::GraphMode = static_cast<std::uint16_t>(mode % 3);
  station::GraphicsOn(station::GraphDriver, station::GraphMode);
  g_open_mode = mode;
}

// The screen of a display mode, with the setup file's screen size that goes with it.
void UseMode(int mode) {
  if (!pc::graph::g_screen.open || g_open_mode != mode) StartGraphics(mode);
  station::Settings.ScreenWidth = static_cast<std::uint16_t>(pc::GetMaxX() + 1);
  station::Settings.ScreenHeight = static_cast<std::uint16_t>(pc::GetMaxY() + 1);
  pc::SetColor(kWhite);
}

struct Point {
  int x, y;
};

// Where a reader draws: its own place on a 640 x 480 screen, or against the edges of the screen
// and far outside them, as compositions place pictures anywhere in 16 bits.
constexpr int kPlaces = 6;
Point Place(int k, Point own) {
  const int sw = station::Settings.ScreenWidth, sh = station::Settings.ScreenHeight;
  switch (k % kPlaces) {
    case 0: return own;
    case 1: return {-2000, -3};
    case 2: return {-383, sh - 2};
    case 3: return {sw - 1, -1};
    case 4: return {-1, sh / 2};
    default: return {32000, -32000};
  }
}
std::int16_t X(Point p) { return static_cast<std::int16_t>(p.x); }
std::int16_t Y(Point p) { return static_cast<std::int16_t>(p.y); }

// The station state that the readers read or leave behind, as a station in FAX mode 1 with a
// 640 x 480 screen of its edition's driver has it: the start state, and the screen that stays
// open from one input to the next with what the station knows of it.
void ResetStation() {
  std::uint8_t c = 0, s = 0;
  while (pc::TakeKey(c, s)) {
  }
  const std::uint16_t driver = station::GraphDriver, mode = station::GraphMode;
  const std::uint16_t max_color = station::MaxColor, max_x = station::MaxX, max_y = station::MaxY;
  station::ResetStationState();
  station::GraphDriver = driver;
  station::GraphMode = mode;
  station::MaxColor = max_color;
  station::MaxX = max_x;
  station::MaxY = max_y;
  station::Settings.ScreenWidth = 640;
  station::Settings.ScreenHeight = 480;
  station::Settings.FaxBwPictureFolder = station::Settings.FaxColorPictureFolder =
      station::Settings.SstvBwPictureFolder = station::Settings.SstvColorPictureFolder = kWork;
  station::Settings.FaxBwTextFolder = station::Settings.FaxColorTextFolder = station::Settings.SstvBwTextFolder =
      station::Settings.SstvColorTextFolder = kText;
  station::Settings.ViewfileFolder = kWork;
  station::ViewerPath = kWork;
  station::ModeNumber = 1;
  station::DisplayLayout = 1;
  station::ListContext = 1;
  if (g_current != nullptr && g_current->own_screen) return;
  UseMode(0);
}

void FirstRun() { StartGraphics(0); }

void Start() {
  if (g_started) return;
  g_started = true;
  // In memory where the host has it: every input is a file written and read again.
  std::string pattern = fs::is_directory("/dev/shm") ? "/dev/shm/station-fuzz-XXXXXX" : "/tmp/station-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  g_folder = pattern;
  const fs::path built(STATION_FOLDER_DIR);
  for (const auto& entry : fs::directory_iterator(built)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".BGI" || ext == ".CHR") fs::copy_file(entry.path(), fs::path(g_folder) / entry.path().filename());
  }
  std::ofstream(fs::path(g_folder) / kProgram) << "program";
  fs::create_directory(fs::path(g_folder) / kWorkHost);
  fs::create_directory(fs::path(g_folder) / "TEXT");
  fs::create_directory(fs::path(g_folder) / "VIEW");
  WriteSmallBmp(fs::path(g_folder) / kWorkHost / "PIC.BMP", 8, 6);
  // A picture one pixel wide, named by compositions, and a small GIF.
  WriteSmallBmp(fs::path(g_folder) / "ONE.BMP", 1, 4);
  Write(fs::path(g_folder) / kWorkHost / "SMALL.GIF", kSmallGif, sizeof kSmallGif);
  // A font file under a picture's extension, for compositions that name it.
  fs::copy_file(fs::path(g_folder) / "SCRI.CHR", fs::path(g_folder) / "SCRI.CHR.BMP");
  std::atexit([] {
    pc::EndMachine();
    std::error_code ec;
    fs::remove_all(g_folder, ec);
  });
  for (const auto& entry : fs::directory_iterator(g_folder)) g_folder_names.push_back(entry.path().filename().string());
  pc::Options o;
  o.Set("dir", g_folder);
  o.Set("front", "headless");
  pc::StartMachine(o, {kProgram});
  if (pc::RunOnMachine(FirstRun, 10) != 0) {
    std::fprintf(stderr, "fuzz: the machine does not start its graphics\n");
    std::abort();
  }
}

// ---- the readers ----

constexpr const char* kBmp = "WORK\\FUZZ.BMP";

// The header's first reserved word (bytes 6-7), which the readers themselves do not read,
// chooses one of the five readers (its value mod 5), the display mode (div 5, mod 6) and the
// place (div 30, mod 6): the values 0..4 are the five readers on 640 x 480 at their own places.
std::uint16_t g_bmp_choice = 0;
void BmpReaders() {
  UseMode(g_bmp_choice / 5 % kModes);
  const int place = g_bmp_choice / (5 * kModes) % kPlaces;
  switch (g_bmp_choice % 5) {
    case 0: station::DrawBmpDouble(kBmp); break;
    case 1: {
      const Point p = Place(place, {320, 0});
      station::DrawBmpFull(X(p), Y(p), kBmp);
      break;
    }
    case 2: {
      const Point p = Place(place, {0, 240});
      station::DrawBmpHalf(X(p), Y(p), pc::XORPut, kBmp);
      break;
    }
    case 3: {
      const Point p = Place(place, {320, 240});
      station::DrawBmpThird(X(p), Y(p), pc::NormalPut, kBmp);
      break;
    }
    default: {
      const Point p = Place(place, {100, 0});
      station::LoadPicture(X(p), Y(p), pc::NormalPut, kBmp, 0);
      break;
    }
  }
}

// Removes what a reader saved into a folder of the fuzz station: every entry but those named.
// Plain C calls, as this runs for every input.
template <typename Names>
void KeepOnly(const std::string& folder, const Names& names) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> gone;
  while (const dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    bool keep = false;
    for (const auto& k : names) keep = keep || e->d_name == std::string_view(k);
    if (!keep) gone.emplace_back(e->d_name);
  }
  closedir(dir);
  std::error_code ec;
  for (const std::string& n : gone) fs::remove_all(fs::path(folder) / n, ec);
}

void KeepOnly(const std::string& folder, std::initializer_list<const char*> names) {
  KeepOnly<std::initializer_list<const char*>>(folder, names);
}

// The operator of the save dialog: once the picture is read, a name and Enter, then Esc for
// whatever else is asked. A dialog that still asks after 40 keys waits for an operator: the run
// ends as a key script that has run out does.
int g_typed = 0;
void TypeSaveName() {
  constexpr char kKeys[] = "FZ\r";
  if (station::ZoomMark == 2 || pc::KeyWaiting()) return;
  if (g_typed >= 40) pc::StopMachine("the save dialog waits for the operator", pc::kExitScriptEnded);
  const std::uint8_t ch = g_typed < 3 ? static_cast<std::uint8_t>(kKeys[g_typed]) : 27;
  pc::PushKey(ch, ch == 13 ? 0x1C : ch == 27 ? 0x01 : 0);
  ++g_typed;
}

// The turned picture is saved under the name the dialog is given; the save is removed again so
// that the numbering does not fill the folder. A screen setting of 160 x 120 keeps the save
// small (160 x 90 pixels).
void BmpTurned() {
  station::Settings.ScreenWidth = 160;
  station::Settings.ScreenHeight = 120;
  g_typed = 0;
  pc::SetKeyboardPollHook(TypeSaveName);
  station::LoadPictureTurned(0, 0, pc::NormalPut, kBmp, 0);
  pc::SetKeyboardPollHook(nullptr);
}

// The logical screen size (bytes 6-9), which the reader does not use, chooses the display mode
// (byte 6) and the place (byte 7).
std::uint8_t g_gif_mode = 0, g_gif_place = 0;
void Gif() {
  UseMode(g_gif_mode % kModes);
  const Point p = Place(g_gif_place, {10, 10});
  station::DrawGifFile(X(p), Y(p), "WORK\\FUZZ.GIF");
}

// The station's loader, then the setup program's.
void SetupFile() {
  station::LoadSetupData();
  ResetStation();
  setup::ReadSetupData();
}

// The composition through the transmit renderer (FAX mode 1: rendering only) and the slide
// show's renderer, moved into the lower right quarter.
// The input's length chooses the display mode.
int g_compose_mode = 0;
void Compose() {
  UseMode(g_compose_mode);
  station::RenderStxFile("A.STX.BMP");
  station::AbortFlag = 0;
  station::ViewerPath = kText;
  station::RenderStxFileAt(320, 240, "A.STX.BMP");
}

// The compositions ask for one of lines 1..9 of the record: here the input's length chooses it.
std::uint8_t g_record_line = 1;
void LastSaved() {
  station::LoadLastSaved();
  station::ReadLastSavedLine(g_record_line);
  station::ModeNumber = 25;
  station::LastSavedName = "FZ00";
  station::CurrentPictureName = "WORK\\FZ00.BMP";
  station::UpdateLastSaved();
}

// The rename list over a folder of two pictures, laid out again for every input.
void Rename() {
  station::ViewerPath = "VIEW\\";
  const std::string view = g_folder + "/VIEW";
  KeepOnly(view, {"A.BMP", "B.BMP"});
  for (const char* n : {"/A.BMP", "/B.BMP"}) {
    const std::string path = view + n;
    if (access(path.c_str(), F_OK) != 0) Write(path, reinterpret_cast<const std::uint8_t*>("BM"), 2);
  }
  station::ApplyRenameList();
}

void Contest() {
  station::LastKey.character = '+';
  station::UpdateContestSerial();
}

// A screen of 48 rows keeps blocks of 6 rows (3844 bytes): small files for the fuzzer.
void ScreenImage() {
  station::Settings.ScreenHeight = 48;
  station::RestoreScreenImage();
}

// A user driver file, installed and opened in the mode that byte 7 (reserved in the format)
// names, 0..16: a mode outside the file's list is refused too. The station's own screen is not
// opened before it (InitGraph closes whatever screen is open).
std::uint8_t g_driver_mode = 0;
void Driver() {
  int d = pc::InstallUserDriver("FUZZ", nullptr);
  int m = g_driver_mode % 17;
  pc::InitGraph(d, m, "");
  pc::GraphResult();
}

void Font() {
  pc::graph::ForgetFonts();
  pc::SetTextStyle(pc::TriplexFont, pc::HorizDir, 4);
  pc::TextWidth("Station 0123");
  pc::TextHeight("Station 0123");
  pc::OutTextXY(10, 100, "AZaz09 !#");
  pc::SetTextStyle(pc::TriplexFont, pc::HorizDir, 1);
  pc::OutTextXY(10, 300, "AZaz09 !#");
  // A whole line of a composition.
  pc::OutTextXY(-5, 400, "The quick brown fox jumps over the lazy dog 0123456");
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
}

// The recording as the radio: opened, and 5 ms of it through the interface.
void Audio() {
  pc::Options o;
  o.Set("audio-in", "wav:" + (fs::path(g_folder) / "FUZZ.WAV").string());
  pc::InitAudio(o);
  pc::InitInterface(o);
  const pc::Time end = pc::Now() + pc::FromSeconds(0.005);
  while (pc::Now() < end) {
    pc::Spend(pc::FromSeconds(0.001));
    pc::UpdateInterface();
  }
  pc::InitAudio(pc::Options{});
  pc::InitInterface(pc::Options{});
}

// A viewfile of the transmit catalogue, put as the catalogue puts its thumbnails: the block's
// head, which the reader replaces, chooses the display mode (byte 0) and the cell (bytes 1, 2).
std::uint8_t g_view_mode = 0, g_view_column = 0, g_view_row = 0;
void Viewfile() {
  UseMode(g_view_mode % kModes);
  const int w = station::Settings.ScreenWidth / 12, h = station::Settings.ScreenHeight / 12;
  station::LoadViewfile("WORK\\FUZZ.ST!", g_view_column % 12 * w, g_view_row % 12 * h, 12);
}

// The station's setup file, then the picture readers and a viewfile saved and put in the
// catalogue's first and last cells, on the screen it describes: the screen size as the file gives it, the driver's mode the file's
// (mod the driver's modes).
void SetupDraw() {
  station::LoadSetupData();
  const std::uint16_t sw = station::Settings.ScreenWidth, sh = station::Settings.ScreenHeight;
  UseMode(station::Settings.GraphicsMode % kModes);
  station::Settings.ScreenWidth = sw;
  station::Settings.ScreenHeight = sh;
  station::AbortFlag = 0;
  station::Settings.ViewfileFolder = kWork;
  for (const char* name : {"WORK\\PIC.BMP", "ONE.BMP"}) {
    station::DrawBmpDouble(name);
    station::DrawBmpFull(static_cast<std::int16_t>(sw / 2), 0, name);
    station::DrawBmpHalf(0, static_cast<std::int16_t>(sh / 2), pc::NormalPut, name);
    station::DrawBmpThird(static_cast<std::int16_t>(sw / 2), static_cast<std::int16_t>(sh / 2), pc::NormalPut, name);
    station::LoadPicture(static_cast<std::int16_t>(sw / 3), 0, pc::NormalPut, name, 255);
  }
  station::DrawGifFile(static_cast<std::int16_t>(sw - 2), static_cast<std::int16_t>(sh - 2), "WORK\\SMALL.GIF");
  station::SaveViewfile("WORK\\CAT.STX", sw - 100, 10, 12);
  station::LoadViewfile("WORK\\CAT.ST!", 0, 0, 12);
  station::LoadViewfile("WORK\\CAT.ST!", sw / 12 * 11, sh / 12 * 11, 12);
}

// The targets of the 256-colour build: the readers whose edition changes what they do (palette
// rows and their colours, screen image blocks, viewfile pixels), under names of their own.
constexpr const char* kPaletteTargets[][2] = {
    {"bmp", "bmp_256"},
    {"bmp_turned", "bmp_turned_256"},
    {"gif", "gif_256"},
    {"compose", "compose_256"},
    {"scrimage", "scrimage_256"},
    {"viewfile", "viewfile_256"},
    {"setup_draw", "setup_draw_256"},
};

std::vector<Target> EditionTargets(const std::vector<Target>& all) {
  if constexpr (!station::kPaletteEdition) return all;
  std::vector<Target> picked;
  for (Target t : all) {
    for (const auto& names : kPaletteTargets) {
      if (std::strcmp(t.name, names[0]) == 0) {
        t.name = names[1];
        picked.push_back(t);
      }
    }
  }
  return picked;
}

}  // namespace

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = EditionTargets({
      {"bmp", kBmp, BmpReaders, 30},
      // The save dialog that still asks after the harness's keys: the harness's own stop.
      {"bmp_turned", kBmp, BmpTurned, 30, false, {pc::kExitScriptEnded}},
      {"gif", "WORK\\FUZZ.GIF", Gif, 30},
      {"setup", station::kSetupFileName, SetupFile, 10},
      {"compose", "TEXT\\A.STX.BMP", Compose, 60},
      {"lastsaved", station::LastSavedFileList, LastSaved, 10},
      {"rename", station::kRenameListFile, Rename, 10},
      {"contest", station::ContestSerialFile, Contest, 10},
      // A screen image file shorter than its blocks: the read error that the station keeps.
      {"scrimage", station::ScreenImageFile, ScreenImage, 30, false, {100}},
      {"driver", "FUZZ.BGI", Driver, 10, true},
      {"font", "TRIP.CHR", Font, 30},
      // A recording the machine cannot play is refused at its start.
      {"audio", "FUZZ.WAV", Audio, 10, false, {pc::kExitLaunchError}},
      {"viewfile", "WORK\\FUZZ.ST!", Viewfile, 10},
      {"setup_draw", station::kSetupFileName, SetupDraw, 60, false, {}, station::kSetupBytesNeeded},
  });
  return targets;
}

const char* TargetSuffix() { return station::kPaletteEdition ? "_256" : ""; }

const Target* FindTarget(std::string_view name) {
  for (const Target& t : Targets()) {
    if (name == t.name) return &t;
  }
  return nullptr;
}

const std::string& FuzzFolder() {
  Start();
  return g_folder;
}

namespace {
long g_heap_before = 0;
bool g_leaked = false;

void RunCurrent() {
  pc::SetKeyboardPollHook(nullptr);
  // Each input is a run of its own: the watch for a program that never looks at the keyboard
  // counts from here, not from the inputs before it.
  pc::NoteProgramLooked();
  // A reader may move or save files out of its own folder (a rename list may name "..\\").
  KeepOnly(g_folder, g_folder_names);
  KeepOnly(g_folder + "/" + kWorkHost, {"PIC.BMP", "SMALL.GIF", "FUZZ.BMP", "FUZZ.GIF", "FUZZ.ST!"});
  KeepOnly(g_folder + "/TEXT", {"A.STX.BMP"});
  ResetStation();
  g_heap_before = pc::MemAvail();
  g_current->body();
  g_leaked = pc::MemAvail() != g_heap_before;
  pc::FreeAllMem();
}
}  // namespace

Result RunInput(const Target& target, const std::uint8_t* data, std::size_t size) {
  Start();
  std::string host = target.file;
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  std::vector<std::uint8_t> padded;
  if (size < target.min_size) {
    padded.assign(data, data + size);
    padded.resize(target.min_size, 0);
    data = padded.data();
    size = padded.size();
  }
  Write(fs::path(g_folder) / host, data, size);
  if (host.find('/') == std::string::npos &&
      std::find(g_folder_names.begin(), g_folder_names.end(), host) == g_folder_names.end()) {
    g_folder_names.push_back(host);
  }
  g_bmp_choice = size >= 8 ? static_cast<std::uint16_t>(data[6] | data[7] << 8) : 0;
  g_gif_mode = size >= 7 ? data[6] : 0;
  g_gif_place = size >= 8 ? data[7] : 0;
  g_compose_mode = static_cast<int>(size % kModes);
  g_view_mode = size >= 1 ? data[0] : 0;
  g_view_column = size >= 2 ? data[1] : 0;
  g_view_row = size >= 3 ? data[2] : 0;
  g_driver_mode = size >= 8 ? data[7] : 0;
  g_record_line = static_cast<std::uint8_t>(1 + size % 9);
  g_current = &target;
  g_leaked = false;
  const int code = pc::RunOnMachine(RunCurrent, target.max_seconds);
  if (code == pc::kExitTimeLimit) return {Outcome::kHang, code};
  if (code != 0) {
    const bool allowed =
        std::find(target.allowed_exits.begin(), target.allowed_exits.end(), code) != target.allowed_exits.end();
    return {allowed ? Outcome::kRefused : Outcome::kEnded, code};
  }
  return {g_leaked ? Outcome::kLeak : Outcome::kRead, 0};
}

}  // namespace fuzz
