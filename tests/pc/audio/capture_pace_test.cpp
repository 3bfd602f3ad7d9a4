// Live capture's pace against the host clock, run as a model of an hour: a capture device whose
// clock is off by some parts per million delivers 10 ms blocks with jitter; the machine keeps
// pace with the host clock but waits for sound that has not come; the program reads the
// interface in chunks, not at all on its title screen and in a menu; every tenth of a second of
// sound taken the host clock is moved as CaptureSlip says. A key pressed at any moment is
// stamped with the host clock and acts when the machine gets there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "pc/audio.h"
#include "pc/clock.h"

namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kBlock = kRate / 100;
constexpr std::int64_t kLatency = kRate / 10;
constexpr pc::Time kMs = pc::kUnitsPerSecond / 1000;

std::int64_t DueBy(pc::Time t) {
  return t < 0 ? 0 : static_cast<std::int64_t>((static_cast<__int128>(t) * kRate) / pc::kUnitsPerSecond) + 1;
}

struct Outcome {
  double worst_key_s = 0;      // the longest a key waited for the machine
  double most_waiting_s = 0;   // the most sound waiting beyond what is due (pile-up)
  double least_waiting_s = 1;  // the least (below 0: the machine waited for sound)
};

// ppm: the device's clock error; setup_s: host time between the device's start and the
// machine's first instruction, when the host clock is set to the machine's.
Outcome RunHour(double ppm, double setup_s, bool pace) {
  const pc::Time setup = pc::FromSeconds(setup_s);
  const pc::Time end = pc::FromSeconds(3600);
  const std::int64_t lag = DueBy(0) - 1 + kLatency;  // as the machine starts capture at time 0
  pc::Time offset = 0;                               // host clock = host time + offset
  pc::Time now = 0;
  std::int64_t arrived = 0, block = 0, next = 0, check = 0;
  pc::Time block_at = 0;
  Outcome out;
  for (pc::Time host = 0; host <= end; host += kMs) {
    // The device: block j complete at (j + 1) blocks of its clock, a callback 0..5 ms late and
    // every 97th one 30 ms late, never before the one before.
    while (true) {
      const double nominal = static_cast<double>((block + 1) * kBlock) / (kRate * (1 + ppm * 1e-6));
      const double late = static_cast<double>((block * 7919) % 11) * 0.0005 + (block % 97 == 0 ? 0.030 : 0);
      const pc::Time at = std::max(block_at, pc::FromSeconds(nominal + late));
      if (at > host) break;
      block_at = at;
      arrived += kBlock;
      ++block;
    }
    if (host < setup) continue;
    if (host == setup || (host > setup && host - kMs < setup)) offset = now - host;
    const pc::Time host_clock = host + offset;
    // The title screen's first 1.5 s and a 2 s menu at 10 minutes read nothing.
    const bool reading = now >= pc::FromSeconds(1.5) && !(now >= pc::FromSeconds(600) && now < pc::FromSeconds(602));
    pc::Time target = std::max(now, host_clock);
    if (reading) {
      // The read of a sample not yet come waits: the machine stops where the next one is due.
      const pc::Time wait_at =
          static_cast<pc::Time>((static_cast<__int128>(arrived + lag) * pc::kUnitsPerSecond) / kRate) - 1;
      target = std::max(now, std::min(target, wait_at));
    }
    now = target;
    if (reading) {
      // Chunks of 1024, the pace looked at once a tenth of a second has been taken.
      const std::int64_t due = std::min(DueBy(now) - lag, arrived);
      while (next < due) {
        next = std::min(due, next + 1024);
        if (next >= check) {
          check = next + kLatency;
          if (pace) offset += pc::CaptureSlip(DueBy(host + offset) - lag, arrived, kRate);
        }
      }
      const double waiting = static_cast<double>(arrived - (DueBy(now) - lag)) / kRate;
      if (now > pc::FromSeconds(5)) {
        out.most_waiting_s = std::max(out.most_waiting_s, waiting);
        out.least_waiting_s = std::min(out.least_waiting_s, waiting);
      }
    }
    if (now > pc::FromSeconds(5)) out.worst_key_s = std::max(out.worst_key_s, pc::ToSeconds(host + offset - now));
  }
  return out;
}

TEST(CapturePace, KeysStayOnTimeAndSoundDoesNotPileUpForAnHour) {
  struct Case {
    double ppm, setup_s;
  };
  const Case cases[] = {
      {-100, 1.5}, {+100, 1.5}, {0, 1.5}, {-100, 0.0}, {-1000, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ppm) + " ppm, set-up " + std::to_string(c.setup_s) + " s");
    const Outcome o = RunHour(c.ppm, c.setup_s, true);
    EXPECT_LT(o.worst_key_s, 0.1);
    EXPECT_GT(o.least_waiting_s, 0.0) << "the machine waited for sound";
    EXPECT_LT(o.most_waiting_s, 0.1 + 0.1) << "sound piled up";
  }
}

TEST(CapturePace, WithoutItASlowDeviceHoldsTheMachineBackAndAFastOnePilesUp) {
  // The model itself: without moving the host clock the device's error shows.
  EXPECT_GT(RunHour(-100, 0.0, false).worst_key_s, 0.3);
  EXPECT_GT(RunHour(+100, 0.0, false).most_waiting_s, 0.4);
}

TEST(CapturePace, SlipBringsTheStreamBackInStep) {
  struct Case {
    std::int64_t ahead;  // samples the stream holds beyond those due by the host clock
    double slip_s;
  };
  const Case cases[] = {
      {kLatency, 0},               // in step
      {kLatency + kRate / 50, 0},  // within the band
      {kLatency - kRate / 50, 0},
      {kLatency + kRate, 1.0},        // a second of sound more: the clock moves ahead
      {kLatency - kRate / 10, -0.1},  // a tenth late: it moves back
      {kLatency - kRate, 0},          // a second late: the device stalls, not followed
  };
  for (const Case& c : cases) {
    const pc::Time slip = pc::CaptureSlip(1000000, 1000000 + c.ahead, kRate);
    EXPECT_NEAR(pc::ToSeconds(slip), c.slip_s, 1e-6) << c.ahead;
  }
}

}  // namespace
