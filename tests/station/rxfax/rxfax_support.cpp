#include "tests/station/rxfax/rxfax_support.h"

#include "pc/bios.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/main/startup.h"
#include "station/main/state.h"
#include "tests/support/key_presses.h"
#include "tests/support/machine_run.h"
#include "tests/support/receiver_screen.h"

namespace rxfax {

void TimedKeys::At(double seconds, const std::vector<std::string>& names) {
  steps_.push_back({seconds, testsupport::NamedKeys(names)});
}

void TimedKeys::TypeAt(double seconds, const std::string& text) {
  steps_.push_back({seconds, testsupport::TypedKeys(text)});
}

void TimedKeys::Start() {
  origin_ = pc::Now();
  pc::AddEventSource(this);
  pc::EventsChanged();
}

pc::Time TimedKeys::NextEvent() const {
  return next_ < steps_.size() ? origin_ + pc::FromSeconds(steps_[next_].seconds) : pc::kNever;
}

void TimedKeys::Fire(pc::Time) {
  if (observe != nullptr) observe();
  testsupport::PushKeys(steps_[next_].keys);
  ++next_;
}

namespace {
TimedKeys* g_keys = nullptr;
void (*g_body)() = nullptr;
bool g_graphics = true;

void ScreenProgram() {
  // Each run begins as a fresh load of the program does, whatever the runs before it left.
  station::ResetStationState();
  station::InitDefaults();
  testsupport::SetUpReceiverScreen();
  if (g_graphics) station::GraphicsOn(station::GraphDriver, station::GraphMode);
  g_keys->Start();
  g_body();
}

int Run(TimedKeys& keys, void (*body)(), const std::vector<std::pair<std::string, std::string>>& options,
        bool graphics) {
  testsupport::TempStationFolder folder;
  folder.Install("HICOL32.BGI");
  testsupport::MachineOptions o = {{"max-seconds", "600"}};
  o.insert(o.end(), options.begin(), options.end());
  g_keys = &keys;
  g_body = body;
  g_graphics = graphics;
  return testsupport::RunHeadless(folder, ScreenProgram, o);
}
}  // namespace

int RunOnScreen(TimedKeys& keys, void (*body)(), const std::vector<std::pair<std::string, std::string>>& options) {
  return Run(keys, body, options, true);
}

int RunInTextMode(TimedKeys& keys, void (*body)()) { return Run(keys, body, {}, false); }

std::uint16_t PixelWord(int x, int y) {
  pc::GetPixel(x, y);
  return pc::LastPixelWord();
}

void Plot(int x, int y, std::uint16_t word) { pc::PutPixel(x, y, station::PixelColor(word)); }

void TypeAhead(const std::string& text) { testsupport::PushKeys(testsupport::TypedKeys(text)); }

}  // namespace rxfax
