// The picture-loading screen: what each mode offers after a picture, "L" for the next picture,
// the chooser's "*" and quit, and the turning screen that saves a new picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/pictures/chooserstate.h"
#include "station/receive/loadscreen.h"
#include "station/screen/tools.h"
#include "tests/station/pictread/fixtures.h"
#include "tests/station/pictures/pictures_support.h"

namespace {

namespace fs = std::filesystem;
using pictread::Bmp;
using pictread::Pattern;
using pictread::ScreenWord;
using testsupport::TempStationFolder;

// The single colour of the plain picture, used where a test has to tell the patterned picture from
// the one loaded before it.
constexpr std::uint16_t kOther = 0x1234;

// A 320 x 240 picture as the station stores it (241 rows); screen row r shows stored row 240 - r.
std::string Picture() {
  // The callback gets the pixel p and the stored row i and gives the 16-bit word for that place,
  // so a test can work out the expected word of a point without reading the file back.
  return Bmp(320, 240, 241, 16, [](int p, int i) { return Pattern(p, i); });
}
std::string Plain() {
  return Bmp(320, 240, 241, 16, [](int, int) { return kOther; });
}
// The word expected at a screen point when the picture stands unscaled at the top left: (300, 200)
// gives Pattern(300, 40). Valid for y from 0 to 240.
std::uint16_t Shown(int x, int y) { return Pattern(x, 240 - y); }

// A small GIF picture of white and black columns.
std::string Gif() {
  pictread::GifPicture g;
  g.width = 8;
  g.height = 4;
  g.bits = 1;
  g.palette = {0x000000, 0xFFFFFF};
  // The width is even, so every row starts with index 1 again and the alternation gives upright
  // columns: k = 30 is pixel (6, 3), white, and k = 31 is (7, 3), black.
  for (int k = 0; k < 32; ++k) g.pixels.push_back(k % 2 == 0 ? 1 : 0);
  return pictread::Gif(g);
}

// Runs before a test writes its pictures, which go into PICS; the saving tests also look for their
// output there.
void Folder(const TempStationFolder& folder) {
  pictures::PrepareFolder(folder);
  for (const char* sub : {"PICS", "TEXT", "VIEW"}) fs::create_directory(folder / sub);
}

// Called inside the machine's program, just before the screen under test, because that screen's
// keys and its ending depend on ModeNumber.
void Start(std::uint16_t mode) {
  pictures::StartGraphics();
  station::ModeNumber = mode;
}

TEST(LoadPictureScreen, ShowsTheChosenPictureAndEndsByMode) {
  struct Case {
    const char* what;
    std::uint16_t mode;
    const char* script;
    bool picture;      // the picture is on the screen
    bool gif;          // the GIF picture is on the screen
    // 0 means that the ending key is not compared. The quit case expects 'Q' although the script
    // sends Esc and x.
    std::uint8_t key;  // the ending key's character
  };
  // Names sorted: AA.BMP, BB_X.IMG, CC.GIF.
  const std::vector<Case> cases = {
      {"star returns at once", 1, "type \"*\"", false, false, 0},
      {"quit chooser waits for a key", 1, "key Esc; wait 5 key x", false, false, 'Q'},
      {"GIF in FAX black and white", 1, "key Down; key Down; key Enter; wait 5 key x", false, false, 0},
      {"GIF in a colour mode", 27, "key Down; key Down; key Enter; wait 5 key x", false, true, 0},
      {"underscore loads as BMP", 30, "key Down; key Enter; wait 5 key x", true, false, 'x'},
      {"BMP in an SSTV black-and-white mode", 15, "key Enter; wait 5 key x", true, false, 0},
      {"FAX ends on any key", 2, "key Enter; wait 5 key x", true, false, 'x'},
      {"Esc while loading: no wait", 27, "key Enter; key Esc", false, false, 0},
  };
  TempStationFolder folder;
  Folder(folder);
  // In this order Enter alone takes AA.BMP, one Down BB_X.IMG and two Downs CC.GIF. The first two
  // hold the same picture, so one check on the screen serves both.
  folder.WriteFile("PICS/AA.BMP", Picture());
  folder.WriteFile("PICS/BB_X.IMG", Picture());
  folder.WriteFile("PICS/CC.GIF", Gif());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool picture = false, gif = false, empty_name = false;
    station::KeyRecord key;
    ASSERT_EQ(pictures::RunInMachine(folder, c.script,
                                     [&] {
                                       Start(c.mode);
                                       station::LoadPictureScreen(1);
                                       key = station::LastKey;
                                       empty_name = station::ChosenFileName.empty();
                                       // LastKey and the name are taken before this return. Both
                                       // picture flags stay false, as the star case expects, and
                                       // no pixels are read without a graphics screen.
                                       if (station::ChosenFileName == "*") return;  // still on the text screen
                                       // The screen has to be read here, while the program still
                                       // runs. Both points must match, so a picture that is only
                                       // partly there does not count.
                                       picture = ScreenWord(10, 10) == Shown(10, 10) &&
                                                 ScreenWord(300, 200) == Shown(300, 200);
                                       // White 0xFFFFFF becomes 0x7FFF in 15-bit colour. The
                                       // points are the first two pixels of the top row and the
                                       // last two of the bottom row, so the GIF must stand
                                       // unscaled in the corner.
                                       gif = ScreenWord(0, 0) == 0x7FFF && ScreenWord(1, 0) == 0 &&
                                             ScreenWord(6, 3) == 0x7FFF && ScreenWord(7, 3) == 0;
                                     }),
              0);
    EXPECT_EQ(picture, c.picture);
    EXPECT_EQ(gif, c.gif);
    // Only the star case keeps its name; all the other endings must leave ChosenFileName empty.
    // The std::string makes this a comparison of the text and not of two pointers.
    EXPECT_EQ(empty_name, c.mode != 1 || c.script != std::string("type \"*\""));
    if (c.key != 0) {
      EXPECT_EQ(key.character, c.key);
    }
  }
}

TEST(LoadPictureScreen, EndingWithLChoosesTheNextPicture) {
  TempStationFolder folder;
  Folder(folder);
  // The first picture is plain, so the pattern found at the end shows that the second one replaced
  // it.
  folder.WriteFile("PICS/AA.BMP", Plain());
  folder.WriteFile("PICS/BB.BMP", Picture());
  bool second = false;
  station::KeyRecord key;
  ASSERT_EQ(pictures::RunInMachine(folder, "key Enter; wait 5 key l; key Down; key Enter; wait 5 key x",
                                   [&] {
                                     Start(1);
                                     // One call covers both pictures: "l" ends the first and
                                     // brings the chooser back, Down and Enter take BB.BMP, and x
                                     // then ends the screen.
                                     station::LoadPictureScreen(1);
                                     second =
                                         ScreenWord(10, 10) == Shown(10, 10) && ScreenWord(200, 100) == Shown(200, 100);
                                     key = station::LastKey;
                                   }),
            0);
  EXPECT_TRUE(second);
  EXPECT_EQ(key.character, 'x');
}

// A file too short for a BMP header is refused with a message on the screen; "L" goes on to
// the next picture, any other key ends the screen.
TEST(LoadPictureScreen, AFileTooShortForAPictureIsRefusedWithAMessage) {
  struct Case {
    const char* what;
    const char* script;
    // What is on the screen at the end of the run: after "L" and a good picture the message must
    // be gone again.
    bool message, second;
  } cases[] = {
      {"any key ends", "key Enter; wait 5 key x", true, false},
      {"L goes on", "key Enter; wait 5 key l; key Down; key Enter; wait 5 key x", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStationFolder folder;
    Folder(folder);
    // 30 bytes are fewer than the 54 that stand before the pixels of a BMP with the usual 40-byte
    // information header.
    folder.WriteFile("PICS/AA.BMP", std::string(30, 'B'));
    folder.WriteFile("PICS/BB.BMP", Picture());
    bool message = false, second = false;
    station::KeyRecord key;
    ASSERT_EQ(pictures::RunInMachine(folder, c.script,
                                     [&] {
                                       Start(1);
                                       station::LoadPictureScreen(1);
                                       key = station::LastKey;
                                       // Row 243 lies below the 240 rows of the picture, so a lit
                                       // pixel there belongs to the message and not to BB.BMP. The
                                       // scan stops at the first one.
                                       for (int x = 0; x < 640 && !message; ++x) message = ScreenWord(x, 243) != 0;
                                       second = ScreenWord(10, 10) == Shown(10, 10) &&
                                                ScreenWord(200, 100) == Shown(200, 100);
                                     }),
              0);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(second, c.second);
    EXPECT_EQ(key.character, 'x');
  }
}

TEST(LoadPictureScreen, PageUpZoomsAgainInColourModes) {
  TempStationFolder folder;
  Folder(folder);
  folder.WriteFile("PICS/AA.BMP", Picture());
  for (int zooms : {1, 2}) {
    SCOPED_TRACE(zooms);
    std::string script = "key Enter";
    // The zoom itself waits for a key: PgDn goes back to this screen's keys.
    for (int k = 0; k < zooms; ++k) script += "; wait 5 key PgUp; wait 5 key PgDn";
    script += "; wait 5 key Alt-P; wait 5 key x";
    // Filled during the run and compared after it, so a failure prints all nine points together.
    std::vector<std::uint16_t> got, want;
    // Starts at 1 so that the 0 expected below must have come from ZoomMark.
    std::uint16_t mark = 1;
    ASSERT_EQ(pictures::RunInMachine(folder, script,
                                     [&] {
                                       Start(25);
                                       station::LoadPictureScreen(1);
                                       // Each PgUp doubles the scale from the top left corner, so
                                       // source pixel (x, y) is found at (f * x, f * y). Pixel
                                       // (70, 57) is at (140, 114) after one zoom and at (280,
                                       // 228) after two.
                                       const int f = zooms == 1 ? 2 : 4;
                                       for (int y : {21, 50, 57})
                                         for (int x : {1, 17, 70}) {
                                           got.push_back(ScreenWord(f * x, f * y));
                                           want.push_back(Shown(x, y));
                                         }
                                       mark = station::ZoomMark;
                                     }),
              0);
    EXPECT_EQ(got, want);
    EXPECT_EQ(mark, 0);
  }
}

TEST(LoadPictureScreen, FaxAltEStretchesAndAltISavesTheScreenWithoutItsFoot) {
  // Grey 8 of 31; levels 0..16 stretch it to 8 x 31 / 16 = 15.
  constexpr std::uint16_t grey = 8 << 10 | 8 << 5 | 8;
  // Five bits for each component: the stretched grey has 15 in all three, just as the source grey
  // has 8.
  const std::uint16_t stretched = 15 << 10 | 15 << 5 | 15;
  struct Case {
    const char* keys;
    std::uint16_t word;
  };
  // The first case saves the picture unchanged and so proves that the second word comes from
  // Alt-E, whose two prompts are answered with 0 and 16.
  const std::vector<Case> cases = {{"", grey}, {"wait 5 key Alt-E; wait 5 type \"0\\r16\\r\"; ", stretched}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Each case needs its own folder, since the listing below must hold exactly one saved picture
    // beside the source.
    TempStationFolder folder;
    Folder(folder);
    folder.WriteFile("PICS/AA.BMP", Bmp(320, 240, 241, 16, [](int, int) { return grey; }));
    ASSERT_EQ(pictures::RunInMachine(folder,
                                     std::string("key Enter; ") + c.keys + "wait 5 key Alt-I; wait 5 type \"DUMP\\r\"",
                                     [&] {
                                       Start(1);
                                       station::LoadPictureScreen(1);
                                     }),
              0);
    ASSERT_EQ(pictures::FolderNames(folder / "PICS"), (std::vector<std::string>{"AA.BMP", "DUMP00.BMP"}));
    const std::string saved = folder.ReadFile("PICS/DUMP00.BMP");
    // Bytes 18 and 22 of a BMP hold the width and the height. A row takes 640 x 2 = 1280 bytes and
    // the pixels begin at byte 54, so the word read below is column 7 of stored row 350, which is
    // screen row 100.
    EXPECT_EQ(pictures::U32(saved, 18), 640u);
    EXPECT_EQ(pictures::U32(saved, 22), 450u);
    // Stored row k is screen row 450 - k.
    EXPECT_EQ(pictures::U16(saved, 54 + 350 * 1280 + 7 * 2), c.word);
  }
}

TEST(TurnPictureScreen, SavesTheTurnedPictureAndReturnsAtOnce) {
  TempStationFolder folder;
  Folder(folder);
  folder.WriteFile("PICS/AA.BMP", Bmp(100, 50, 51, 16, [](int p, int i) { return Pattern(p, i); }));
  // Both results start with values other than the expected ones, so the checks at the end cannot
  // pass unless the run has set them.
  std::uint16_t mark = 1;
  std::string name = "x";
  // No key follows the typed name: the screen has to return by itself once the picture is saved.
  ASSERT_EQ(pictures::RunInMachine(folder, "key Enter; wait 30 type \"TURN\\r\"",
                                   [&] {
                                     Start(27);
                                     station::TurnPictureScreen(1);
                                     mark = station::ZoomMark;
                                     name = station::ChosenFileName;
                                   }),
            0);
  EXPECT_EQ(pictures::FolderNames(folder / "PICS"), (std::vector<std::string>{"AA.BMP", "TURN00.BMP"}));
  // The word checked is source pixel 42 of stored row 10. Turned, it is at column 640 - 42 = 598
  // of screen row 10, which the saved file holds as stored row 450 - 10 = 440.
  const std::string saved = folder.ReadFile("PICS/TURN00.BMP");
  // Source pixel p of stored row i is at column 640 - p of screen row i.
  EXPECT_EQ(pictures::U16(saved, 54 + (450 - 10) * 1280 + (640 - 42) * 2), Pattern(42, 10));
  EXPECT_EQ(mark, 0);
  EXPECT_TRUE(name.empty());
}

}  // namespace
