#include "common/textscreen/textscreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "pc/pit.h"
#include "pc/runtime.h"

namespace textscreen {
namespace {

class TextScreen : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override { pc::SetKeyboardPollHook(nullptr); }
  static void Fresh() {
    pc::ResetMachineForTest(pc::ClockKind::kSimulated);
    pc::InitBios(pc::Options{});
    pc::InitRuntime(pc::Options{});
  }
  static std::string Row(int y) {
    std::string s;
    for (int x = 1; x <= pc::kTextColumns; ++x) s.push_back(static_cast<char>(pc::TextCell(x, y) & 0xFF));
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  static void Press(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
      auto k = pc::KeyByName(n);
      ASSERT_TRUE(k.has_value()) << n;
      pc::PushKey(k->character, k->scan);
    }
  }
  static void ProgramChannel0(std::uint32_t divisor) {
    pc::OutPort(0x43, 0x36);
    pc::OutPort(0x40, divisor & 0xFF);
    pc::OutPort(0x40, (divisor >> 8) & 0xFF);
  }
};

TEST_F(TextScreen, UpcaseNameRaisesLettersBracesAndNationalLetters) {
  EXPECT_EQ(UpcaseName("abz{|}\x91\x9B\x86"), "ABZ[\\]\x92\x9D\x8F");
  EXPECT_EQ(UpcaseName("Pic_01.bmp~ \x92\x81"), "PIC_01.BMP~ \x92\x81");  // ~ and other bytes stay
  EXPECT_EQ(UpcaseName(std::string(300, 'a')), std::string(255, 'A'));
}

TEST_F(TextScreen, ReadKeyPairFillsTheKeyRecord) {
  Press({"x", "F10"});
  ReadKeyPair();
  EXPECT_EQ(EditKeyChar, 'x');
  EXPECT_EQ(EditKeyScan, 0);
  EXPECT_EQ(EditKeyExtended, 0);
  ReadKeyPair();
  EXPECT_EQ(EditKeyChar, 0);
  EXPECT_EQ(EditKeyScan, 68);
  EXPECT_EQ(EditKeyExtended, 1);
}

TEST_F(TextScreen, WriteLineAtCentresOrClearsFromTheColumn) {
  pc::GotoXY(1, 5);
  pc::Write(std::string(80, '#'));
  pc::TextBackground(1);
  WriteLineAt(0, 5, std::string(25, 'c'));
  EXPECT_EQ(Row(5), std::string(27, ' ') + std::string(25, 'c'));
  EXPECT_EQ(pc::TextCell(1, 5), 0x1720);
  EXPECT_EQ(pc::TextCell(80, 5), 0x1720);
  pc::GotoXY(1, 6);
  pc::Write(std::string(80, '#'));
  WriteLineAt(10, 6, "at ten");
  EXPECT_EQ(Row(6), std::string(9, '#') + "at ten");
  WriteLineAt(0, 7, "odd");  // 40 - 3 div 2 = 39
  EXPECT_EQ(Row(7), std::string(38, ' ') + "odd");
}

TEST_F(TextScreen, EditLineFollowsItsKeys) {
  struct Case {
    const char* what;
    std::uint8_t width, position;
    std::string initial;
    std::vector<std::string> keys;
    std::string exit_chars, exit_codes;
    std::string result;
    int final_position;
    std::uint8_t end_char, end_scan;
  } cases[] = {
      {"long default, Enter at once", 5, 0, "ABCDEFGH", {"Enter"}, "", "", "ABCDEFGH", 0, 13, 0},
      {"cursor reaching the width cuts", 3, 2, "ABCDEF", {"Right", "Enter"}, "", "", "ABC", 3, 13, 0},
      {"backspace in an empty field", 10, 0, "", {"Backspace", "Backspace", "Enter"}, "", "", "", 0, 13, 0},
      {"typing beyond the width", 3, 0, "", {"a", "b", "c", "d", "e", "Enter"}, "", "", "abc", 3, 13, 0},
      {"overwrite inside", 10, 0, "hello", {"J", "Enter"}, "", "", "Jello", 1, 13, 0},
      {"insert inside", 10, 0, "ab", {"Ins", "X", "Enter"}, "", "", "Xab", 1, 13, 0},
      {"insert off again", 10, 0, "ab", {"Ins", "Ins", "X", "Enter"}, "", "", "Xb", 1, 13, 0},
      {"left, left, delete", 10, 3, "abc", {"Left", "Left", "Del", "Enter"}, "", "", "ac", 1, 13, 0},
      {"right stops at the end", 10, 0, "ab", {"Right", "Right", "Right", "Enter"}, "", "", "ab", 2, 13, 0},
      {"left stops at the start", 10, 1, "ab", {"Left", "Left", "Enter"}, "", "", "ab", 0, 13, 0},
      {"home", 10, 2, "ab", {"Home", "Z", "Enter"}, "", "", "Zb", 1, 13, 0},
      {"delete at the end", 10, 2, "ab", {"Del", "Enter"}, "", "", "ab", 2, 13, 0},
      {"backspace inside does nothing", 10, 1, "abc", {"Backspace", "Enter"}, "", "", "abc", 1, 13, 0},
      {"backspace at the end", 10, 3, "abc", {"Backspace", "Backspace", "Enter"}, "", "", "a", 1, 13, 0},
      {"append at the end", 10, 2, "ab", {"c", "Enter"}, "", "", "abc", 3, 13, 0},
      {"control characters ignored", 10, 0, "", {"Ctrl-A", "Tab", "Enter"}, "", "", "", 0, 13, 0},
      {"position beyond the width", 4, 9, "ab", {"Enter"}, "", "", "ab", 4, 13, 0},
      {"exit character", 10, 0, "", {"x", "Esc"}, "\x1b", "", "x", 1, 27, 0},
      {"exit code", 10, 0, "keep", {"Up"}, "", "\x48\x50", "keep", 0, 0, 72},
      {"unlisted extended key", 10, 0, "", {"F1", "Enter"}, "", "\x48", "", 0, 13, 0},
  };
  for (const Case& c : cases) {
    Fresh();
    Press(c.keys);
    const std::string got = EditLine(5, 10, c.width, c.position, "Name: ", c.initial, c.exit_chars, c.exit_codes);
    EXPECT_EQ(got, c.result) << c.what;
    EXPECT_EQ(pc::WhereX() - 11, c.final_position) << c.what;
    EXPECT_EQ(pc::WhereY(), 10) << c.what;
    EXPECT_EQ(EditKeyChar, c.end_char) << c.what;
    EXPECT_EQ(EditKeyScan, c.end_scan) << c.what;
    EXPECT_EQ(EditKeyExtended, c.end_char == 0 ? 1 : 0) << c.what;
    EXPECT_FALSE(pc::KeyWaiting()) << c.what;
  }
}

TEST_F(TextScreen, EditLineShowsThePromptAndText) {
  Press({"Enter"});
  EditLine(5, 10, 3, 0, "Name: ", "ABCDEFGH", "", "");
  EXPECT_EQ(Row(10), "    Name: ABCDEFGH");
  Fresh();
  Press({"Backspace", "Enter"});
  pc::GotoXY(1, 3);
  pc::Write("xxxxxxxxxxxxxx");
  EditLine(1, 3, 8, 4, "> ", "abcd", "", "");
  EXPECT_EQ(Row(3), "> abc  xxxxxxx");  // the blank behind the text erases the old last character
}

std::vector<std::uint16_t> g_shapes;

TEST_F(TextScreen, InsertModeShowsABlockCursorAndEditLineRestoresTheShape) {
  g_shapes.clear();
  pc::SetKeyboardPollHook([] { g_shapes.push_back(pc::CursorShape()); });
  Press({"Ins", "a", "Ins", "Enter"});
  EditLine(1, 1, 10, 0, "", "", "", "");
  // One poll for every key half read: Ins (2), a, Ins (2), Enter.
  ASSERT_GE(g_shapes.size(), 4u);
  EXPECT_EQ(g_shapes.front(), 0x0607);
  EXPECT_NE(std::find(g_shapes.begin(), g_shapes.end(), 0x0007), g_shapes.end());
  EXPECT_EQ(g_shapes.back(), 0x0607);
  EXPECT_EQ(pc::CursorShape(), 0x0607);
  // Leaving while inserting also gives the shape back.
  Press({"Ins", "Enter"});
  EditLine(1, 1, 10, 0, "", "", "", "");
  EXPECT_EQ(pc::CursorShape(), 0x0607);
}

TEST_F(TextScreen, HideAndRestoreCursor) {
  pc::Registers r;
  r.ax = 0x0100;
  r.cx = 0x0B0C;
  pc::Intr(0x10, r);
  HideCursor();
  EXPECT_EQ(pc::CursorShape(), 0x2000);
  EXPECT_EQ(SavedCursorShape, 0x0B0C);
  RestoreCursor();
  EXPECT_EQ(pc::CursorShape(), 0x0B0C);
}

TEST_F(TextScreen, WaitSecondsOrKeyCountsNineteenTicksASecond) {
  struct Case {
    std::uint32_t divisor;
    double seconds;
  } cases[] = {{65535, 5.27}, {37289, 3.0}};
  for (const Case& c : cases) {
    Fresh();
    ProgramChannel0(c.divisor);
    pc::SetBiosTickWord(0);
    const pc::Time start = pc::Now();
    WaitSecondsOrKey(5);
    EXPECT_NEAR(pc::ToSeconds(pc::Now() - start), c.seconds, 0.01) << c.divisor;
    EXPECT_EQ(pc::BiosTickWord(), 96) << "returns once the word exceeds the end";
  }
}

TEST_F(TextScreen, WaitSecondsOrKeyAcrossTheWrapOfTheTickWord) {
  for (std::uint16_t first : {std::uint16_t{65500}, std::uint16_t{65516}, std::uint16_t{65535}}) {
    Fresh();
    ProgramChannel0(1000);
    pc::SetBiosTickWord(first);
    WaitSecondsOrKey(1);
    EXPECT_EQ(static_cast<std::uint16_t>(pc::BiosTickWord() - first), 20) << first;
  }
}

class KeyAt : public pc::EventSource {
 public:
  pc::Time when = pc::kNever;
  pc::Time NextEvent() const override { return when; }
  void Fire(pc::Time) override {
    when = pc::kNever;
    pc::PushKey('q', 16);
  }
};

TEST_F(TextScreen, WaitSecondsOrKeyEndsAtAKeyAndLeavesIt) {
  KeyAt key;
  key.when = pc::FromSeconds(1.5);
  pc::AddEventSource(&key);
  WaitSecondsOrKey(10);
  EXPECT_NEAR(pc::ToSeconds(pc::Now()), 1.5, 0.001);
  EXPECT_EQ(pc::KeysWaiting(), 1);
  pc::RemoveEventSource(&key);
}

}  // namespace
}  // namespace textscreen
