// The colour cube and the chooser's BMP conversions: 16-bit pictures to 8 bits with the cube
// palette and to 24 bits, half-size copies of every depth, read back byte by byte and by
// ImageMagick; the dialogs' answers, the overwrite question and Esc during a conversion.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/dac.h"
#include "station/core/lastkey.h"
#include "station/core/settings.h"
#include "station/pictures/bmpconvert.h"
#include "station/pictures/bmpsave.h"
#include "station/pictures/chooser.h"
#include "station/pictures/chooserstate.h"
#include "station/screen/tools.h"
#include "tests/station/pictread/fixtures.h"
#include "tests/station/pictures/pictures_support.h"
#include "tests/support/host_limits.h"

namespace {

namespace fs = std::filesystem;
using pictread::Bmp;
using pictread::Pattern;
using pictures::U16;
using pictures::U32;
using testsupport::TempStationFolder;

TEST(ColorCube, IndexesAndPalette) {
  const std::pair<std::uint16_t, int> cases[] = {{0, 0},           {32767, 251}, {31 * 1024, 210},
                                                 {31 * 32, 36},    {31, 5},      {16 * 1024 + 16 * 32 + 16, 104},
                                                 {2 * 1024 + 1, 0}};
  for (auto [word, index] : cases) EXPECT_EQ(station::CubeIndex(word), index) << word;

  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  std::vector<int> dac;
  ASSERT_EQ(pictures::RunInMachine(folder, "",
                                   [&] {
                                     station::BuildCubePalette();
                                     for (int k : {0, 5, 36, 104, 210, 251, 252, 253, 254, 255}) {
                                       std::uint8_t r, g, b;
                                       pc::GetDacRegister(k, r, g, b);
                                       dac.insert(dac.end(), {r, g, b});
                                     }
                                   }),
            0);
  const std::vector<int> expected = {0,  0,  0,  0,  0,  55, 0,  60, 0,  22, 30, 22, 55, 0,  0,
                                     55, 60, 55, 15, 15, 15, 31, 31, 31, 47, 47, 47, 63, 63, 63};
  EXPECT_EQ(dac, expected);
  EXPECT_EQ(station::PicturePalette[104].green, 30);
}

constexpr int kW = 21, kH = 10;  // 11 stored rows

std::vector<std::uint32_t> TestPalette() {
  std::vector<std::uint32_t> palette(256);
  for (int k = 0; k < 256; ++k) palette[k] = static_cast<std::uint32_t>(k << 16 | (255 - k) << 8 | (k * 7 & 255));
  return palette;
}

std::string Source(int bits) {
  if (bits == 8)
    return Bmp(
        kW, kH, kH + 1, 8, [](int p, int i) { return static_cast<std::uint32_t>(p * 11 + i); }, TestPalette());
  if (bits == 24)
    return Bmp(kW, kH, kH + 1, 24, [](int p, int i) { return static_cast<std::uint32_t>(p * 0x10203 + i * 0x70605); });
  return Bmp(kW, kH, kH + 1, 16, [](int p, int i) { return Pattern(p, i); });
}

struct Outcome {
  std::vector<std::string> rows;
  station::KeyRecord key;
  std::uint8_t abort = 0;
  std::uint16_t zoom = 9;
};

// disk_full: the host refuses every write; free_space (when not empty): what the disk takes.
Outcome RunDialog(const TempStationFolder& folder, const std::string& script, bool half,
                  const std::string& name = "SRC.BMP", bool disk_full = false, const std::string& free_space = "") {
  Outcome o;
  EXPECT_EQ(pictures::RunInMachine(
                folder, script,
                [&] {
                  std::optional<testsupport::HostRefusesWrites> full;
                  if (disk_full) full.emplace();
                  pictures::SetFolders();
                  station::ZoomMark = 5;
                  if (half) {
                    station::HalfSizeDialog(name);
                  } else {
                    station::ConvertBmpDialog(name);
                  }
                  o.rows = pictures::ScreenRows();
                  o.key = station::LastKey;
                  o.abort = station::AbortFlag;
                  o.zoom = station::ZoomMark;
                },
                free_space.empty() ? std::map<std::string, std::string>{}
                                   : std::map<std::string, std::string>{{"free-space", free_space}}),
            0);
  return o;
}

TEST(BmpConversion, SixteenBitsToEightBitsWithTheCubePalette) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  fs::create_directory(folder / "PICS");
  folder.WriteFile("PICS/SRC.BMP", Source(16));
  // The field starts as "24" with the cursor on its first character: 8 and Del give "8".
  const Outcome o = RunDialog(folder, "type \"8\"; key Del; key Enter; type \"out8\\r\"", false);
  EXPECT_EQ(o.zoom, 0);
  EXPECT_EQ(o.key.character, 0);
  EXPECT_EQ(o.rows[23], "");
  const std::string file = folder.ReadFile("PICS/OUT8.BMP");
  ASSERT_EQ(file.size(), 1078u + 11u * 24u);
  EXPECT_EQ(U32(file, 10), 1078u);
  EXPECT_EQ(U32(file, 18), 21u);
  EXPECT_EQ(U32(file, 22), 10u);
  EXPECT_EQ(U16(file, 28), 8u);
  EXPECT_EQ(U32(file, 54 + 4 * 104), 88u << 16 | 120u << 8 | 88u);  // cube entry 104 as blue, green, red, 0
  EXPECT_EQ(U32(file, 54 + 4 * 255), 252u << 16 | 252u << 8 | 252u);
  for (int i = 0; i <= kH; ++i)
    for (int p = 0; p < kW; ++p)
      ASSERT_EQ(static_cast<std::uint8_t>(file[1078 + i * 24 + p]), station::CubeIndex(Pattern(p, i))) << p << " " << i;
  const pictures::Image image = pictures::ReadWithImageMagick(folder / "PICS/OUT8.BMP");
  ASSERT_EQ(image.width, kW);
  ASSERT_EQ(image.height, kH);
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < kW; ++c) {
      const int k = station::CubeIndex(Pattern(c, kH - 1 - r));
      const int red = k / 42 * 44, green = k % 42 / 6 * 40, blue = k % 6 * 44;
      ASSERT_EQ(image.Red(c, r), red) << c << " " << r;
      ASSERT_EQ(image.Green(c, r), green) << c << " " << r;
      ASSERT_EQ(image.Blue(c, r), blue) << c << " " << r;
    }
}

TEST(BmpConversion, SixteenBitsToTwentyFourBits) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  fs::create_directory(folder / "PICS");
  folder.WriteFile("PICS/SRC.BMP", Source(16));
  RunDialog(folder, "key Enter; type \"out24\\r\"", false);
  const std::string file = folder.ReadFile("PICS/OUT24.BMP");
  ASSERT_EQ(file.size(), 54u + 11u * 64u);
  EXPECT_EQ(U32(file, 10), 54u);
  EXPECT_EQ(U16(file, 28), 24u);
  EXPECT_EQ(U32(file, 34), 21u * 10u * 3u);
  const pictures::Image image = pictures::ReadWithImageMagick(folder / "PICS/OUT24.BMP");
  ASSERT_EQ(image.width, kW);
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < kW; ++c) {
      const std::uint16_t v = Pattern(c, kH - 1 - r);
      ASSERT_EQ(image.Red(c, r), ((v >> 10) & 31) * 8) << c << " " << r;
      ASSERT_EQ(image.Green(c, r), ((v >> 5) & 31) * 8) << c << " " << r;
      ASSERT_EQ(image.Blue(c, r), (v & 31) * 8) << c << " " << r;
    }
}

TEST(BmpConversion, HalfSizeCopiesEverySecondPixelOfEverySecondRow) {
  for (int bits : {8, 16, 24}) {
    TempStationFolder folder;
    pictures::PrepareFolder(folder);
    fs::create_directory(folder / "PICS");
    const std::string source = Source(bits);
    folder.WriteFile("PICS/SRC.BMP", source);
    const Outcome o = RunDialog(folder, "key Enter; type \"y\"; type \"half\\r\"", true);
    EXPECT_EQ(o.zoom, 0);
    const std::string file = folder.ReadFile("PICS/HALF.BMP");
    const std::uint32_t bpp = bits / 8, offbits = bits == 8 ? 1078 : 54;
    const std::uint32_t in_row = (kW * bpp + 3) / 4 * 4, out_row = (10 * bpp + 3) / 4 * 4;
    ASSERT_EQ(file.size(), offbits + 6 * out_row) << bits;  // rows 0, 2, ..., 10
    EXPECT_EQ(U32(file, 18), 10u);
    EXPECT_EQ(U32(file, 22), 5u);
    EXPECT_EQ(U32(file, 34), 10u * 5u * bpp);
    EXPECT_EQ(U32(file, 2), offbits + 10u * 5u * bpp);
    EXPECT_EQ(file.substr(54, offbits - 54), source.substr(54, offbits - 54)) << "palette of " << bits;
    for (int k = 0; k < 6; ++k)
      for (int p = 0; p < 10; ++p)
        ASSERT_EQ(file.substr(offbits + k * out_row + p * bpp, bpp),
                  source.substr(offbits + 2 * k * in_row + 2 * p * bpp, bpp))
            << bits << " bits, pixel " << p << " row " << k;
    const pictures::Image image = pictures::ReadWithImageMagick(folder / "PICS/HALF.BMP");
    EXPECT_EQ(image.width, 10);
    EXPECT_EQ(image.height, 5);
  }
}

TEST(BmpConversion, DialogAnswersThatConvertNothing) {
  struct Case {
    const char* what;
    bool half;
    int source_bits;  // 0: a file too short for a header
    const char* script;
    std::vector<std::string> names;  // in PICS afterwards
    const char* row12;               // expected text on row 12, "" for none
  };
  const std::vector<Case> cases = {
      {"84 repeats the question, Esc leaves", false, 16, "type \"8\\r\"; type \"\\e\"", {"SRC.BMP"}, ""},
      {"n is taken as 0", false, 16, "type \"n\"; key Del; key Enter", {"SRC.BMP"}, ""},
      {"2 is accepted and converts nothing", false, 16, "type \"2\"; key Del; key Enter", {"SRC.BMP"}, ""},
      {"not 16 bits", false, 24, "", {"SRC.BMP"}, "CAN'T CONVERT THIS FORMAT"},
      {"half size answered N after Enter", true, 16, "key Enter; type \"N\"", {"SRC.BMP"}, ""},
      {"missing source", false, 16, "", {"SRC.BMP"}, ""},
      {"too short for a header", false, 0, "", {"SRC.BMP"}, "CAN'T CONVERT THIS FORMAT"},
      {"too short for half size", true, 0, "", {"SRC.BMP"}, "CAN'T CONVERT THIS FORMAT"},
  };
  for (const Case& c : cases) {
    TempStationFolder folder;
    pictures::PrepareFolder(folder);
    fs::create_directory(folder / "PICS");
    folder.WriteFile("PICS/SRC.BMP", c.source_bits == 0 ? std::string(40, 'B') : Source(c.source_bits));
    const Outcome o =
        RunDialog(folder, c.script, c.half, std::string(c.what) == "missing source" ? "NONE.BMP" : "SRC.BMP");
    EXPECT_EQ(pictures::FolderNames(folder / "PICS"), c.names) << c.what;
    EXPECT_NE(o.rows[11].find(c.row12), std::string::npos) << c.what;
  }
}

TEST(BmpConversion, OverwriteQuestionAndEscDuringTheConversion) {
  struct Case {
    const char* what;
    const char* script;
    std::vector<std::string> names;
    std::size_t out_size;  // 0: OUT.BMP keeps its old bytes
    std::uint8_t abort;
  };
  const std::size_t full = 54 + 11 * 64;
  const std::vector<Case> cases = {
      {"A abandons", "key Enter; type \"out\\r\"; type \"a\"", {"OUT.BMP", "SRC.BMP"}, 0, 0},
      {"Y overwrites", "key Enter; type \"out\\r\"; type \"y\"", {"OUT.BMP", "SRC.BMP"}, full, 0},
      {"Enter asks again with the last answer",
       "key Enter; type \"out\\r\"; key Enter; type \"\\b\\b\\b\\b\\b\\b\\bnew\\r\"",
       {"NEW.BMP", "OUT.BMP", "SRC.BMP"},
       0,
       0},
      {"Esc ends after the first row",
       "key Enter; type \"out\\r\"; type \"y\"; type \"\\e\"",
       {"OUT.BMP", "SRC.BMP"},
       54 + 64,
       1},
  };
  for (const Case& c : cases) {
    TempStationFolder folder;
    pictures::PrepareFolder(folder);
    fs::create_directory(folder / "PICS");
    folder.WriteFile("PICS/SRC.BMP", Source(16));
    folder.WriteFile("PICS/OUT.BMP", "old");
    const Outcome o = RunDialog(folder, c.script, false);
    EXPECT_EQ(pictures::FolderNames(folder / "PICS"), c.names) << c.what;
    const std::string out = folder.ReadFile("PICS/OUT.BMP");
    if (c.out_size == 0) {
      EXPECT_EQ(out, "old") << c.what;
    } else {
      ASSERT_EQ(out.size(), c.out_size) << c.what;
      EXPECT_EQ(U32(out, 22), 10u) << c.what << ": the full header";
    }
    if (fs::exists(folder / "PICS/NEW.BMP")) {
      EXPECT_EQ(folder.ReadFile("PICS/NEW.BMP").size(), full);
    }
    EXPECT_EQ(o.abort, c.abort) << c.what;
  }
}

// The source's own name as the new name: the converted picture replaces the source whole, and
// no temporary file stays behind.
TEST(BmpConversion, OntoTheSourcesOwnName) {
  struct Case {
    const char* what;
    bool half;
    const char* script;
    std::uint32_t size, width, bits;
  } cases[] = {
      {"24 bits", false, "key Enter; type \"src\\r\"; type \"y\"", 54 + 11 * 64, kW, 24},
      {"half size", true, "key Enter; type \"y\"; type \"src\\r\"; type \"y\"", 54 + 6 * 20, 10, 16},
  };
  for (const Case& c : cases) {
    TempStationFolder folder;
    pictures::PrepareFolder(folder);
    fs::create_directory(folder / "PICS");
    folder.WriteFile("PICS/SRC.BMP", Source(16));
    RunDialog(folder, c.script, c.half);
    EXPECT_EQ(pictures::FolderNames(folder / "PICS"), std::vector<std::string>{"SRC.BMP"}) << c.what;
    const std::string file = folder.ReadFile("PICS/SRC.BMP");
    ASSERT_EQ(file.size(), c.size) << c.what;
    EXPECT_EQ(U32(file, 18), c.width) << c.what;
    EXPECT_EQ(U16(file, 28), c.bits) << c.what;
    const std::uint32_t offbits = 54;
    if (!c.half) {
      const std::uint16_t v = Pattern(3, 0);
      EXPECT_EQ(static_cast<std::uint8_t>(file[offbits + 9]), (v & 31) * 8) << c.what;
    } else {
      EXPECT_EQ(file.substr(offbits, 2), Source(16).substr(offbits, 2)) << c.what;
    }
  }
}

// What cannot be done is refused and leaves the source as it was: Esc during a conversion onto
// the source's own name, new names DOS does not take (asked again; the operator then types
// another), a read-only file to overwrite, and a disk that takes nothing. "{rows}" in a script
// is the text screen taken when the answer is asked again.
TEST(BmpConversion, RefusalsLeaveTheSourceAsItWas) {
  const std::string clear = "type \"" + std::string(30, '\b') + "\"; ";
  const std::string again = "text {rows}; " + clear + "type \"pics\\\\good\\r\"";
  struct Case {
    const char* what;
    std::string script;
    bool disk_full;
    std::string free_space;          // what the disk takes, when not empty
    std::vector<std::string> names;  // in PICS afterwards
    std::string refusal;             // on the screen taken, or empty
  } cases[] = {
      {"Esc onto its own name",
       "key Enter; type \"src\\r\"; type \"y\"; type \"\\e\"",
       false,
       "",
       {"OUT.BMP", "SRC.BMP"},
       ""},
      {"a path leaving the station folder",
       "key Enter; " + clear + "type \"..\\\\..\\\\x\\r\"; " + again,
       false,
       "",
       {"GOOD.BMP", "OUT.BMP", "SRC.BMP"},
       "Invalid filename !!!"},
      {"a missing folder",
       "key Enter; " + clear + "type \"nope\\\\x\\r\"; " + again,
       false,
       "",
       {"GOOD.BMP", "OUT.BMP", "SRC.BMP"},
       "Invalid filename !!!"},
      {"a drive the machine lacks",
       "key Enter; " + clear + "type \"z:\\\\pic\\r\"; " + again,
       false,
       "",
       {"GOOD.BMP", "OUT.BMP", "SRC.BMP"},
       "Invalid filename !!!"},
      {"wildcards",
       "key Enter; type \"q?r\\r\"; " + again,
       false,
       "",
       {"GOOD.BMP", "OUT.BMP", "SRC.BMP"},
       "Invalid filename !!!"},
      {"a second dot",
       "key Enter; type \"x.y.z\\r\"; " + again,
       false,
       "",
       {"GOOD.BMP", "OUT.BMP", "SRC.BMP"},
       "Invalid filename !!!"},
      {"a read-only file",
       "key Enter; type \"out\\r\"; type \"y\"; " + again,
       false,
       "",
       {"GOOD.BMP", "OUT.BMP", "SRC.BMP"},
       "File PICS\\OUT.BMP is read-only !!!"},
      // (No screen can be taken while the host refuses writes: the run returning shows it went on.)
      {"a full disk", "key Enter; type \"good\\r\"; key x", true, "", {"OUT.BMP", "SRC.BMP"}, ""},
      {"a full disk onto its own name",
       "key Enter; type \"src\\r\"; type \"y\"; key x",
       true,
       "",
       {"OUT.BMP", "SRC.BMP"},
       ""},
      {"a disk that fills during the rows, onto its own name",
       "key Enter; type \"src\\r\"; type \"y\"; key x",
       false,
       "300",
       {"OUT.BMP", "SRC.BMP"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStationFolder folder;
    pictures::PrepareFolder(folder);
    fs::create_directory(folder / "PICS");
    folder.WriteFile("PICS/SRC.BMP", Source(16));
    folder.WriteFile("PICS/OUT.BMP", "old");
    fs::permissions(folder / "PICS/OUT.BMP", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    std::string script = c.script;
    if (const std::size_t at = script.find("{rows}"); at != std::string::npos)
      script.replace(at, 6, (folder / "rows.txt").string());
    RunDialog(folder, script, false, "SRC.BMP", c.disk_full, c.free_space);
    EXPECT_EQ(pictures::FolderNames(folder / "PICS"), c.names);
    EXPECT_EQ(folder.ReadFile("PICS/SRC.BMP"), Source(16));
    EXPECT_EQ(folder.ReadFile("PICS/OUT.BMP"), "old");
    if (fs::exists(folder / "PICS/GOOD.BMP")) {
      EXPECT_EQ(folder.ReadFile("PICS/GOOD.BMP").size(), 54u + 11u * 64u);
    }
    if (!c.refusal.empty()) {
      EXPECT_NE(folder.ReadFile("rows.txt").find(c.refusal), std::string::npos) << folder.ReadFile("rows.txt");
    }
  }
}

}  // namespace

namespace {

TEST(BmpConversion, TheChoosersAltCAndAltPConvertTheFileUnderTheCursor) {
  TempStationFolder folder;
  pictures::PrepareFolder(folder);
  fs::create_directory(folder / "PICS");
  folder.WriteFile("PICS/SRC.BMP", Source(16));
  std::vector<std::string> names;
  const std::string script =
      "key Alt-C; key Enter; type \"c24\\r\"; wait 20 key Alt-P; type \"y\"; type \"p\\r\"; wait 20 key Esc";
  ASSERT_EQ(pictures::RunInMachine(folder, script,
                                   [&] {
                                     pictures::SetFolders();
                                     station::FileMask = "*.BMP";
                                     station::FileChooser("", "");
                                   }),
            0);
  // Alt-P works on the first entry of the new listing: C24.BMP. (Keys typed during a conversion
  // are read by it, so the keys after one are timed.)
  EXPECT_EQ(pictures::FolderNames(folder / "PICS"), (std::vector<std::string>{"C24.BMP", "P.BMP", "SRC.BMP"}));
  const std::string half = folder.ReadFile("PICS/P.BMP");
  ASSERT_EQ(half.size(), 54u + 6u * 32u);
  EXPECT_EQ(U16(half, 28), 24u);
  EXPECT_EQ(U32(half, 18), 10u);
}

}  // namespace
