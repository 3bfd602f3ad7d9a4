#include "tests/programs/txsstv/txsstv_run.h"

#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "station/core/colors.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/core/startup.h"
#include "station/core/timing.h"
#include "station/pictures/chooserstate.h"
#include "station/transmit/sstvtx.h"

namespace txsstv {

signalgen::Picture g_card;

namespace {

using namespace station;

std::uint16_t g_mode = 27;
bool g_cw = false;

void DrawCardAndTransmit() {
  ScreenWidth = 640;
  ScreenHeight = 480;
  GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver("HICOL32", nullptr));
  GraphMode = 0;
  GraphicsOn(GraphDriver, GraphMode);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t* p = g_card.at(x, y);
      pc::PutPixel(x, y, PixelColor(PackRgb15(p[0] >> 3, p[1] >> 3, p[2] >> 3)));
    }
  }
  ModeNumber = g_mode;
  LastLineQuotient = 0;  // as the program's start-up leaves it, whatever ran before in this process
  OwnCall = "TX1TST";
  CwIdOn = g_cw ? 1 : 0;
  CwAtStart = g_cw ? 1 : 0;
  CwAtEnd = 0;
  ChosenFileName = "#";
  TransmitSstvColor();
}

}  // namespace

Sent Transmit(const testsupport::TempStationFolder& folder, std::uint16_t mode, double seconds,
              const TransmitOptions& options) {
  g_mode = mode;
  g_cw = options.cw_at_start;
  folder.Install("HICOL32.BGI");
  folder.WriteFile("tx.txt", "key G\nat " + std::to_string(seconds) + " end\n");
  Sent sent;
  sent.wav = folder / "sent.wav";
  pc::Options o;
  o.Set("dir", folder.path().string());
  o.Set("front", "headless");
  o.Set("script", (folder / "tx.txt").string());
  o.Set("audio-out", "wav:" + sent.wav.string());
  o.Set("audio-rate", std::to_string(options.rate));
  o.Set("max-seconds", std::to_string(seconds + 10));
  for (const auto& [name, value] : options.machine) o.Set(name, value);
  sent.exit_code = pc::RunProgramWith(o, {"VELDO30.EXE"}, DrawCardAndTransmit);
  const auto& log = pc::Channel0Log();
  for (std::size_t i = 0; i + 1 < log.size(); ++i) {
    if (log[i].divisor == 12160 && log[i + 1].divisor != 12160) {
      sent.lines_from = pc::ToSeconds(log[i + 1].t);
      sent.line_divisor = log[i + 1].divisor;
    }
  }
  return sent;
}

}  // namespace txsstv
