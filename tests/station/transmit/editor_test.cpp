// The composition editor driven by key scripts: completion of bare texts, pictures and items,
// the 40-character field, line moves at the ends, F8, F5, Esc, Backspace, Del and Ins, saving
// with Alt-S, and the composition drawn after F9.
#include "station/transmit/editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "pc/files.h"
#include "pc/pit.h"
#include "pc/runtime.h"
#include "pc/video.h"
#include "station/core/buffers.h"
#include "common/colors/colors.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/pictures/chooserstate.h"
#include "station/transmit/compose.h"
#include "tests/station/transmit/transmit_support.h"

namespace station {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  // Numbered from 1 like TxText, so element 0 is never filled.
  std::string lines[kTxTextLines + 1];
  KeyRecord key;
  std::uint8_t chooser_result = 0;
  bool graphics = false;
  std::string chosen;
  std::uint16_t hello_pixel = 0;  // inside the "H" of a HELLO drawn at (10, 10) in size 2
  int beeps = 0;                  // the BIOS bell's tones on the speaker
};

// Runs the editor in mode 15 (no transmit screen of its own) on TxText preset with the lines.
Outcome Edit(const testsupport::TempStationFolder& folder, const std::map<int, std::string>& preset,
             const std::string& keys, const std::string& chosen = "") {
  Outcome out;
  const int code = transmit::RunInMachine(folder, keys, [&] {
    transmit::StartGraphics();
    ModeNumber = 15;
    // Only the lines named in the preset are written. The tables expect all others to be empty, so
    // they rely on TxText being clear when the callback starts.
    for (const auto& [line, text] : preset) TxText[line] = text;
    ChosenFileName = chosen;
    // Neither 0 nor 1, the two results the tests expect, so an editor that left ChooserResult
    // alone would be noticed.
    ChooserResult = 7;
    EditComposition();
    for (int j = 1; j <= kTxTextLines; ++j) out.lines[j] = TxText[j];
    out.key = LastKey;
    out.chooser_result = ChooserResult;
    out.graphics = pc::GraphicsActive();
    out.chosen = ChosenFileName;
    if (out.graphics) out.hello_pixel = transmit::PixelWord(11, 12);
    // Counts the moments the speaker is switched on at the 800 Hz divisor, 1193181 / 800 = 1491 in
    // whole numbers; other tones and switch-offs add 0.
    for (const pc::ToneEvent& e : pc::SpeakerTimeline()) out.beeps += e.on && e.divisor == 1193181 / 800;
  });
  // A non-fatal check, because ASSERT_EQ cannot be used in a function that returns a value.
  EXPECT_EQ(code, 0);
  return out;
}

std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

TEST(EditComposition, KeyScriptsGiveTheseLines) {
  const std::string forty = Repeat("ABCDEFGHIJ", 4);
  const std::string full = "1;1;1;0;0;" + forty;  // 50 characters, the last 10 beyond the field
  const std::string downs = Repeat("key Down; ", 14);
  // A bare text is completed with the prefix 2;255;256;0;0; and a bare picture name with #0;0;0;
  // instead. The text prefix is 14 characters and a line holds 50, so of 40 typed letters the
  // first 36 remain. Lines that already have semicolons get no prefix, even one as short as <;1>.
  // In the Ins row, X goes in front to give X1;1;1;0;0;AB, then Y overwrites the 1 behind it.
  struct Case {
    const char* what;
    std::map<int, std::string> preset;
    std::string keys;
    std::map<int, std::string> expected;  // every other line empty
  } cases[] = {
      {"a bare text", {}, "type \"HELLO\\r\"; key F9", {{1, "2;255;256;0;0;HELLO"}}},
      {"a bare picture name, upper-cased",
       {},
       "type \"#e:\\\\pic\\\\face.bmp\\r\"; key F9",
       {{1, "#0;0;0;E:\\PIC\\FACE.BMP"}}},
      {"an item marker, cut to its two characters", {}, "type \"@cxyz\\r\"; key F9", {{1, "2;255;256;0;0;@C"}}},
      {"40 characters fill the field, the 41st is not kept",
       {},
       "type \"" + forty + "K\\r\"; key F9",
       {{1, "2;255;256;0;0;" + forty.substr(0, 36)}}},
      {"Up on line 1 stays there",
       {{1, "1;1;1;0;0;A"}, {2, "1;1;1;0;0;W"}},
       "key Up; key End; type \"B\"; key Enter; key F9",
       {{1, "1;1;1;0;0;AB"}, {2, "1;1;1;0;0;W"}}},
      {"Down on line 15 stays there",
       {{15, "1;1;1;0;0;Y"}},
       downs + "key Down; key End; type \"Z\"; key F9",
       {{15, "1;1;1;0;0;YZ"}}},
      {"Enter on line 15 goes on at line 1",
       {{1, "1;1;1;0;0;A"}},
       downs + "key Enter; key End; type \"Q\"; key F9",
       {{1, "1;1;1;0;0;AQ"}}},
      {"F8 on line 4 empties it and every line below",
       {{1, "1;1;1;0;0;L1"}, {2, "1;1;1;0;0;L2"}, {3, "1;1;1;0;0;L3"}, {4, "1;1;1;0;0;L4"}, {9, "1;1;1;0;0;L9"}},
       "key Down; key Down; key Down; key F8",
       {{1, "1;1;1;0;0;L1"}, {2, "1;1;1;0;0;L2"}, {3, "1;1;1;0;0;L3"}}},
      {"F5 empties the buffer and starts again",
       {{1, "1;1;1;0;0;OLD"}, {5, "1;1;1;0;0;OLD"}},
       "key F5; type \"NEW\\r\"; key F9",
       {{1, "2;255;256;0;0;NEW"}}},
      {"Backspace mid-line does nothing, Del removes the next character, Backspace at the end the last",
       {{1, "1;1;1;0;0;ABC"}},
       "key Home; key Right; key Backspace; key Del; key End; key Backspace; key F9",
       {{1, "11;1;0;0;AB"}}},
      {"Ins inserts, a second Ins overwrites again",
       {{1, "1;1;1;0;0;AB"}},
       "key Ins; key Home; type \"X\"; key Ins; type \"Y\"; key F9",
       {{1, "XY;1;1;0;0;AB"}}},
      {"Left and Right stop at the ends",
       {{1, "1;1"}},
       "key Left; type \"<\"; key End; key Right; type \">\"; key F9",
       {{1, "<;1>"}}},
      {"Home goes back to the start of the line",
       {{1, "1;1;1;0;0;AB"}},
       "key End; key Home; type \"X\"; key F9",
       {{1, "X;1;1;0;0;AB"}}},
      {"a line longer than the field is kept whole when the caret passes over it",
       {{1, full}, {2, full}},
       "key Down; key Down; key Up; key Enter; key F9",
       {{1, full}, {2, full}}},
      {"an edit within the field keeps the line's end",
       {{1, full}},
       "key Home; type \"X\"; key F9",
       {{1, "X" + full.substr(1)}}},
      {"Backspace at the field's end takes the line's last character",
       {{1, full}},
       "key End; key Backspace; key Backspace; key F9",
       {{1, full.substr(0, 48)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempStationFolder folder;
    transmit::PrepareFolder(folder);
    const Outcome out = Edit(folder, c.preset, c.keys);
    for (int j = 1; j <= kTxTextLines; ++j) {
      const auto it = c.expected.find(j);
      // A line missing from the table must be empty, so a key that wrote to the wrong line fails
      // too.
      EXPECT_EQ(out.lines[j], it == c.expected.end() ? "" : it->second) << "line " << j;
    }
    // F8 and F9 end with the composition drawn; modes 15 and 16 leave F9 for the section.
    EXPECT_TRUE(out.graphics);
    // Character 0 marks an extended key and code 67 is F9. The F8 row must leave it as well,
    // though its script has no F9.
    EXPECT_EQ(out.key.character, 0);
    EXPECT_EQ(out.key.code, 67);
    EXPECT_EQ(out.chooser_result, 1);
    EXPECT_EQ(TransmitDone, 0);
  }
}

// A full line (50 characters) takes no more characters: typed at its end or inserted, each is
// refused with the bell and the line stays as it was; overwriting still works.
TEST(EditComposition, AFullLineRefusesCharactersAudibly) {
  testsupport::TempStationFolder folder;
  transmit::PrepareFolder(folder);
  const std::string full = "1;1;1;0;0;" + Repeat("ABCDEFGHIJ", 4);
  const Outcome appended = Edit(folder, {{1, full}}, "key End; type \"XY\"; key F9");
  EXPECT_EQ(appended.lines[1], full);
  EXPECT_EQ(appended.beeps, 2);
  // In insert mode X finds no room and sounds the bell once. The second Ins returns to
  // overwriting, where Z replaces the leading 1 without changing the length.
  const Outcome inserted = Edit(folder, {{1, full}}, "key Ins; key Home; type \"X\"; key Ins; type \"Z\"; key F9");
  EXPECT_EQ(inserted.lines[1], "Z" + full.substr(1));
  EXPECT_EQ(inserted.beeps, 1);
  // The edge from the other side: 49 characters leave room for exactly one more, without the bell.
  const Outcome room = Edit(folder, {{1, full.substr(0, 49)}}, "key End; type \"X\"; key F9");
  EXPECT_EQ(room.lines[1], full.substr(0, 49) + "X");
  EXPECT_EQ(room.beeps, 0);
}

TEST(EditComposition, HelloIsDrawnAfterF9AndEscLeavesWithF1) {
  testsupport::TempStationFolder folder;
  transmit::PrepareFolder(folder);
  const Outcome drawn = Edit(folder, {}, "type \"HELLO\\r\"; key F9");
  // HELLO is typed without a colour; completion puts 255 in the second field, and the pixel must
  // have that colour.
  EXPECT_EQ(drawn.hello_pixel, ColorNumberToRgb15(255));

  // The caller cannot tell these keys apart: each leaves F1 (code 59) as the last key and chooser
  // result 0, where F9 leaves 67 and 1.
  for (const char* leave : {"key Esc", "key Alt-Q", "key F1"}) {
    SCOPED_TRACE(leave);
    const Outcome left = Edit(folder, {}, std::string("type \"abc\"; ") + leave);
    EXPECT_EQ(left.lines[1], "abc");  // no completion on the way out
    EXPECT_FALSE(left.graphics);
    EXPECT_EQ(left.key.character, 0);
    EXPECT_EQ(left.key.code, 59);
    EXPECT_EQ(left.chooser_result, 0);
  }
}

TEST(EditComposition, InsIsShownWhileInserting) {
  testsupport::TempStationFolder folder;
  transmit::PrepareFolder(folder);
  const std::string on = (folder / "on.txt").string(), off = (folder / "off.txt").string();
  // The script's text command writes the screen to the given file, here once with inserting on and
  // once after the second Ins has ended it.
  Edit(folder, {}, "key Ins; text " + on + "; key Ins; text " + off + "; key F9");
  const std::string with = folder.ReadFile("on.txt"), without = folder.ReadFile("off.txt");
  const auto first_line = [](const std::string& s) { return s.substr(0, s.find('\n')); };
  // INS must stand in columns 75 to 77, counted from 0, with nothing after it. A row shorter than
  // 75 makes substr throw, which fails the test too.
  EXPECT_EQ(first_line(with).substr(75), "INS");
  EXPECT_EQ(first_line(without).find("INS"), std::string::npos);
}

TEST(SaveStxFile, AltSWritesFifteenLinesIntoTheModesFolder) {
  testsupport::TempStationFolder folder;
  transmit::PrepareFolder(folder);
  fs::create_directory(folder / "TEXT");
  const Outcome out = Edit(folder, {{3, "1;2;3;4;5;THREE"}}, "type \"HELLO\"; key Alt-S; type \"test\\r\"; key F9");
  EXPECT_EQ(out.chosen, "TEST.STX");
  std::string expected = "HELLO\r\n\r\n1;2;3;4;5;THREE\r\n";
  for (int j = 4; j <= kTxTextLines; ++j) expected += "\r\n";
  EXPECT_EQ(folder.ReadFile("TEXT/TEST.STX"), expected);
  EXPECT_EQ(out.lines[1], "2;255;256;0;0;HELLO");

  // Saving again under the name offered keeps it; a name that would leave the station folder
  // or has no folder is refused with a message and nothing is written.
  const Outcome again = Edit(folder, {{1, "1;1;1;0;0;X"}}, "key Alt-S; key Enter; key F9", "TEST.STX");
  EXPECT_EQ(again.chosen, "TEST.STX");
  // The 11 characters of the line plus CR and LF make 13.
  EXPECT_EQ(folder.ReadFile("TEXT/TEST.STX").substr(0, 13), "1;1;1;0;0;X\r\n");
  const std::string message = (folder / "refused.txt").string();
  // The backslashes are escaped twice, for C++ and for the script's quoted text, so the first name
  // typed is ..\..\OUT. The last one is an empty name.
  for (const char* name : {"..\\\\..\\\\OUT", "NOFOLDER\\\\X", ""}) {
    SCOPED_TRACE(name);
    // The screen is written out while the message stands; then Enter dismisses it and F9 goes to
    // the editor.
    const Outcome refused =
        Edit(folder, {}, std::string("key Alt-S; type \"") + name + "\\r\"; text " + message + "; key Enter; key F9");
    EXPECT_NE(folder.ReadFile("refused.txt").find("Cannot save"), std::string::npos);
    EXPECT_TRUE(refused.graphics);
  }
  // Counted from TEXT, two levels up is the parent of the station folder; counted from the station
  // folder it is one level higher. Both places are checked.
  EXPECT_FALSE(fs::exists(folder.path().parent_path() / "OUT.STX"));
  EXPECT_FALSE(fs::exists(folder.path().parent_path().parent_path() / "OUT.STX"));
}

// Lines of any content are drawn, or left out, without harm.
TEST(EditComposition, HostileLinesAreDrawnWithoutHarm) {
  testsupport::TempStationFolder folder;
  transmit::PrepareFolder(folder);
  std::string bytes;
  for (int i = 1; i < 256; i += 5) bytes.push_back(static_cast<char>(i));
  // The numbers reach both ends of the signed 16-bit range and, with 99999, go beyond it; other
  // lines lack fields or hold nothing but separators or markers.
  const std::map<int, std::string> lines = {{1, "#"},
                                            {2, "@"},
                                            {3, "#;;;"},
                                            {4, "@B"},
                                            {5, Repeat(";", 50)},
                                            {6, "#0;0;0;..\\..\\X.BMP"},
                                            {7, bytes.substr(0, 50)},
                                            {8, "1;1;1;-32768;-32768;X"},
                                            {9, "99999;99999;99999;99999;99999;@B"},
                                            {10, "37;255;1;32767;32767;EDGE"},
                                            {11, "#-32768;-32768;4;*[9]$"},
                                            {12, "2;255;0;0;0;TEXT #1"},
                                            {13, "1;1;1;1;1;@X@C@B"},
                                            {14, "#1;1;1;@C"},
                                            {15, std::string(50, '\xAB')}};
  const Outcome out = Edit(folder, lines, "key F9");
  // The picture itself is not compared; Edit has already checked that the run ended with code 0.
  EXPECT_TRUE(out.graphics);
}

}  // namespace
}  // namespace station
