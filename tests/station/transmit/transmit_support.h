// Helpers of the transmit tests: a body run on a headless machine with the hi-colour graphics
// screen, screen captures and the speaker timeline cut into tone segments.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "tests/support/station_folder.h"

namespace transmit {

// A folder with the hi-colour driver and the stroked fonts.
void PrepareFolder(const testsupport::TempStationFolder& folder);
// Runs body on a fresh headless machine in folder (key script optional); returns the exit code.
int RunInMachine(const testsupport::TempStationFolder& folder, const std::string& script,
                 const std::function<void()>& body);
// Mode 1, composition folders "TEXT\", a 640 x 480 hi-colour screen, cleared.
void StartGraphics();

// The colour words of (0, 0)-(w-1, h-1), row after row.
std::vector<std::uint16_t> Capture(int w, int h);
std::uint16_t PixelWord(int x, int y);
// Fills the whole screen with one colour word.
void FillScreen(std::uint16_t word);

// One stretch of the speaker: frequency divisor (0 when silent) from start to end.
struct Segment {
  std::uint32_t divisor;
  pc::Time start, end;
};
// The timeline from `from` to `until`, equal neighbours merged.
std::vector<Segment> Segments(pc::Time from, pc::Time until);

}  // namespace transmit
