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

// Each target's seeds: read or refused with an exit the target allows, never a hang, heap left
// taken or another ending.
TEST(FuzzReplay, EverySeedOfEveryTargetEnds) {
  for (const fuzz::Target& target : fuzz::Targets()) {
    const fs::path dir = fs::path(FUZZ_CORPUS_DIR) / target.name;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int seeds = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const fuzz::Result r = Replay(target, entry.path());
      EXPECT_FALSE(fuzz::IsFinding(r.outcome)) << target.name << " " << entry.path().filename() << " outcome "
                                               << static_cast<int>(r.outcome) << " code " << r.code;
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

// The bmp target's choices of reader, display mode and place (bytes 6-7 of the file).
constexpr int kBmpChoices = 5 * 6 * 6;

// The hostile files of the project, and those of the shared fixtures when they are there: each
// ends in its reader's refusal (a silent skip reads as kRead, a read error the target allows as
// kRefused with its code), in both editions where the edition has that target.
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
      {"bmp-header-past-end.bmp", "bmp", fuzz::Outcome::kRead, 0},
      {"bmp-header-past-end.bmp", "bmp_turned", fuzz::Outcome::kRead, 0},
      {"bmp-width1-scaled.bmp", "bmp", fuzz::Outcome::kRead, 0},
      {"compose-self-as-bmp.stx", "compose", fuzz::Outcome::kRead, 0},
      {"compose-font-as-bmp.stx", "compose", fuzz::Outcome::kRead, 0},
      {"compose-width1-far-left.stx", "compose", fuzz::Outcome::kRead, 0},
      {"compose-wildcard-name.stx", "compose", fuzz::Outcome::kRead, 0},
      {"scrimage-big-header.img", "scrimage", palette ? fuzz::Outcome::kRefused : fuzz::Outcome::kRead,
       palette ? 100 : 0},
      {"scrimage-short.img", "scrimage", fuzz::Outcome::kRefused, 100},
      {"setup-screenwidth8.cfg", "setup", fuzz::Outcome::kRead, 0},
      {"setup-screenwidth8.cfg", "setup_draw", fuzz::Outcome::kRead, 0},
      {"wav-huge-rate.wav", "audio", fuzz::Outcome::kRefused, pc::kExitLaunchError},
      {"font-stroke-amplification.chr", "font", fuzz::Outcome::kRead, 0},
      {"font-no-end-marks.chr", "font", fuzz::Outcome::kRead, 0},
  };
  std::vector<fs::path> dirs = {fs::path(STATION_SOURCE_DIR) / "tests" / "fuzz" / "bad-files"};
  const fs::path shared = testsupport::SharedFixtures() / "bad-files";
  if (fs::is_directory(shared)) dirs.push_back(shared);
  for (const fs::path& dir : dirs) {
    for (const BadFile& c : cases) {
      const fuzz::Target* target = EditionTarget(c.target);
      if (target == nullptr || !fs::exists(dir / c.file)) continue;
      std::vector<std::uint8_t> bytes = ReadBytes(dir / c.file);
      // The bmp target's reader, mode and place are chosen by bytes 6-7: each file goes through
      // every choice.
      const int variants = std::string(c.target) == "bmp" ? kBmpChoices : 1;
      for (int k = 0; k < variants; ++k) {
        if (variants > 1) bytes[6] = static_cast<std::uint8_t>(k), bytes[7] = 0;
        const fuzz::Result r = fuzz::RunInput(*target, bytes.data(), bytes.size());
        EXPECT_EQ(r.outcome, c.outcome) << dir << " " << c.file << " through " << c.target << " choice " << k;
        EXPECT_EQ(r.code, c.code) << dir << " " << c.file << " through " << c.target << " choice " << k;
      }
    }
    // Every hostile file of the folder is one of the cases above.
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() == ".md") continue;
      bool listed = false;
      for (const BadFile& c : cases) listed = listed || entry.path().filename() == c.file;
      EXPECT_TRUE(listed) << entry.path() << " has no replay case";
    }
  }
  // The project's folder holds every file of the cases.
  for (const BadFile& c : cases) EXPECT_TRUE(fs::exists(dirs[0] / c.file)) << c.file;
}

}  // namespace
