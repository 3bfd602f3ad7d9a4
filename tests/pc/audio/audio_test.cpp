#include "pc/audio.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <map>
#include <numbers>
#include <set>
#include <thread>
#include <vector>

#include "pc/audio/live.h"
#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/interface.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "pc/pit.h"
#include "station/core/timing.h"
#include "tests/support/speaker_model.h"
#include "tests/support/station_folder.h"

namespace pc {
namespace {

struct Audio {
  int rate = 0;
  std::vector<float> left;
};

Audio ReadWav(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(f, nullptr) << path;
  Audio a;
  if (f == nullptr) return a;
  a.rate = info.samplerate;
  std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(f, frames.data(), info.frames);
  sf_close(f);
  for (sf_count_t i = 0; i < info.frames; ++i) a.left.push_back(frames[static_cast<std::size_t>(i * info.channels)]);
  return a;
}

void WriteWav(const std::filesystem::path& path, int rate, int channels, int format,
              const std::vector<float>& interleaved) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  sf_writef_float(f, interleaved.data(),
                  static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels)));
  sf_close(f);
}

// Frequency from the rising zero crossings (interpolated) between samples first and last.
double MeasureHz(const std::vector<float>& x, int rate, std::size_t first, std::size_t last) {
  double t0 = -1, t1 = -1;
  long crossings = 0;
  for (std::size_t i = first + 1; i < last && i < x.size(); ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      const double t = (static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i])) / rate;
      if (t0 < 0) t0 = t;
      t1 = t;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) / (t1 - t0) : 0.0;
}

double SpeakerHz(int hz) { return 1193181.0 / (1193181 / hz); }

class AudioTest : public ::testing::Test {
 protected:
  void Start(const Options& o) {
    ResetMachineForTest(ClockKind::kSimulated);
    InitAudio(o);
  }
  void TearDown() override { ShutdownAudio(); }
  testsupport::TempStationFolder dir_;
};

TEST_F(AudioTest, SpeakerTonesAreRecordedAtTheirFrequencies) {
  Options o;
  o.Set("audio-out", "wav:" + (dir_ / "speaker.wav").string());
  Start(o);
  const int tones[] = {1100, 1200, 1300, 1500, 1900, 2300};
  for (int hz : tones) {
    station::ToneOn(static_cast<std::uint16_t>(hz));
    WaitUntil(Now() + FromMillis(200));
  }
  station::ToneOff();
  WaitUntil(Now() + FromMillis(100));
  ShutdownAudio();
  const Audio a = ReadWav(dir_ / "speaker.wav");
  ASSERT_EQ(a.rate, 44100);
  ASSERT_NEAR(static_cast<double>(a.left.size()), 1.3 * 44100, 100);
  for (std::size_t k = 0; k < std::size(tones); ++k) {
    const std::size_t from = (k * 200 + 10) * 44100 / 1000, to = (k * 200 + 190) * 44100 / 1000;
    EXPECT_NEAR(MeasureHz(a.left, a.rate, from, to), SpeakerHz(tones[k]), 1.0) << tones[k];
  }
  // Silent once the fade after the switch-off is over.
  for (std::size_t i = 1205 * 44100 / 1000 + 10; i < a.left.size(); ++i) ASSERT_EQ(a.left[i], 0.0f) << i;
}

// The recording of a tone sequence matches the ideal one sample by sample: one unbroken phase
// across divisor changes, phase 0 when the tone starts from silence, and every gate edge shaped
// by a 5 ms raised cosine that starts at the edge's own time (rising after the switch-on, fading
// after the switch-off). The sequence has a switch-on while the last tone is still fading.
TEST_F(AudioTest, ToneEdgesAreRampedWithoutMovingAnyChange) {
  struct Step {
    int at_ms;
    int hz;  // 0 switches off
  };
  const Step steps[] = {{10, 1500}, {33, 1900}, {60, 0}, {80, 1200}, {120, 0}, {122, 2300}, {150, 0}};
  for (const char* rate : {"44100", "22050"}) {
    Options o;
    o.Set("audio-out", "wav:" + (dir_ / "edges.wav").string());
    o.Set("audio-rate", rate);
    Start(o);
    for (const Step& s : steps) {
      WaitUntil(FromMillis(s.at_ms));
      if (s.hz != 0) {
        station::ToneOn(static_cast<std::uint16_t>(s.hz));
      } else {
        station::ToneOff();
      }
    }
    const std::vector<ToneEvent> timeline = SpeakerTimeline();
    WaitUntil(FromMillis(170));
    ShutdownAudio();
    const Audio a = ReadWav(dir_ / "edges.wav");
    ASSERT_GT(a.left.size(), 0u);

    const std::vector<double> ideal = testsupport::IdealSpeaker(timeline, a.rate, a.left.size());
    double worst = 0;
    for (std::size_t n = 0; n < a.left.size(); ++n) worst = std::max(worst, std::abs(a.left[n] - ideal[n]));
    EXPECT_LT(worst, 2e-3) << rate;  // 16-bit rounding and sub-sample timing only
    // No step beyond what the highest tone itself makes between two samples.
    EXPECT_LT(testsupport::LargestStep(a.left), testsupport::ToneStep(SpeakerHz(2300), a.rate) + 0.01) << rate;
  }
}

TEST_F(AudioTest, SquareSpeakerIsTheChannelTwoWave) {
  Options o;
  o.Set("audio-out", "wav:" + (dir_ / "square.wav").string());
  o.Set("speaker", "square");
  Start(o);
  station::ToneOn(1000);
  WaitUntil(Now() + FromMillis(100));
  ShutdownAudio();
  const Audio a = ReadWav(dir_ / "square.wav");
  long full = 0;
  for (float v : a.left) full += std::abs(std::abs(v) - 0.5f) < 1e-3f;
  EXPECT_GT(full, static_cast<long>(a.left.size() * 9 / 10));  // flat tops, edges averaged
  EXPECT_NEAR(MeasureHz(a.left, a.rate, 100, a.left.size()), SpeakerHz(1000), 1.0);
}

TEST_F(AudioTest, RecordingsOfCommonFormatsReadTheirLeftChannel) {
  struct Case {
    int rate, channels, format;
    double tolerance;
  } cases[] = {{8000, 1, SF_FORMAT_PCM_U8, 1.0 / 64},
               {11025, 2, SF_FORMAT_PCM_16, 1e-4},
               {48000, 2, SF_FORMAT_PCM_24, 1e-6},
               {22050, 1, SF_FORMAT_FLOAT, 0.0}};
  for (const Case& c : cases) {
    std::vector<float> left, frames;
    for (int i = 0; i < c.rate / 10; ++i) {  // 100 ms
      left.push_back(static_cast<float>(0.4 * std::sin(i * 0.05)));
      frames.push_back(left.back());
      if (c.channels == 2) frames.push_back(-0.7f);
    }
    const auto path = dir_ / "in.wav";
    WriteWav(path, c.rate, c.channels, c.format, frames);
    Options o;
    o.Set("audio-in", "wav:" + path.string());
    Start(o);
    ASSERT_EQ(AudioInput(), AudioInputKind::kWav);
    ASSERT_EQ(AudioInputRate(), c.rate);
    // Read at the virtual time of each access: nothing is due before its time.
    auto due = [&](Time t) {
      return static_cast<std::size_t>(static_cast<__int128>(t) * c.rate / kUnitsPerSecond) + 1;
    };
    std::vector<float> got(static_cast<std::size_t>(c.rate));
    const std::size_t first = ReadAudioInput(FromMillis(50), got.data(), got.size());
    EXPECT_EQ(first, due(FromMillis(50)));
    EXPECT_EQ(ReadAudioInput(FromMillis(50), got.data(), got.size()), 0u);  // nothing twice
    const std::size_t more = ReadAudioInput(FromMillis(200), got.data() + first, got.size() - first);
    ASSERT_EQ(first + more, due(FromMillis(200)));
    for (std::size_t i = 0; i < left.size(); ++i) ASSERT_NEAR(got[i], left[i], c.tolerance) << c.rate << " at " << i;
    for (std::size_t i = left.size(); i < first + more; ++i) ASSERT_EQ(got[i], 0.0f) << "after the end";
    ShutdownAudio();
  }
}

TEST_F(AudioTest, MissingOrUnreadableRecordingStopsBeforeTheProgram) {
  dir_.WriteFile("junk.wav", "this is not audio");
  for (const std::string name : {"missing.wav", "junk.wav"}) {
    Options o;
    o.Set("audio-in", "wav:" + (dir_ / name).string());
    ResetMachineForTest(ClockKind::kSimulated);
    try {
      InitAudio(o);
      ADD_FAILURE() << name;
    } catch (const MachineStop& e) {
      EXPECT_EQ(e.code, kExitLaunchError);
      EXPECT_NE(e.reason.find(name), std::string::npos) << e.reason;
    }
  }
}

// Thousands of tone changes heard through the loopback: the rendered part of the timeline goes.
TEST_F(AudioTest, LoopbackKeepsTheSpeakerTimelineBounded) {
  Options o;
  o.Set("audio-in", "loopback");
  o.Set("audio-out", "wav:" + (dir_ / "long.wav").string());
  Start(o);
  std::vector<float> heard(44100);
  std::size_t max_entries = 0;
  for (int i = 0; i < 20000; ++i) {
    station::ToneOn(static_cast<std::uint16_t>(1500 + (i % 2) * 400));
    WaitUntil(Now() + FromMicros(500));
    ReadAudioInput(Now(), heard.data(), heard.size());
    max_entries = std::max(max_entries, SpeakerTimeline().size());
  }
  station::ToneOn(1200);
  WaitUntil(Now() + FromMillis(100));
  const std::size_t n = ReadAudioInput(Now(), heard.data(), heard.size());
  EXPECT_LE(max_entries, 4097u);
  EXPECT_NEAR(MeasureHz(heard, 44100, n - 4000, n), SpeakerHz(1200), 1.0);
}

// The status and sync bytes of the interface read every 0.3 ms through a recording opened at
// virtual time opened_at.
std::vector<std::uint8_t> DecodeThroughInterface(const std::filesystem::path& path, Time opened_at = 0) {
  Options o;
  o.Set("audio-in", "wav:" + path.string());
  ResetMachineForTest(ClockKind::kSimulated);
  WaitUntil(opened_at);
  InitAudio(o);
  InitInterface(o);
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 3000; ++i) {
    WaitUntil(opened_at + FromMicros(300 * i));
    OutPort(0x378, 1);
    OutPort(0x378, 0);
    OutPort(0x378, 2);
    bytes.push_back(InPort(0x379));
    bytes.push_back(InPort(0x37A));
  }
  ShutdownAudio();
  return bytes;
}

// The same recording decodes the same twice, and also when it is opened on a machine that has
// run for a while (off the sample grid): a recording plays from the instant it is opened.
TEST_F(AudioTest, SameRecordingDecodesTheSameTwice) {
  std::vector<float> x;
  double phase = 0;
  unsigned noise = 1;
  for (int i = 0; i < 44100; ++i) {
    const double f = (i / 441) % 3 == 0 ? 1200 : 1500 + (i % 9000) / 11.25;
    phase += 2 * std::numbers::pi * f / 44100;
    noise = noise * 1103515245u + 12345u;
    x.push_back(static_cast<float>(0.4 * std::sin(phase) + 0.05 * ((noise >> 16) / 32768.0 - 1.0)));
  }
  WriteWav(dir_ / "rec.wav", 44100, 1, SF_FORMAT_PCM_16, x);
  const auto first = DecodeThroughInterface(dir_ / "rec.wav");
  const auto second = DecodeThroughInterface(dir_ / "rec.wav");
  EXPECT_EQ(first, second);
  EXPECT_EQ(DecodeThroughInterface(dir_ / "rec.wav", FromMicros(2500013)), first);
  std::set<std::uint8_t> values(first.begin(), first.end());
  EXPECT_GT(values.size(), 10u);  // the recording really moved the converter
}

// The live path through SDL's disk audio driver: a few seconds of tone out and in.
class LiveAudio : public AudioTest {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir_ / "out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILEIN", (dir_ / "in.raw").c_str(), 1);
  }
  void TearDown() override {
    AudioTest::TearDown();
    unsetenv("SDL_AUDIODRIVER");
  }
};

std::vector<float> ReadRaw(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> x(bytes.size() / sizeof(float));
  std::memcpy(x.data(), bytes.data(), x.size() * sizeof(float));
  return x;
}

TEST_F(LiveAudio, PlaybackPlaysTheSpeaker) {
  Options o;
  o.Set("audio-out", "playback");
  ResetMachineForTest(ClockKind::kReal);
  InitAudio(o);
  WaitUntil(Now() + FromMillis(200));
  station::ToneOn(1500);
  WaitUntil(Now() + FromMillis(1500));
  station::ToneOn(2300);
  WaitUntil(Now() + FromMillis(1000));
  station::ToneOff();
  WaitUntil(Now() + FromMillis(300));
  ShutdownAudio();
  const std::vector<float> x = ReadRaw(dir_ / "out.raw");
  ASSERT_GT(x.size(), 44100u * 2);
  // Find the tone's start, then measure both tones well inside their stretches.
  std::size_t start = 0;
  while (start < x.size() && std::abs(x[start]) < 0.1f) ++start;
  ASSERT_LT(start, x.size());
  EXPECT_NEAR(MeasureHz(x, 44100, start + 4410, start + 4410 * 13), SpeakerHz(1500), 1.0);
  EXPECT_NEAR(MeasureHz(x, 44100, start + 4410 * 17, start + 4410 * 23), SpeakerHz(2300), 1.0);
}

TEST_F(LiveAudio, CaptureFeedsTheInterface) {
  std::vector<float> tone;
  for (int i = 0; i < 44100 * 4; ++i)
    tone.push_back(static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1900.0 * i / 44100)));
  {
    std::ofstream out(dir_ / "in.raw", std::ios::binary);
    out.write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size() * sizeof(float)));
  }
  Options o;
  o.Set("audio-in", "capture");
  ResetMachineForTest(ClockKind::kReal);
  InitAudio(o);
  InitInterface(o);
  ASSERT_EQ(AudioInput(), AudioInputKind::kCapture);
  WaitUntil(Now() + FromMillis(1500));
  std::map<int, int> levels;
  for (int i = 0; i < 100; ++i) {
    WaitUntil(Now() + FromMillis(10));
    OutPort(0x378, 1);
    OutPort(0x378, 0);
    OutPort(0x378, 2);
    ++levels[((InPort(0x379) & 0x7C) >> 2) ^ 31];
  }
  ShutdownAudio();
  const int expected = static_cast<int>(31 * (1900.0 - 1550) / 750);
  EXPECT_GE(levels[expected], 95) << "captured 1900 Hz reads level " << expected;
}

// A machine that falls more than the capture ring's 10 s behind loses sound: the terminal says
// so, and the stream keeps its length, with silence where the lost samples belonged, so that
// what follows is read at its own time.
TEST_F(LiveAudio, CaptureOverflowSaysSoAndKeepsTheStreamInPlace) {
  constexpr int kRate = 8000;  // the disk driver's 10 ms blocks: 80 samples
  std::vector<float> numbered(kRate * 14);
  for (std::size_t k = 0; k < numbered.size(); ++k) numbered[k] = static_cast<float>(k % 4000) / 4000.0f + 0.0001f;
  {
    std::ofstream out(dir_ / "in.raw", std::ios::binary);
    out.write(reinterpret_cast<const char*>(numbered.data()),
              static_cast<std::streamsize>(numbered.size() * sizeof(float)));
  }
  ResetMachineForTest(ClockKind::kReal);
  std::string error;
  ASSERT_TRUE(StartLiveCapture(kRate, &error)) << error;
  std::this_thread::sleep_for(std::chrono::milliseconds(11500));  // the machine stalls
  testing::internal::CaptureStderr();
  std::vector<float> got(kRate * 13);
  LiveCaptureTake(got.data(), got.size());
  const std::string said = testing::internal::GetCapturedStderr();
  StopLiveCapture();
  EXPECT_NE(said.find("audio capture overflowed"), std::string::npos) << said;
  std::size_t k = 0;
  while (k < got.size() && got[k] == numbered[k]) ++k;
  EXPECT_EQ(k, static_cast<std::size_t>(kRate) * 10) << "the ring's 10 s come in full";
  std::size_t gap = k;
  while (gap < got.size() && got[gap] == 0.0f) ++gap;
  EXPECT_GT(gap - k, static_cast<std::size_t>(kRate / 2)) << "silence for the lost sound";
  for (std::size_t n = gap; n < got.size(); ++n) ASSERT_EQ(got[n], numbered[n]) << "sample " << n;
}

}  // namespace
}  // namespace pc
