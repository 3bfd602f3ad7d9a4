#include "tests/station/rxother1/rxother1_support.h"

#include <filesystem>
#include <fstream>
#include <utility>

#include "pc/bios.h"
#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/graph.h"
#include "pc/interface.h"
#include "pc/machine.h"
#include "common/colors/colors.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/main/startup.h"
#include "station/main/state.h"
#include "tests/support/key_presses.h"
#include "tests/support/machine_run.h"
#include "tests/support/receiver_screen.h"

namespace rxother1 {
namespace {

constexpr std::uint16_t kBase = 0x378;

// The interface as the station sees it: data port with the strobes, status lines with the value
// of the last conversion, control port with the sync line (bit 1 low while the tone is heard).
class ScriptedInterface : public pc::PortDevice {
 public:
  Script script;
  SyncLine sync_line;
  std::uint64_t conversions = 0;
  Heard now;

  std::uint8_t In(std::uint16_t port) override {
    if (port == kBase) return data_;
    if (port == kBase + 1) return pc::StatusForLevel(now.level & 31);
    const bool sync = sync_line ? sync_line() : now.sync;
    return sync ? 0xCC : 0xCE;
  }
  void Out(std::uint16_t port, std::uint8_t value) override {
    if (port != kBase) return;
    // A conversion ends the strobe sequence 1, 0, 2.
    if (value == 2 && data_ == 0 && before_ == 1) now = script(conversions++);
    before_ = data_;
    data_ = value;
  }

 private:
  std::uint8_t data_ = 0;
  std::uint8_t before_ = 0;
};

ScriptedInterface g_interface;
std::function<void()> g_body;
pc::Time g_origin = 0;

void Program() {
  // Each run begins as a fresh load of the program does, whatever the runs before it left.
  station::ResetStationState();
  station::InitDefaults();
  testsupport::SetUpReceiverScreen();
  station::GraphicsOn(station::GraphDriver, station::GraphMode);
  pc::RegisterPorts(kBase, kBase + 2, &g_interface);
  g_origin = pc::Now();
  g_body();
}

}  // namespace

int RunScripted(const testsupport::TempStationFolder& folder, Script script, std::function<void()> body,
                SyncLine sync_line) {
  folder.Install("HICOL32.BGI");
  g_interface = ScriptedInterface{};
  g_interface.script = std::move(script);
  g_interface.sync_line = std::move(sync_line);
  g_body = std::move(body);
  return testsupport::RunHeadless(folder, Program, {{"max-seconds", "600"}});
}

double Seconds() { return pc::ToSeconds(pc::Now() - g_origin); }

void Press(const std::string& name) { testsupport::PushKeys(testsupport::NamedKeys({name})); }

void Type(const std::string& text) { testsupport::PushKeys(testsupport::TypedKeys(text)); }

std::uint16_t PixelWord(int x, int y) {
  pc::GetPixel(x, y);
  return pc::LastPixelWord();
}

std::uint16_t WordForComponents(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
  // Plotted on the bottom-right pixel and put back.
  const int x = pc::GetMaxX(), y = pc::GetMaxY();
  const std::uint16_t old = PixelWord(x, y);
  station::PixelColorRgb(r, g, b);
  pc::PutPixel(x, y, 0);
  const std::uint16_t word = PixelWord(x, y);
  pc::PutPixel(x, y, station::PixelColor(old));
  return word;
}

std::vector<SavedPicture> SavedPictures(const testsupport::TempStationFolder& folder) {
  std::vector<SavedPicture> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 4 || name.substr(name.size() - 4) != ".BMP") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    unsigned char header[54] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const auto word32 = [&](int at) {
      return static_cast<std::int32_t>(header[at] | header[at + 1] << 8 | header[at + 2] << 16 |
                                       static_cast<std::uint32_t>(header[at + 3]) << 24);
    };
    found.push_back({name, word32(18), word32(22)});
  }
  return found;
}

}  // namespace rxother1
