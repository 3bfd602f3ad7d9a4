// In-process runs of the receive screens on a headless machine with the printer-port interface
// replaced by a scripted one: every conversion asks the script for its level and sync state, so
// a test decides sample by sample (or by virtual time) what the receiver hears.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/station_folder.h"

namespace rxother1 {

struct Heard {
  std::uint8_t level = 0;  // converter value 0..31
  bool sync = false;       // the sync line reports the sync tone
};

// The script: called once per conversion with the number of conversions before it. It may push
// keys or look at the screen; it runs inside the program's port access.
using Script = std::function<Heard(std::uint64_t n)>;

// The sync line read at any time (also between conversions, as the mode detection reads it).
using SyncLine = std::function<bool()>;

// Runs body on a fresh headless machine in folder (640 x 480 hi-colour screen entered, the
// station's start values, a 5-bit converter at 378h) with the scripted interface. Without a
// sync line the sync state of the last conversion holds until the next.
int RunScripted(const testsupport::TempStationFolder& folder, Script script, std::function<void()> body,
                SyncLine sync_line = {});

// Seconds of virtual time since the body started.
double Seconds();
// Pushes keys into the keyboard buffer: names as the key script takes them ("Esc", "Alt-I").
void Press(const std::string& name);
void Type(const std::string& text);

// The 15-bit colour word of a pixel, and the word the driver keeps for a pixel colour given as
// three components (components above 31 included).
std::uint16_t PixelWord(int x, int y);
std::uint16_t WordForComponents(std::uint16_t r, std::uint16_t g, std::uint16_t b);

// The pictures saved in the folder (its *.BMP files, sub-folders included): name, biWidth and
// biHeight of each.
struct SavedPicture {
  std::string name;
  std::int32_t width = 0, height = 0;
};
std::vector<SavedPicture> SavedPictures(const testsupport::TempStationFolder& folder);

}  // namespace rxother1
