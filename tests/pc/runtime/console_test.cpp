#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "pc/pit.h"
#include "pc/runtime.h"
#include "pc/video.h"

namespace pc {
namespace {

class Console : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(Options{}); }
  void TearDown() override {
    SetGraphicsRenderer(nullptr);
    SetGraphicsTeletype(nullptr);
  }
  static void Fresh(const Options& o) {
    ResetMachineForTest(ClockKind::kSimulated);
    InitBios(o);
    InitRuntime(o);
  }
  static std::string Row(int y) {
    std::string s;
    for (int x = 1; x <= kTextColumns; ++x) s.push_back(static_cast<char>(TextCell(x, y) & 0xFF));
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  static void ProgramChannel0(std::uint32_t divisor) {
    OutPort(0x43, 0x36);
    OutPort(0x40, divisor & 0xFF);
    OutPort(0x40, (divisor >> 8) & 0xFF);
  }
};

TEST_F(Console, KeyPressedPeeksAndExtendedKeysComeAsZeroThenCode) {
  EXPECT_FALSE(KeyPressed());
  PushKey('a', 30);
  PushKey(0, 59);
  const Time before = Now();
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(Now() - before, cost::kKeyboardPoll);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(KeysWaiting(), 2);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());  // the code half is still to come
  EXPECT_EQ(ReadKey(), 59);
  EXPECT_FALSE(KeyPressed());
}

TEST_F(Console, TypeAheadHoldsFifteenKeysInOrder) {
  for (int i = 0; i < 20; ++i) PushKey(static_cast<std::uint8_t>('a' + i), 0);
  EXPECT_EQ(KeysWaiting(), 15);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(ReadKey(), 'a' + i);
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(Console, BiosKeyboardServices) {
  Registers r;
  r.ax = 0x0100;
  Intr(0x16, r);
  EXPECT_TRUE(r.flags & 0x40) << "ZF set: no key";
  PushKey(0, 72);
  r = Registers{};
  r.ax = 0x0100;
  Intr(0x16, r);
  EXPECT_FALSE(r.flags & 0x40);
  EXPECT_EQ(r.ax, 72 << 8);
  EXPECT_EQ(KeysWaiting(), 1);  // status does not take the key
  r.ax = 0x0000;
  Intr(0x16, r);
  EXPECT_EQ(r.ax, 72 << 8);
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(Console, TextColoursKeepTheirBits) {
  struct Case {
    std::uint8_t background, color, attr;
  } cases[] = {{0, 255, 0x8F}, {1, 255, 0x9F}, {2, 0x80, 0xA0}, {15, 14, 0x7E}, {7, 16, 0x70}, {1, 10, 0x1A}};
  for (const Case& c : cases) {
    TextAttr = 0x07;
    TextBackground(c.background);
    TextColor(c.color);
    EXPECT_EQ(TextAttr, c.attr) << int(c.background) << "/" << int(c.color);
  }
}

TEST_F(Console, WriteHandlesBackspaceReturnAndLineFeed) {
  TextColor(14);
  TextBackground(1);
  GotoXY(10, 3);
  Write("abc\b\bX");
  EXPECT_EQ(Row(3), std::string(9, ' ') + "aXc");
  EXPECT_EQ(WhereX(), 12);
  EXPECT_EQ(TextCell(11, 3), 0x1E00 | 'X');
  Write("\rY\nZ");
  EXPECT_EQ(Row(3), "Y" + std::string(8, ' ') + "aXc");
  EXPECT_EQ(Row(4), " Z");  // LF keeps the column
  EXPECT_EQ(WhereY(), 4);
  EXPECT_EQ(WhereX(), 3);
  GotoXY(1, 1);
  Write("\b");  // not past the left edge
  EXPECT_EQ(WhereX(), 1);
}

TEST_F(Console, GotoXYIgnoresPositionsOffTheScreen) {
  GotoXY(5, 6);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 1}, {81, 1}, {1, 0}, {1, 26}}) {
    GotoXY(x, y);
    EXPECT_EQ(WhereX(), 5);
    EXPECT_EQ(WhereY(), 6);
  }
  GotoXY(80, 25);
  EXPECT_EQ(WhereX(), 80);
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(Console, WritingOnTheLastRowScrollsInTheCurrentBackground) {
  GotoXY(1, 1);
  Write("top");
  GotoXY(1, 2);
  Write("second");
  GotoXY(1, 25);
  TextBackground(2);
  Writeln("bottom");
  EXPECT_EQ(Row(1), "second");
  EXPECT_EQ(Row(24), "bottom");
  EXPECT_EQ(TextCell(1, 25), 0x2700 | ' ');
  EXPECT_EQ(WhereY(), 25);
  // Filling the last column of the last row scrolls as well.
  GotoXY(80, 25);
  Write("!");
  EXPECT_EQ(Row(24).back(), '!');
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(Console, ClrScrAndClrEolFillWithTheBackground) {
  Write("hello");
  TextBackground(1);
  TextColor(15);
  ClrScr();
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{1, 1}, {80, 25}, {40, 12}}) EXPECT_EQ(TextCell(x, y), 0x1F20);
  TextBackground(0);
  GotoXY(78, 4);
  ClrEol();
  EXPECT_EQ(TextCell(77, 4), 0x1F20);
  EXPECT_EQ(TextCell(78, 4), 0x0F20);
  EXPECT_EQ(TextCell(80, 4), 0x0F20);
  EXPECT_EQ(WhereX(), 78);
}

TEST_F(Console, BellBeepsOnTheSpeakerAndLeavesTheGateAsItWas) {
  const Time start = Now();
  Write("\a");
  const auto& tl = SpeakerTimeline();
  ASSERT_EQ(tl.size(), 2u);
  EXPECT_TRUE(tl[0].on);
  EXPECT_NEAR(1193181.0 / tl[0].divisor, 800.0, 1.0);
  EXPECT_FALSE(tl[1].on);
  EXPECT_NEAR(ToSeconds(tl[1].t - tl[0].t), 0.1, 0.001);
  EXPECT_GE(Now() - start, FromMillis(100));
  EXPECT_EQ(InPort(0x61) & 3, 0);
  EXPECT_EQ(TextCell(1, 1) & 0xFF, ' ');  // nothing written
}

TEST_F(Console, SoundProgramsChannelTwoAndNoSoundStopsIt) {
  Sound(18);  // too low: ignored
  EXPECT_TRUE(SpeakerTimeline().empty());
  Sound(1200);
  Delay(10);
  Sound(1500);  // gate already on: only the divisor changes
  Delay(10);
  NoSound();
  const auto& tl = SpeakerTimeline();
  ASSERT_EQ(tl.size(), 3u);
  EXPECT_TRUE(tl[0].on);
  EXPECT_EQ(tl[0].divisor, 1193181u / 1200);
  EXPECT_TRUE(tl[1].on);
  EXPECT_EQ(tl[1].divisor, 1193181u / 1500);
  EXPECT_FALSE(tl[2].on);
  EXPECT_EQ(InPort(0x61) & 3, 0);
  Sound(19);
  EXPECT_EQ(SpeakerTimeline().back().divisor, 1193181u / 19);
}

// Counts what reaches the timer's command port (instead of the timer).
class CommandSpy : public PortDevice {
 public:
  std::vector<std::uint8_t> commands;
  std::uint8_t In(std::uint16_t) override { return 0xFF; }
  void Out(std::uint16_t, std::uint8_t value) override { commands.push_back(value); }
};

TEST_F(Console, SoundSendsTheModeCommandOnlyWhenTheGateWasOff) {
  CommandSpy spy;
  RegisterPorts(0x43, 0x43, &spy);
  Sound(1200);
  Sound(1500);
  Sound(10);
  EXPECT_EQ(spy.commands, std::vector<std::uint8_t>{0xB6});
  NoSound();
  Sound(800);
  EXPECT_EQ(spy.commands, (std::vector<std::uint8_t>{0xB6, 0xB6}));
  UnregisterPorts(0x43, 0x43);
}

TEST_F(Console, DelayIsMachineMillisecondsWhateverTheTimerRate) {
  for (std::uint32_t divisor : {65535u, 37289u, 1024u}) {
    ProgramChannel0(divisor);
    const Time start = Now();
    Delay(250);
    EXPECT_NEAR(ToSeconds(Now() - start), 0.25, 1e-5) << divisor;
  }
}

TEST_F(Console, ValReadsIntegersAndReportsTheBadPosition) {
  struct Case {
    const char* text;
    long value;
    int code;
  } cases[] = {
      {"12", 12, 0},         {"   42", 42, 0},
      {"-7", -7, 0},         {"+5", 5, 0},
      {"$1F", 31, 0},        {"$ff", 255, 0},
      {"-$10", -16, 0},      {"$FFFFFFFF", -1, 0},
      {"12a", 0, 3},         {"", 0, 1},
      {"   ", 0, 4},         {"-", 0, 2},
      {"$", 0, 2},           {"1 ", 0, 2},
      {"x", 0, 1},           {"2147483647", 2147483647, 0},
      {"2147483648", 0, 10}, {"-2147483648", -2147483647L - 1, 0},
      {"$G", 0, 2},
  };
  for (const Case& c : cases) {
    int code = -1;
    EXPECT_EQ(Val(c.text, &code), c.value) << '"' << c.text << '"';
    EXPECT_EQ(code, c.code) << '"' << c.text << '"';
  }
}

TEST_F(Console, RealsAndFieldWidths) {
  int code = -1;
  EXPECT_DOUBLE_EQ(ValReal(" 1.5", &code), 1.5);
  EXPECT_EQ(code, 0);
  EXPECT_DOUBLE_EQ(ValReal("2.5e2", &code), 250.0);
  EXPECT_EQ(ValReal("1.", &code), 0.0);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(Str(42, 5), "   42");
  EXPECT_EQ(Str(-42), "-42");
  EXPECT_EQ(Str(123456, 3), "123456");
  EXPECT_EQ(Str(0, -3), "0");
  EXPECT_EQ(Str(-9, 3), " -9");
  EXPECT_EQ(Str(std::numeric_limits<long>::min(), 21), " -9223372036854775808");
  EXPECT_EQ(StrReal(3.14159, 8, 2), "    3.14");
  EXPECT_EQ(StrReal(-0.5, 0, 2), "-0.50");
}

TEST_F(Console, RandomStaysInRange) {
  Randomize();
  for (int i = 0; i < 1000; ++i) {
    const int r = Random(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
    const double d = RandomReal();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
  EXPECT_EQ(Random(0), 0);
}

TEST_F(Console, ReadLnEchoesEditsAndStopsAtTheLimit) {
  struct Case {
    std::string keys;
    int limit;
    std::string line;
  } cases[] = {{"ab\bc\r", 255, "ac"},
               {"\b\bx\r", 255, "x"},
               {"abcd\r", 2, "ab"},
               {"ab\b\bcd\r", 3, "cd"},
               {"\r", 40, ""},
               {"a\x1b"
                "b\r",
                9, "ab"}};
  for (const Case& c : cases) {
    Fresh(Options{});
    GotoXY(43, 24);
    for (char k : c.keys) PushKey(static_cast<std::uint8_t>(k), 0);
    EXPECT_EQ(ReadLn(c.limit), c.line);
    std::string shown;
    for (int x = 43; x < 43 + static_cast<int>(c.line.size()); ++x) shown.push_back(static_cast<char>(TextCell(x, 24)));
    EXPECT_EQ(shown, c.line);
    EXPECT_EQ(TextCell(43 + static_cast<int>(c.line.size()), 24) & 0xFF, ' ') << "erased by backspace";
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 25);
  }
}

TEST_F(Console, ReadLnSkipsExtendedKeys) {
  PushKey('1', 2);
  PushKey(0, 75);  // Left: its code 75 ("K") must not land in the line
  PushKey('2', 3);
  PushKey(13, 28);
  EXPECT_EQ(ReadLn(), "12");
}

TEST_F(Console, VideoServicesKeepModeAndCursorShape) {
  Registers r;
  r.ax = 0x0F00;
  Intr(0x10, r);
  EXPECT_EQ(r.al(), 3);
  EXPECT_EQ(r.ah(), 80);
  GotoXY(7, 9);
  r.ax = 0x0300;
  Intr(0x10, r);
  EXPECT_EQ(r.cx, 0x0607);
  EXPECT_EQ(r.dx, (8 << 8) | 6);
  r.ax = 0x0100;
  r.cx = 0x2000;
  Intr(0x10, r);
  EXPECT_EQ(CursorShape(), 0x2000);
  Write("x");
  r.ax = 0x0003;  // mode 3 again: cleared, cursor home, normal shape
  Intr(0x10, r);
  EXPECT_EQ(CursorShape(), 0x0607);
  EXPECT_EQ(TextCell(7, 9), 0x0720);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

TEST_F(Console, MonochromeStartMode) {
  Options o;
  o.Set("text-mode", "mono");
  Fresh(o);
  EXPECT_EQ(StartupVideoMode(), 7);
  Registers r;
  r.ax = 0x0F00;
  Intr(0x10, r);
  EXPECT_EQ(r.al(), 7);
  Fresh(Options{});
  EXPECT_EQ(StartupVideoMode(), 3);
}

TEST_F(Console, TextFrameShowsColoursAndBlinkingCellsVisible) {
  TextBackground(1);
  TextColor(255);
  ClrScr();
  GotoXY(2, 1);
  Write("\xDB");  // full block, blinking bright white
  const Frame f = CaptureFrame();
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 400);
  auto at = [&](int x, int y) { return f.rgb[static_cast<std::size_t>(y * f.width + x)]; };
  EXPECT_EQ(at(0, 0), 0x0000AAu);   // blue background of a blank
  EXPECT_EQ(at(12, 8), 0xFFFFFFu);  // inside the block
  EXPECT_EQ(at(639, 399), 0x0000AAu);
  // Line characters reach the cell edges: the double horizontal line touches both sides.
  GotoXY(1, 2);
  Write("\xCD");
  const Frame g = CaptureFrame();
  int lit_left = 0, lit_right = 0;
  for (int y = 16; y < 32; ++y) {
    lit_left += g.rgb[static_cast<std::size_t>(y * 640)] == 0xFFFFFFu;
    lit_right += g.rgb[static_cast<std::size_t>(y * 640 + 7)] == 0xFFFFFFu;
  }
  EXPECT_EQ(lit_left, 2);
  EXPECT_EQ(lit_right, 2);
}

TEST_F(Console, OutputWhileGraphicsAreOnGoesToTheGraphicsTeletype) {
  std::string seen;
  SetGraphicsRenderer([](Frame& f) {
    f.width = 2;
    f.height = 1;
    f.rgb = {0x123456, 0};
  });
  SetGraphicsTeletype([&seen](std::uint8_t ch) { seen.push_back(static_cast<char>(ch)); });
  GotoXY(1, 1);
  DirectVideo = false;
  Write("H");
  DirectVideo = true;  // either way
  Writeln("i\a");
  EXPECT_EQ(seen, "Hi\r\n");  // the bell is the BIOS's own
  EXPECT_EQ(SpeakerTimeline().size(), 2u);
  EXPECT_EQ(TextCell(1, 1), 0x0720);  // the text screen is untouched
  EXPECT_EQ(WhereY(), 2);
  EXPECT_EQ(CaptureFrame().rgb[0], 0x123456u);
  SetGraphicsRenderer(nullptr);
  Write("T");
  EXPECT_EQ(seen, "Hi\r\n");
  EXPECT_EQ(TextCell(1, 2) & 0xFF, 'T');
}

}  // namespace
}  // namespace pc
