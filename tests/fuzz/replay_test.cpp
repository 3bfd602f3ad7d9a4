#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "pc/machine.h"
#include "tests/support/station_folder.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fuzz::Result Replay(const fuzz::Target& target, const fs::path& file) {
  const std::vector<std::uint8_t> bytes = ReadBytes(file);
  return fuzz::RunInput(target, bytes.data(), bytes.size());
}

// Each target's seeds: read or refused, never a hang or heap left taken.
TEST(FuzzReplay, EverySeedOfEveryTargetEnds) {
  for (const fuzz::Target& target : fuzz::Targets()) {
    const fs::path dir = fs::path(FUZZ_CORPUS_DIR) / target.name;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int seeds = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const fuzz::Result r = Replay(target, entry.path());
      EXPECT_TRUE(r.outcome == fuzz::Outcome::kRead || r.outcome == fuzz::Outcome::kRefused)
          << target.name << " " << entry.path().filename() << " outcome " << static_cast<int>(r.outcome);
      ++seeds;
    }
    EXPECT_GT(seeds, 0) << target.name;
  }
}

// This build's target of a reader (its edition's name), or null when the edition has none.
const fuzz::Target* EditionTarget(const std::string& reader) { return fuzz::FindTarget(reader + fuzz::TargetSuffix()); }

// The valid seeds that the station's own writers and ImageMagick make are read, not refused.
TEST(FuzzReplay, ValidPicturesAreRead) {
  for (const char* reader : {"bmp", "gif"}) {
    const fuzz::Target* target = EditionTarget(reader);
    ASSERT_NE(target, nullptr) << reader;
    const std::string name = target->name;
    for (const auto& entry : fs::directory_iterator(fs::path(FUZZ_CORPUS_DIR) / name)) {
      const fuzz::Result r = Replay(*target, entry.path());
      EXPECT_EQ(r.outcome, fuzz::Outcome::kRead) << name << " " << entry.path().filename() << " code " << r.code;
    }
  }
}

struct BadFile {
  const char* file;
  const char* target;
  fuzz::Outcome outcome;
  int code;  // the exit code of a refusal
};

// The hostile files: each ends in its reader's refusal (a silent skip reads as kRead, a
// run-time error or a launch refusal as kRefused with its code), in both editions where the
// edition has that target.
TEST(FuzzReplay, HostileFilesAreRefused) {
  // The 256-colour edition's screen image blocks are 320 x 60 pixels (19,204 bytes): a file of
  // one 3,844-byte block is short there and gets the read error.
  const bool palette = std::string(fuzz::TargetSuffix()) == "_256";
  const BadFile cases[] = {
      {"bmp-stride-overflow.bmp", "bmp", fuzz::Outcome::kRead, 0},
      {"bmp-stride-overflow.bmp", "bmp_turned", fuzz::Outcome::kRead, 0},
      {"bmp-double-width-overflow.bmp", "bmp", fuzz::Outcome::kRead, 0},
      {"bmp-double-width-overflow.bmp", "bmp_turned", fuzz::Outcome::kRead, 0},
      {"bmp-scaled-double-hang.bmp", "bmp", fuzz::Outcome::kRead, 0},
      {"bmp-turned-overread.bmp", "bmp_turned", fuzz::Outcome::kRead, 0},
      {"bmp-turned-overread16.bmp", "bmp_turned", fuzz::Outcome::kRead, 0},
      {"bmp-turned-overread24.bmp", "bmp_turned", fuzz::Outcome::kRead, 0},
      {"bmp-turned-stride0.bmp", "bmp_turned", fuzz::Outcome::kRead, 0},
      {"compose-self-as-bmp.stx", "compose", fuzz::Outcome::kRead, 0},
      {"compose-font-as-bmp.stx", "compose", fuzz::Outcome::kRead, 0},
      {"scrimage-big-header.img", "scrimage", palette ? fuzz::Outcome::kRefused : fuzz::Outcome::kRead, palette ? 100 : 0},
      {"scrimage-short.img", "scrimage", fuzz::Outcome::kRefused, 100},
      {"wav-huge-rate.wav", "audio", fuzz::Outcome::kRefused, pc::kExitLaunchError},
      {"font-stroke-amplification.chr", "font", fuzz::Outcome::kRead, 0},
  };
  const fs::path dir = testsupport::SharedFixtures() / "bad-files";
  for (const BadFile& c : cases) {
    const fuzz::Target* target = EditionTarget(c.target);
    if (target == nullptr) continue;
    std::vector<std::uint8_t> bytes = ReadBytes(dir / c.file);
    // The bmp target's reader is chosen by bytes 6-7: each file goes through all five.
    const int variants = std::string(c.target) == "bmp" ? 5 : 1;
    for (int k = 0; k < variants; ++k) {
      if (variants > 1) bytes[6] = static_cast<std::uint8_t>(k), bytes[7] = 0;
      const fuzz::Result r = fuzz::RunInput(*target, bytes.data(), bytes.size());
      EXPECT_EQ(r.outcome, c.outcome) << c.file << " through " << c.target << " reader " << k;
      EXPECT_EQ(r.code, c.code) << c.file << " through " << c.target << " reader " << k;
    }
  }
  // Every hostile file of the folder is one of the cases above.
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".md") continue;
    bool listed = false;
    for (const BadFile& c : cases) listed = listed || entry.path().filename() == c.file;
    EXPECT_TRUE(listed) << entry.path().filename() << " has no replay case";
  }
}

}  // namespace
