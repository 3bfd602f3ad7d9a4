// Helpers of the tests of the synced colour SSTV and AVT screens: recordings made with the signal
// generator, a probe that pushes keys and takes the screen's state and picture at virtual times,
// and the colour bars that the pictures are checked against.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/video.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/station_folder.h"

namespace rx2 {

// The bar colours of the test picture (8-bit levels kept below full scale, so that no
// component reaches the converter's top value).
enum class Hue { kBlack, kRed, kGreen, kBlue, kYellow, kCyan, kMagenta, kWhite, kOther };
extern const std::vector<Hue> kBarOrder;
constexpr int kBarLevel = 200;
// Eight vertical bars of kBarOrder over the width.
signalgen::Picture BarPicture(int width, int height);
// Half a second of 1500 Hz, then the first `lines` lines of the bar picture in the mode, without
// VIS, after `avt_pulses` AVT start pulses.
signalgen::Signal BarSignal(signalgen::SstvMode mode, int lines, int avt_pulses = 1);

// The dominant hue of a 0x00RRGGBB pixel: each component on above half scale, off below a
// quarter; anything between is kOther.
Hue HueOf(std::uint32_t rgb);
// The hues along row y from x0 to x1 (exclusive), as runs of at least min_run equal pixels
// (shorter runs, such as the colour fringes at the bar edges, are left out).
std::vector<Hue> HueRuns(const pc::Frame& frame, int y, int x0, int x1, int min_run = 10);
// The first column in [x0, x1) of row y where min_run pixels of hue h begin, or -1.
int FirstColumnOf(const pc::Frame& frame, int y, int x0, int x1, Hue h, int min_run = 4);

struct State {
  double seconds = 0;
  std::uint16_t picture_x = 0, picture_y = 0, avt_row = 0;
  std::int16_t line_start_offset = 0, line_correction = 0, rx_timer_offset = 0;
  std::uint32_t divisor = 0;
  bool graphics = false;
  pc::Frame frame;  // only while graphics are on
};

// Keys at virtual times, the state taken just before each of them.
class Probe : public pc::EventSource {
 public:
  void At(double seconds, std::vector<std::string> keys = {});
  pc::Time NextEvent() const override;
  void Fire(pc::Time now) override;
  std::vector<State> seen;

 private:
  struct Step {
    double seconds;
    std::vector<std::string> keys;
  };
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

// Writes the recording (silence-free, 11025 Hz) into the folder as "in.wav".
std::filesystem::path WriteRecording(const testsupport::TempStationFolder& folder, const signalgen::Signal& s,
                                     double snr_db = 0);
// A recording of one steady tone, written as WriteRecording does.
std::filesystem::path WriteTone(const testsupport::TempStationFolder& folder, double hz, double seconds);

struct ScreenRun {
  State final_state;  // after the screen returned
  std::uint8_t key_character = 0, key_code = 0, key_already_read = 0;
  double returned_at = 0;
};
// Runs the screen of `mode` (receive = the screen's entry) on a fresh machine in the folder with
// the recording on the audio input (an empty path: nothing connected to it) and the probe's keys. prepare runs after the
// graphics set-up and before the screen.
ScreenRun RunScreen(const testsupport::TempStationFolder& folder, std::uint16_t mode, void (*receive)(),
                    const std::filesystem::path& wav, Probe& probe, void (*prepare)() = nullptr,
                    double max_seconds = 60);

}  // namespace rx2
