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
#include "setup/setup.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/core/services.h"
#include "station/edition.h"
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

// A valid 8 x 6 24-bit picture for the compositions to name.
void WriteSmallBmp(const fs::path& path) {
  constexpr int w = 8, h = 6, row = 24;
  std::vector<std::uint8_t> b(54 + row * (h + 1), 0);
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

void StartGraphics() {
  station::GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver(kDriver, nullptr));
  station::GraphMode = 0;
  station::GraphicsOn(station::GraphDriver, station::GraphMode);
}

// The station state that the readers read or leave behind, as a station in FAX mode 1 with a
// 640 x 480 screen of its edition's driver has it.
void ResetStation() {
  std::uint8_t c = 0, s = 0;
  while (pc::TakeKey(c, s)) {
  }
  station::ScreenWidth = 640;
  station::ScreenHeight = 480;
  station::FaxBwPictureFolder = station::FaxColorPictureFolder = station::SstvBwPictureFolder =
      station::SstvColorPictureFolder = kWork;
  station::FaxBwTextFolder = station::FaxColorTextFolder = station::SstvBwTextFolder =
      station::SstvColorTextFolder = kText;
  station::ViewfileFolder = kWork;
  station::ViewerPath = kWork;
  station::ModeNumber = 1;
  station::DisplayLayout = 1;
  station::ListContext = 1;
  station::AbortFlag = 0;
  station::ZoomMark = 0;
  station::TransmitDone = 0;
  station::ChooserAutoSelect = 0;
  station::ContestMode = 0;
  station::LastKey = station::KeyRecord{};
  station::ClearTxText();
  if (g_current != nullptr && g_current->own_screen) return;
  if (!pc::graph::g_screen.open) StartGraphics();
  pc::SetColor(kWhite);
}

void FirstRun() { StartGraphics(); }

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
  WriteSmallBmp(fs::path(g_folder) / kWorkHost / "PIC.BMP");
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

// One of the five readers per input, chosen by the header's first reserved word (bytes 6-7),
// which the readers themselves do not read.
std::uint16_t g_bmp_reader = 0;
void BmpReaders() {
  switch (g_bmp_reader % 5) {
    case 0: station::DrawBmpDouble(kBmp); break;
    case 1: station::DrawBmpFull(320, 0, kBmp); break;
    case 2: station::DrawBmpHalf(0, 240, pc::XORPut, kBmp); break;
    case 3: station::DrawBmpThird(320, 240, pc::NormalPut, kBmp); break;
    default: station::LoadPicture(100, 0, pc::NormalPut, kBmp, 0); break;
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
  station::ScreenWidth = 160;
  station::ScreenHeight = 120;
  g_typed = 0;
  pc::SetKeyboardPollHook(TypeSaveName);
  station::LoadPictureTurned(0, 0, pc::NormalPut, kBmp, 0);
  pc::SetKeyboardPollHook(nullptr);
}

void Gif() { station::DrawGifFile(10, 10, "WORK\\FUZZ.GIF"); }

// The station's loader, then the setup program's.
void SetupFile() {
  station::LoadSetupData();
  ResetStation();
  setup::ReadSetupData();
}

// The composition through the transmit renderer (FAX mode 1: rendering only) and the slide
// show's renderer, moved into the lower right quarter.
void Compose() {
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
  station::ScreenHeight = 48;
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

// A viewfile of the transmit catalogue, put as the catalogue puts its thumbnails.
void Viewfile() { station::LoadViewfile("WORK\\FUZZ.ST!", 53, 40, 12); }

// The targets of the 256-colour build: the readers whose edition changes what they do (palette
// rows and their colours, screen image blocks, viewfile pixels), under names of their own.
constexpr const char* kPaletteTargets[][2] = {
    {"bmp", "bmp_256"},         {"bmp_turned", "bmp_turned_256"}, {"gif", "gif_256"},
    {"compose", "compose_256"}, {"scrimage", "scrimage_256"},     {"viewfile", "viewfile_256"},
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
      {"bmp_turned", kBmp, BmpTurned, 30},
      {"gif", "WORK\\FUZZ.GIF", Gif, 30},
      {"setup", station::kSetupFileName, SetupFile, 10},
      {"compose", "TEXT\\A.STX.BMP", Compose, 60},
      {"lastsaved", station::LastSavedFileList, LastSaved, 10},
      {"rename", station::kRenameListFile, Rename, 10},
      {"contest", station::ContestSerialFile, Contest, 10},
      {"scrimage", station::ScreenImageFile, ScreenImage, 30},
      {"driver", "FUZZ.BGI", Driver, 10, true},
      {"font", "TRIP.CHR", Font, 30},
      {"audio", "FUZZ.WAV", Audio, 10},
      {"viewfile", "WORK\\FUZZ.ST!", Viewfile, 10},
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
  // A reader may move or save files out of its own folder (a rename list may name "..\\").
  KeepOnly(g_folder, g_folder_names);
  KeepOnly(g_folder + "/" + kWorkHost, {"PIC.BMP", "FUZZ.BMP", "FUZZ.GIF", "FUZZ.ST!"});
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
  Write(fs::path(g_folder) / host, data, size);
  if (host.find('/') == std::string::npos && std::find(g_folder_names.begin(), g_folder_names.end(), host) == g_folder_names.end()) {
    g_folder_names.push_back(host);
  }
  g_bmp_reader = size >= 8 ? static_cast<std::uint16_t>(data[6] | data[7] << 8) : 0;
  g_driver_mode = size >= 8 ? data[7] : 0;
  g_record_line = static_cast<std::uint8_t>(1 + size % 9);
  g_current = &target;
  g_leaked = false;
  const int code = pc::RunOnMachine(RunCurrent, target.max_seconds);
  if (code == pc::kExitTimeLimit) return {Outcome::kHang, code};
  if (code != 0) return {Outcome::kRefused, code};
  return {g_leaked ? Outcome::kLeak : Outcome::kRead, 0};
}

}  // namespace fuzz
