#include "tests/station/spine/spine_support.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "pc/bios.h"
#include "pc/front/script.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "pc/runtime.h"
#include "pc/video.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/main/state.h"
#include "tests/support/key_presses.h"
#include "tests/support/machine_run.h"
#include "tests/support/screen_rows.h"

namespace spine {

Observation Observe() {
  Observation o;
  o.mode = station::ModeNumber;
  o.divisor = pc::Channel0Divisor();
  o.phase_start = pc::Channel0PhaseStart();
  o.pit_divisor = station::PitDivisor;
  o.ticks_per_line = station::TicksPerLine;
  o.lines_per_minute = station::LinesPerMinute;
  o.slot_divisor = station::SlotDivisor;
  o.display_layout = station::DisplayLayout;
  o.tile_index = station::TileIndex;
  o.tile_width = station::TileWidth;
  o.tile_height = station::TileHeight;
  o.picture_x = station::PictureX;
  o.picture_y = station::PictureY;
  o.key_character = station::LastKey.character;
  o.key_code = station::LastKey.code;
  o.graphics = pc::GraphicsActive();
  o.screen = pc::TextScreenDump();
  o.text_attr = pc::TextAttr;
  o.cursor_x = pc::WhereX();
  o.cursor_y = pc::WhereY();
  o.speaker_on_events = SpeakerOnEvents();
  return o;
}

void KeyFeeder::At(double seconds, std::vector<std::string> keys) {
  steps_.push_back({seconds, testsupport::NamedKeys(keys)});
}

void KeyFeeder::Type(double seconds, const std::string& text) {
  steps_.push_back({seconds, testsupport::TypedKeys(text)});
}

pc::Time KeyFeeder::NextEvent() const {
  return next_ < steps_.size() ? pc::FromSeconds(steps_[next_].seconds) : pc::kNever;
}

void KeyFeeder::Fire(pc::Time) {
  seen.push_back(Observe());
  testsupport::PushKeys(steps_[next_].keys);
  ++next_;
}

namespace {
KeyFeeder* g_feeder = nullptr;
void (*g_body)() = nullptr;

void FedProgram() {
  // Each run begins as a fresh load of the program does, whatever the runs before it left.
  station::ResetStationState();
  pc::AddEventSource(g_feeder);
  try {
    g_body();
  } catch (...) {
    g_feeder->final_state = Observe();
    throw;
  }
  g_feeder->final_state = Observe();
}
}  // namespace

int RunWithFeeder(const testsupport::TempStationFolder& folder, KeyFeeder& feeder,
                  const std::map<std::string, std::string>& options, void (*body)()) {
  testsupport::MachineOptions o = {{"max-seconds", "120"}};
  o.insert(o.end(), options.begin(), options.end());
  g_feeder = &feeder;
  g_body = body;
  return testsupport::RunHeadless(folder, FedProgram, o);
}

void PrepareFolder(const testsupport::TempStationFolder& folder) {
  folder.Install(std::string(kDriverName) + ".BGI");
  folder.WriteFile("VELDO30.EXE", "program");
}

void StartGraphics() {
  station::Settings.ScreenWidth = 640;
  station::Settings.ScreenHeight = 480;
  station::Settings.PortAddress = 0x378;
  station::GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver(kDriverName, nullptr));
  station::GraphMode = kDriverMode;
  station::GraphicsOn(station::GraphDriver, station::GraphMode);
}

std::size_t SpeakerOnEvents() {
  std::size_t n = 0;
  for (const pc::ToneEvent& e : pc::SpeakerTimeline()) n += e.on ? 1 : 0;
  return n;
}

std::vector<std::string> Rows(const std::string& screen) { return testsupport::ScreenRows(screen); }

void WriteSyncPulses(const std::filesystem::path& path, double period_ms, double seconds) {
  constexpr int kRate = 22050;
  constexpr double kPulseMs = 5.0;
  const auto count = static_cast<std::uint32_t>(seconds * kRate);
  std::vector<std::int16_t> samples(count);
  double phase = 0;
  for (std::uint32_t n = 0; n < count; ++n) {
    const double t_ms = 1000.0 * n / kRate;
    const double in_period = std::fmod(t_ms, period_ms);
    const double hz = in_period < kPulseMs ? 1200.0 : 1900.0;
    samples[n] = static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * M_PI * phase)));
    phase = std::fmod(phase + hz / kRate, 1.0);
  }
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t data_bytes = count * 2;
  out.write("RIFF", 4);
  u32(36 + data_bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(data_bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), data_bytes);
}

}  // namespace spine
