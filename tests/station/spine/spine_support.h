// Helpers of the station program's in-process tests: a machine run with keys fed at given
// virtual times and the state observed before each of them, a station folder with the driver,
// and recordings of sync pulses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "tests/support/station_folder.h"

namespace spine {

// The hi-colour driver file of the build's station folder and its 640 x 480 mode.
constexpr const char* kDriverName = "HICOL32";
constexpr std::uint8_t kDriverMode = 0;

struct Observation {
  std::uint16_t mode = 0;
  std::uint32_t divisor = 0;  // timer channel 0 as programmed
  pc::Time phase_start = 0;   // when it was last programmed
  std::uint16_t pit_divisor = 0;
  std::uint8_t ticks_per_line = 0;
  std::uint16_t lines_per_minute = 0;
  std::uint16_t slot_divisor = 0;
  std::uint16_t display_layout = 0;
  std::uint16_t tile_index = 0, tile_width = 0, tile_height = 0;
  std::uint16_t picture_x = 0, picture_y = 0;
  std::uint8_t key_character = 0, key_code = 0;
  bool graphics = false;
  std::string screen;  // the text screen, 25 lines
  std::uint8_t text_attr = 0;
  int cursor_x = 0, cursor_y = 0;
  std::size_t speaker_on_events = 0;
};
Observation Observe();

// Keys pushed into the keyboard buffer at virtual times; the state is observed just before.
class KeyFeeder : public pc::EventSource {
 public:
  // Key names as the key script takes them; no names: only an observation.
  void At(double seconds, std::vector<std::string> keys);
  // Each character of text as its key.
  void Type(double seconds, const std::string& text);

  pc::Time NextEvent() const override;
  void Fire(pc::Time now) override;

  std::vector<Observation> seen;
  Observation final_state;  // when the program body has ended

 private:
  struct Step {
    double seconds;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> keys;
  };
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

// Runs body on a fresh headless machine in the folder, with the feeder's keys; extra machine
// options beside --dir. Returns the exit code.
int RunWithFeeder(const testsupport::TempStationFolder& folder, KeyFeeder& feeder,
                  const std::map<std::string, std::string>& options, void (*body)());

// The driver file and a program file (for the version date) in the folder.
void PrepareFolder(const testsupport::TempStationFolder& folder);
// Settings a screen needs without a setup file, and the graphics screen entered.
void StartGraphics();
// Times the speaker was switched on so far.
std::size_t SpeakerOnEvents();
// The lines of a text-screen dump.
std::vector<std::string> Rows(const std::string& screen);

// A mono WAV of 1200 Hz sync pulses of 5 ms every period_ms, 1900 Hz between them.
void WriteSyncPulses(const std::filesystem::path& path, double period_ms, double seconds);

}  // namespace spine
