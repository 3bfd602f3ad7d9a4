// The machine set-up that the in-process tests and benchmarks of the receive screens give the
// station instead of a setup file. Inline, so that the settings come from the station edition
// that the test links.
#pragma once

#include <cstdint>

#include "pc/graph.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/core/timing.h"

namespace testsupport {

// HICOL32 mode 0 at 640 x 480 (graphics not yet on), the interface at 0x378 with a 5-bit
// converter.
inline void SetUpReceiverScreen() {
  station::Settings.ScreenWidth = 640;
  station::Settings.ScreenHeight = 480;
  station::Settings.PortAddress = 0x378;
  station::Settings.AdResolution = 3;
  station::SetupAdConverter();
  station::GraphDriver = static_cast<std::uint16_t>(pc::InstallUserDriver("HICOL32", nullptr));
  station::GraphMode = 0;
}

}  // namespace testsupport
