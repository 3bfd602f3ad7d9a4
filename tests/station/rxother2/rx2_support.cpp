#include "tests/station/rxother2/rx2_support.h"

#include "pc/bios.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/pit.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/main/state.h"
#include "station/receive/avt.h"
#include "tests/station/spine/spine_support.h"
#include "tests/support/key_presses.h"
#include "tests/support/machine_run.h"

namespace rx2 {

const std::vector<Hue> kBarOrder = {Hue::kRed,   Hue::kGreen,  Hue::kBlue, Hue::kWhite,
                                    Hue::kBlack, Hue::kYellow, Hue::kCyan, Hue::kMagenta};

signalgen::Picture BarPicture(int width, int height) {
  signalgen::Picture p(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Hue h = kBarOrder[static_cast<std::size_t>(x * 8 / width)];
      const bool r = h == Hue::kRed || h == Hue::kWhite || h == Hue::kYellow || h == Hue::kMagenta;
      const bool g = h == Hue::kGreen || h == Hue::kWhite || h == Hue::kYellow || h == Hue::kCyan;
      const bool b = h == Hue::kBlue || h == Hue::kWhite || h == Hue::kCyan || h == Hue::kMagenta;
      std::uint8_t* px = p.at(x, y);
      px[0] = r ? kBarLevel : 0;
      px[1] = g ? kBarLevel : 0;
      px[2] = b ? kBarLevel : 0;
    }
  }
  return p;
}

signalgen::Signal BarSignal(signalgen::SstvMode mode, int lines, int avt_pulses) {
  signalgen::Signal s(11025);
  s.Tone(1500, 0.5);
  signalgen::SstvOptions o;
  o.vis = false;
  o.lines = lines;
  o.avt_pulses = avt_pulses;
  const auto& t = signalgen::Timing(mode);
  signalgen::AppendSstv(s, mode, BarPicture(t.width, t.lines), o);
  return s;
}

Hue HueOf(std::uint32_t rgb) {
  int bits = 0;
  for (int shift : {16, 8, 0}) {
    const unsigned c = (rgb >> shift) & 0xFF;
    if (c > 128) {
      bits = bits * 2 + 1;
    } else if (c < 64) {
      bits = bits * 2;
    } else {
      return Hue::kOther;
    }
  }
  static const Hue kByBits[8] = {Hue::kBlack, Hue::kBlue,    Hue::kGreen,  Hue::kCyan,
                                 Hue::kRed,   Hue::kMagenta, Hue::kYellow, Hue::kWhite};
  return kByBits[bits];
}

std::vector<Hue> HueRuns(const pc::Frame& frame, int y, int x0, int x1, int min_run) {
  std::vector<Hue> runs;
  int x = x0;
  while (x < x1) {
    const Hue h = HueOf(frame.rgb[static_cast<std::size_t>(y) * frame.width + x]);
    int end = x;
    while (end < x1 && HueOf(frame.rgb[static_cast<std::size_t>(y) * frame.width + end]) == h) ++end;
    if (end - x >= min_run && h != Hue::kOther && (runs.empty() || runs.back() != h)) runs.push_back(h);
    x = end;
  }
  return runs;
}

int FirstColumnOf(const pc::Frame& frame, int y, int x0, int x1, Hue h, int min_run) {
  int run = 0;
  for (int x = x0; x < x1; ++x) {
    run = HueOf(frame.rgb[static_cast<std::size_t>(y) * frame.width + x]) == h ? run + 1 : 0;
    if (run == min_run) return x - min_run + 1;
  }
  return -1;
}

void Probe::At(double seconds, std::vector<std::string> keys) { steps_.push_back({seconds, std::move(keys)}); }

pc::Time Probe::NextEvent() const {
  return next_ < steps_.size() ? pc::FromSeconds(steps_[next_].seconds) : pc::kNever;
}

namespace {

State Take(bool with_frame) {
  State s;
  s.seconds = pc::ToSeconds(pc::Now());
  s.picture_x = station::PictureX;
  s.picture_y = station::PictureY;
  s.avt_row = station::AvtRow;
  s.line_start_offset = station::LineStartOffset;
  s.line_correction = station::LineCorrection;
  s.rx_timer_offset = station::RxTimerOffset;
  s.divisor = pc::Channel0Divisor();
  s.graphics = pc::GraphicsActive();
  if (with_frame && s.graphics) s.frame = pc::CaptureFrame();
  return s;
}

Probe* g_probe = nullptr;
void (*g_receive)() = nullptr;
void (*g_prepare)() = nullptr;
std::uint16_t g_mode = 0;
ScreenRun g_run;

void ScreenProgram() {
  // Each run begins as a fresh load of the program does, whatever the runs before it left.
  station::ResetStationState();
  pc::AddEventSource(g_probe);
  spine::StartGraphics();
  station::ModeNumber = g_mode;
  station::SetModeParameters(g_mode);
  station::Settings.AdResolution = 3;  // a 5-bit converter
  station::SetupAdConverter();
  if (g_prepare) g_prepare();
  g_receive();
  g_run.returned_at = pc::ToSeconds(pc::Now());
  g_run.final_state = Take(false);
  g_run.key_character = station::LastKey.character;
  g_run.key_code = station::LastKey.code;
  g_run.key_already_read = station::LastKey.already_read;
  pc::RemoveEventSource(g_probe);
}

}  // namespace

void Probe::Fire(pc::Time) {
  seen.push_back(Take(true));
  testsupport::PushKeys(testsupport::NamedKeys(steps_[next_].keys));
  ++next_;
}

std::filesystem::path WriteRecording(const testsupport::TempStationFolder& folder, const signalgen::Signal& s,
                                     double snr_db) {
  signalgen::RecordOptions o;
  if (snr_db != 0) o.snr_db = snr_db;
  const std::filesystem::path path = folder / "in.wav";
  signalgen::WriteWav(path, signalgen::Record(s, o), s.rate());
  return path;
}

std::filesystem::path WriteTone(const testsupport::TempStationFolder& folder, double hz, double seconds) {
  signalgen::Signal s(11025);
  s.Tone(hz, seconds);
  return WriteRecording(folder, s);
}

ScreenRun RunScreen(const testsupport::TempStationFolder& folder, std::uint16_t mode, void (*receive)(),
                    const std::filesystem::path& wav, Probe& probe, void (*prepare)(), double max_seconds) {
  spine::PrepareFolder(folder);
  g_probe = &probe;
  g_receive = receive;
  g_prepare = prepare;
  g_mode = mode;
  g_run = ScreenRun{};
  testsupport::MachineOptions o = {{"max-seconds", std::to_string(max_seconds)}};
  if (!wav.empty()) o.emplace_back("audio-in", "wav:" + wav.string());
  testsupport::RunHeadless(folder, ScreenProgram, o);
  return g_run;
}

}  // namespace rx2
