// Live operation: VELDO30.EXE with --clock=real on SDL's disk audio driver, which reads the
// capture stream from a file and writes the playback stream to one, both at about the pace of a
// sound card. The live runs must give what the same runs give in simulated time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "tests/programs/rxsstv/rxsstv_run.h"
#include "tests/signalgen/signalgen.h"
#include "tests/support/colour_send.h"
#include "tests/support/png_image.h"
#include "tests/support/station_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RgbImage;
using testsupport::TempStationFolder;

constexpr int kRate = 11025;
constexpr double kLine = 0.446446;  // seconds of an M1 line
// Captured samples are read this many samples behind (a tenth of a second).
constexpr std::size_t kLatency = kRate / 10;

// The disk driver for both directions: capture from in, playback to out.
void UseDiskAudio(const fs::path& in, const fs::path& out) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
}

void WriteRaw(const fs::path& path, const std::vector<double>& samples) {
  std::vector<float> f(samples.begin(), samples.end());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size() * sizeof(float)));
}

std::vector<double> ReadRaw(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> f(bytes.size() / sizeof(float));
  std::memcpy(f.data(), bytes.data(), f.size() * sizeof(float));
  return {f.begin(), f.end()};
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Keeps every core busy until stopped (or two minutes at most).
class LoadGenerator {
 public:
  LoadGenerator() {
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) {
      threads_.emplace_back([this] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        volatile double x = 1.0;
        while (!stop_.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < end) {
          for (int k = 0; k < 100000; ++k) x = x * 1.0000001 + 1e-9;
        }
      });
    }
  }
  ~LoadGenerator() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

struct ReceptionCase {
  const char* name;
  bool load;
};
void PrintTo(const ReceptionCase& c, std::ostream* os) { *os << c.name; }

class LiveReception : public testing::TestWithParam<ReceptionCase> {};

// An M1 recording fed as the capture stream gives the picture the recording gives in simulated
// time, also while other processes keep every core busy.
TEST_P(LiveReception, TheCapturedRecordingGivesTheSimulatedPicture) {
  const signalgen::Picture card = signalgen::TestPicture(320, 256);
  const std::vector<double> recording = rxsstv::Recording(signalgen::SstvMode::kMartinM1, card, 0, 0, 1.0, 0.0);
  constexpr int kRows = 80;
  rxsstv::Reception r;
  r.start_mode = 27;
  r.seconds = 1.0 + (kRows + 8) * kLine;

  TempStationFolder simulated;
  const rxsstv::RunOutput expected = rxsstv::Receive(simulated, recording, kRate, r);
  ASSERT_FALSE(expected.screen.rgb.empty()) << expected.output;

  // Capture sample n is read as the sample due at n + kLatency: the stream the device delivers
  // starts that much into the recording, so that both runs see the same sample at the same time.
  TempStationFolder live;
  WriteRaw(live / "in.raw", std::vector<double>(recording.begin() + kLatency, recording.end()));
  UseDiskAudio(live / "in.raw", live / "out.raw");
  r.options = {"--clock=real", "--audio-in=capture", "--audio-rate=" + std::to_string(kRate)};
  const auto start = std::chrono::steady_clock::now();
  rxsstv::RunOutput got;
  {
    std::optional<LoadGenerator> load;
    if (GetParam().load) load.emplace();
    got = rxsstv::ReceiveFile(live, live / "unused.wav", r);
  }
  const double wall = Seconds(start);
  std::printf("%.1f s of virtual time took %.1f s\n", r.seconds, wall);
  ASSERT_FALSE(got.screen.rgb.empty()) << got.output;
  EXPECT_EQ(got.exit_code, expected.exit_code) << got.output;

  // The screen shows the time of day, which in real time is the host's: its text costs differ
  // from the simulated run's, so the pixels may be read a little apart; the picture holds.
  const RgbImage want = rxsstv::PictureArea(expected.screen), have = rxsstv::PictureArea(got.screen);
  long lit = 0, off_by_more = 0;
  double squares = 0;
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < 320; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int d = int(want.at(x, y)[c]) - int(have.at(x, y)[c]);
        off_by_more += std::abs(d) > 255 / 31 + 1;  // one level
        squares += double(d) * d;
        lit += want.at(x, y)[c] > 40;
      }
    }
  }
  const double live_against_simulated = 10 * std::log10(255.0 * 255.0 / std::max(squares / (320.0 * kRows * 3), 1e-9));
  EXPECT_GT(lit, 320 * kRows / 2) << "the simulated run shows a picture";
  const double scale = rxsstv::ColumnScale(signalgen::SstvMode::kMartinM1, 33294, 16, 1090, 0);
  const double simulated_psnr = rxsstv::Align(want, card, scale).psnr,
               live_psnr = rxsstv::Align(have, card, scale).psnr;
  std::printf(
      "PSNR simulated %.2f dB, live %.2f dB; live against simulated %.2f dB, %ld of %d components more than a "
      "level apart\n",
      simulated_psnr, live_psnr, live_against_simulated, off_by_more, 320 * kRows * 3);
  EXPECT_NEAR(live_psnr, simulated_psnr, 0.5);
  // The rows received, live against simulated: the same picture but for pixels read a little apart.
  EXPECT_GT(live_against_simulated, 30.0);
  EXPECT_LT(off_by_more, 320 * kRows * 3 / 40);
}

INSTANTIATE_TEST_SUITE_P(Host, LiveReception,
                         testing::Values(ReceptionCase{"Idle", false}, ReceptionCase{"Loaded", true}),
                         [](const testing::TestParamInfo<ReceptionCase>& info) {
                           return std::string(info.param.name);
                         });

// A transmission to the sound card is the same sound as to a WAV file, a tenth of a second
// late, and is received as well. (At this rate the disk driver plays about a tenth faster than
// the wall clock, so the machine also has to keep up with a fast device.)
TEST(LiveTransmission, PlaybackCarriesWhatTheWavFileGets) {
  const signalgen::Picture card = signalgen::TestPicture(320, 240);
  constexpr double kSeconds = 30;
  TempStationFolder simulated;
  const testsupport::Sent sent = testsupport::TransmitCard(simulated, 27, card, kSeconds);
  ASSERT_EQ(sent.exit_code, pc::kExitPowerOff);
  ASSERT_GT(sent.lines_from, 0) << "no VIS";

  TempStationFolder live;
  UseDiskAudio(live / "in.raw", live / "out.raw");
  testsupport::SendOptions options;
  options.machine = {{"clock", "real"}, {"audio-out", "playback"}};
  const auto start = std::chrono::steady_clock::now();
  const testsupport::Sent played = testsupport::TransmitCard(live, 27, card, kSeconds, options);
  std::printf("%.1f s of virtual time took %.1f s\n", kSeconds, Seconds(start));
  ASSERT_EQ(played.exit_code, pc::kExitPowerOff);

  int rate = 0;
  const std::vector<double> wav = signalgen::ReadWav(sent.wav, &rate);
  ASSERT_EQ(rate, kRate);
  const std::vector<double> raw = ReadRaw(live / "out.raw");
  // The device plays silence until the program makes its first sound, then the lead.
  const auto first_sound = [](const std::vector<double>& x) {
    return static_cast<std::size_t>(std::find_if(x.begin(), x.end(), [](double v) { return std::abs(v) > 1e-3; }) -
                                    x.begin());
  };
  ASSERT_LT(first_sound(wav), wav.size());
  const std::size_t lead = first_sound(raw) - first_sound(wav);
  EXPECT_GE(lead, kLatency);
  EXPECT_LT(lead, kLatency + kRate / 10);
  ASSERT_GT(raw.size(), lead + wav.size() * 99 / 100);
  std::size_t differ = 0, first_difference = 0;
  for (std::size_t n = 0; n < wav.size() && lead + n < raw.size(); ++n) {
    if (std::abs(raw[lead + n] - wav[n]) < 1.0 / 16384) continue;  // the WAV file's 16-bit rounding
    if (differ++ == 0) first_difference = n;
  }
  EXPECT_EQ(differ, 0u) << "from sample " << first_difference << " of " << wav.size();

  // Both received from the first picture line on, behind 4 s of silence.
  const auto receive = [&](const std::vector<double>& sound, std::size_t lead, TempStationFolder& folder) {
    const auto first = lead + static_cast<std::size_t>((sent.lines_from + 14 * 16 * 33294 / 1193181.0) * kRate);
    std::vector<double> picture(static_cast<std::size_t>(4 * kRate), 0.0);
    picture.insert(picture.end(), sound.begin() + static_cast<std::ptrdiff_t>(std::min(first, sound.size())),
                   sound.end());
    rxsstv::Reception r;
    r.start_mode = 27;
    r.seconds = 4 + 242 * kLine;
    const rxsstv::RunOutput out = rxsstv::Receive(folder, picture, kRate, r);
    EXPECT_FALSE(out.screen.rgb.empty()) << out.output;
    if (out.screen.rgb.empty()) return 0.0;
    return rxsstv::Align(rxsstv::PictureArea(out.screen), card, 1.0).psnr;
  };
  const double from_wav = receive(wav, 0, simulated);
  const double from_card = receive(raw, lead, live);
  std::printf("PSNR from the WAV file %.2f dB, from the sound card %.2f dB\n", from_wav, from_card);
  EXPECT_NEAR(from_card, from_wav, 0.5);
}

}  // namespace
