#include "tests/station/transmit/transmit_support.h"

#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "common/colors/colors.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/main/state.h"
#include "station/pictures/chooserstate.h"

namespace transmit {

namespace {
const std::function<void()>* g_body = nullptr;
// Each run begins as a fresh load of the program does, whatever the runs before it left.
void Body() {
  station::ResetStationState();
  (*g_body)();
}
}  // namespace

void PrepareFolder(const testsupport::TempStationFolder& folder) {
  for (const char* name : {"HICOL32.BGI", "TRIP.CHR", "SCRI.CHR", "BOLD.CHR"}) folder.Install(name);
  folder.WriteFile("VELDO30.EXE", "program");
}

int RunInMachine(const testsupport::TempStationFolder& folder, const std::string& script,
                 const std::function<void()>& body) {
  pc::Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  o.Set("max-seconds", "600");
  if (!script.empty()) o.Set("keys", script);
  g_body = &body;
  return pc::RunProgramWith(o, {"VELDO30.EXE"}, Body);
}

void StartGraphics() {
  station::Settings.ScreenWidth = 640;
  station::Settings.ScreenHeight = 480;
  station::Settings.FaxBwTextFolder = station::Settings.FaxColorTextFolder = station::Settings.SstvBwTextFolder =
      station::Settings.SstvColorTextFolder = "TEXT\\";
  station::ModeNumber = 1;
  station::ListContext = 1;
  station::GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver("HICOL32", nullptr));
  station::GraphMode = 0;
  station::GraphicsOn(station::GraphDriver, station::GraphMode);
}

std::uint16_t PixelWord(int x, int y) {
  pc::GetPixel(x, y);
  return pc::LastPixelWord();
}

std::vector<std::uint16_t> Capture(int w, int h) {
  std::vector<std::uint16_t> pixels;
  pixels.reserve(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pixels.push_back(PixelWord(x, y));
  }
  return pixels;
}

void FillScreen(std::uint16_t word) {
  pc::SetFillStyle(pc::SolidFill, station::FillColor(word));
  pc::Bar(0, 0, 639, 479);
}

std::vector<Segment> Segments(pc::Time from, pc::Time until) {
  std::vector<Segment> out;
  const auto& line = pc::SpeakerTimeline();
  for (std::size_t i = 0; i < line.size(); ++i) {
    const pc::Time start = std::max(line[i].t, from);
    const pc::Time end = i + 1 < line.size() ? std::min(line[i + 1].t, until) : until;
    if (end <= start) continue;
    const std::uint32_t divisor = line[i].on ? line[i].divisor : 0;
    if (!out.empty() && out.back().divisor == divisor && out.back().end == start) {
      out.back().end = end;
    } else {
      out.push_back({divisor, start, end});
    }
  }
  return out;
}

}  // namespace transmit
