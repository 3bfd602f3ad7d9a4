#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/front/script.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "tests/support/station_folder.h"

namespace pc {
namespace {

TEST(KeyNames, GiveTheBiosCodes) {
  struct Case {
    const char* name;
    std::uint8_t character, scan;
  } cases[] = {
      {"F1", 0, 59},        {"f10", 0, 68},     {"Shift-F1", 0, 84}, {"Shift-F10", 0, 93}, {"Ctrl-F1", 0, 94},
      {"Ctrl-F10", 0, 103}, {"Alt-F1", 0, 104}, {"Alt-F10", 0, 113}, {"F11", 0, 133},      {"F12", 0, 134},
      {"Alt-1", 0, 120},    {"Alt-5", 0, 124},  {"Alt-0", 0, 129},   {"Alt-Q", 0, 16},     {"Alt-Y", 0, 21},
      {"Alt-I", 0, 23},     {"Alt-P", 0, 25},   {"Alt-A", 0, 30},    {"Alt-G", 0, 34},     {"Alt-C", 0, 46},
      {"Alt-N", 0, 49},     {"Alt-T", 0, 20},   {"Home", 0, 71},     {"Up", 0, 72},        {"PgUp", 0, 73},
      {"Left", 0, 75},      {"Right", 0, 77},   {"End", 0, 79},      {"Down", 0, 80},      {"PgDn", 0, 81},
      {"Ins", 0, 82},       {"Del", 0, 83},     {"Enter", 13, 28},   {"Esc", 27, 1},       {"Space", 32, 57},
      {"Backspace", 8, 14}, {"Tab", 9, 15},     {"Ctrl-U", 21, 22},  {"Char-171", 171, 0}, {"Code-59", 0, 59},
      {"a", 'a', 30},       {"M", 'M', 50},     {"0", '0', 11},      {";", ';', 39},
  };
  for (const Case& c : cases) {
    auto k = KeyByName(c.name);
    ASSERT_TRUE(k.has_value()) << c.name;
    EXPECT_EQ(k->character, c.character) << c.name;
    EXPECT_EQ(k->scan, c.scan) << c.name;
  }
  for (const char* bad : {"", "F13", "F0", "Char-256", "Alt-", "Shift-A", "Hyper-F1", "Code-x"}) {
    EXPECT_FALSE(KeyByName(bad).has_value()) << bad;
  }
}

TEST(KeyScriptParser, ReadsCommandsAndTheirTiming) {
  std::vector<ScriptCommand> c;
  std::string error;
  ASSERT_TRUE(
      ParseKeyScript("# title\nwait 2.5\nkey F7; type \"a;\\r\"\nat 10 snap x.png\n\ntext \"my screen.txt\"\n"
                     "wait 1; wait 0.5 end\nwait 3",
                     c, error))
      << error;
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[0].kind, ScriptCommand::Kind::kKeys);
  EXPECT_TRUE(c[0].timed);
  EXPECT_DOUBLE_EQ(c[0].relative_seconds, 2.5);
  EXPECT_EQ(c[0].keys[0].scan, 65);
  EXPECT_FALSE(c[1].timed);
  ASSERT_EQ(c[1].keys.size(), 3u);
  EXPECT_EQ(c[1].keys[1].character, ';');
  EXPECT_EQ(c[1].keys[2].character, 13);
  EXPECT_EQ(c[1].keys[2].scan, 28);
  EXPECT_EQ(c[2].kind, ScriptCommand::Kind::kSnap);
  EXPECT_TRUE(c[2].absolute);
  EXPECT_DOUBLE_EQ(c[2].absolute_seconds, 10);
  EXPECT_EQ(c[2].file, "x.png");
  EXPECT_EQ(c[3].kind, ScriptCommand::Kind::kText);
  EXPECT_EQ(c[3].file, "my screen.txt");
  EXPECT_FALSE(c[3].timed);
  EXPECT_EQ(c[4].kind, ScriptCommand::Kind::kEnd);
  EXPECT_DOUBLE_EQ(c[4].relative_seconds, 1.5);  // waits add up
  EXPECT_EQ(c[5].kind, ScriptCommand::Kind::kNothing);
  EXPECT_DOUBLE_EQ(c[5].relative_seconds, 3);
  EXPECT_EQ(c[4].line, 7);
}

TEST(KeyScriptParser, RejectsMistakesNamingTheLine) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"key F7\npress F8", "line 2: unknown command 'press'"},
      {"key Foo", "line 1: unknown key 'Foo'"},
      {"key", "line 1: 'key' needs a key name"},
      {"wait soon key a", "line 1: 'wait' needs seconds"},
      {"wait -1 key a", "line 1: 'wait' needs seconds"},
      {"type \"abc", "line 1: missing closing quote"},
      {"type \"\"", "line 1: 'type' needs a text"},
      {"snap", "line 1: 'snap' needs a file name"},
      {"end now", "line 1: unexpected 'now'"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, commands, error)) << c.script;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.script << " gave: " << error;
  }
}

// What the programs below saw.
struct Seen {
  std::uint8_t key;
  double at;  // virtual seconds
  int waiting;
};
std::vector<Seen> g_seen;

int RunWithKeys(const std::string& keys, void (*program)(), const std::string& extra_name = {},
                const std::string& extra_value = {}) {
  g_seen.clear();
  Options o;
  o.Set("keys", keys);
  o.Set("dir", std::filesystem::temp_directory_path().string());
  if (!extra_name.empty()) o.Set(extra_name, extra_value);
  return RunProgramWith(o, {"TEST.EXE"}, program);
}

void ReadForever() {
  for (;;) {
    const std::uint8_t k = ReadKey();
    g_seen.push_back({k, ToSeconds(Now()), KeysWaiting()});
  }
}

TEST(KeyScriptDelivery, UntimedKeysComeOneReadAtATimeAndTimedOnesAtTheirTime) {
  const int code = RunWithKeys("type \"ab\"; key F7; wait 2 key Esc; end", ReadForever);
  EXPECT_EQ(code, kExitPowerOff);
  ASSERT_EQ(g_seen.size(), 5u);
  const std::uint8_t keys[] = {'a', 'b', 0, 65, 27};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(g_seen[i].key, keys[i]) << i;
    EXPECT_EQ(g_seen[i].waiting, 0) << "no pile-up " << i;
  }
  EXPECT_LT(g_seen[3].at, 0.001);
  EXPECT_NEAR(g_seen[4].at, g_seen[3].at + 2.0, 0.001);
}

TEST(KeyScriptDelivery, AnExhaustedScriptStopsAWaitingProgram) {
  EXPECT_EQ(RunWithKeys("key x", ReadForever), kExitScriptEnded);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].key, 'x');
}

TEST(KeyScriptDelivery, PollingWithoutReadingGetsNoFurtherKeys) {
  RunWithKeys("key a; key b", [] {
    for (int i = 0; i < 10; ++i) KeyPressed();
    g_seen.push_back({0, 0, KeysWaiting()});
    ReadKey();
    KeyPressed();
    g_seen.push_back({0, 0, KeysWaiting()});
    Halt(0);
  });
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].waiting, 1);
  EXPECT_EQ(g_seen[1].waiting, 1);
}

TEST(KeyScriptDelivery, TimedKeysTypeAheadWhileTheProgramIsBusy) {
  RunWithKeys("wait 0.5 key a; wait 0.5 key b; at 2 key c", [] {
    Delay(3000);
    g_seen.push_back({0, 0, KeysWaiting()});
    Halt(3);
  });
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].waiting, 3);
}

TEST(KeyScriptDelivery, SnapshotsAndTextDumpsCatchTheScreenOfTheirMoment) {
  testsupport::TempStationFolder folder;
  const std::string dir = folder.path().string() + "/";
  const int code = RunWithKeys(
      "text " + dir + "first.txt; key a; snap " + dir + "shot.png; text " + dir + "second.txt; key b",
      [] {
        GotoXY(3, 2);
        Write("before\xDB");
        ReadKey();
        ClrScr();
        Write("after");
        ReadKey();
        Write(" done");
        Halt(7);
      },
      "text-at-exit", dir + "exit.txt");
  EXPECT_EQ(code, 7);
  const std::string first = folder.ReadFile("first.txt");
  EXPECT_EQ(first, "\n  before\xDB\n" + std::string(23, '\n'));
  EXPECT_EQ(folder.ReadFile("second.txt").substr(0, 6), "after\n");
  EXPECT_EQ(folder.ReadFile("exit.txt").substr(0, 11), "after done\n");
  const std::string png = folder.ReadFile("shot.png");
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST(KeyScriptDelivery, ABadScriptIsALaunchError) {
  EXPECT_EQ(RunWithKeys("key Nope", ReadForever), kExitLaunchError);
  EXPECT_TRUE(g_seen.empty());
}

}  // namespace
}  // namespace pc
