// In-process runs of the receive-screen code on a headless machine: the graphics screen of the
// hi-colour driver, keys pushed at virtual times, pixels read back as colour words.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pc/clock.h"
#include "tests/support/station_folder.h"

namespace rxfax {

// Keys pushed into the keyboard buffer at virtual times (seconds after the body started).
class TimedKeys : public pc::EventSource {
 public:
  void At(double seconds, const std::vector<std::string>& names);
  void TypeAt(double seconds, const std::string& text);
  pc::Time NextEvent() const override;
  void Fire(pc::Time now) override;
  void Start();  // times count from here
  // Called just before each step's keys are pushed.
  void (*observe)() = nullptr;

 private:
  struct Step {
    double seconds;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> keys;
  };
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  pc::Time origin_ = 0;
};

// Runs body on a fresh headless machine with the graphics screen entered (640 x 480 hi-colour),
// keys from the feeder; returns the exit code. The station state is set to its start values.
int RunOnScreen(TimedKeys& keys, void (*body)(), const std::vector<std::pair<std::string, std::string>>& options = {});
// The same with the settings made but graphics not entered (for bodies that enter it themselves).
int RunInTextMode(TimedKeys& keys, void (*body)());

// The 15-bit colour word of a pixel.
std::uint16_t PixelWord(int x, int y);
void Plot(int x, int y, std::uint16_t word);
// Keys typed ahead into the buffer at once.
void TypeAhead(const std::string& text);

}  // namespace rxfax
