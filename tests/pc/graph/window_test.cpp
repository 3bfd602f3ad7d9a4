#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/front.h"
#include "pc/machine.h"
#include "pc/modules.h"

namespace pc {
namespace {

// The window front end on SDL's dummy video driver: no display needed.
class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Options o;
    ResetMachineForTest();
    InitBios(o);
    if (!StartWindowFrontEnd(o)) GTEST_SKIP() << "SDL video could not start";
    started_ = true;
  }
  void TearDown() override {
    if (started_) StopWindowFrontEnd(0);
  }
  // Lets the window's event source run once.
  static void Pump() { WaitUntil(Now() + kUnitsPerSecond / 20); }
  static void Key(SDL_Keycode sym, Uint16 mod, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.keysym.scancode = scancode;
    SDL_PushEvent(&e);
  }
  static void Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  }
  bool started_ = false;
};

TEST_F(Window, HostKeysBecomeBiosCodes) {
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    SDL_Scancode scancode;
    std::uint8_t ch, scan;
  } cases[] = {
      {SDLK_F1, 0, SDL_SCANCODE_F1, 0, 59},
      {SDLK_F10, KMOD_LSHIFT, SDL_SCANCODE_F10, 0, 93},
      {SDLK_F1, KMOD_LCTRL, SDL_SCANCODE_F1, 0, 94},
      {SDLK_F10, KMOD_LALT, SDL_SCANCODE_F10, 0, 113},
      {SDLK_F12, 0, SDL_SCANCODE_F12, 0, 134},
      {SDLK_q, KMOD_LALT, SDL_SCANCODE_Q, 0, 16},
      {SDLK_g, KMOD_LALT, SDL_SCANCODE_G, 0, 34},
      {SDLK_1, KMOD_LALT, SDL_SCANCODE_1, 0, 120},
      {SDLK_5, KMOD_LALT, SDL_SCANCODE_5, 0, 124},
      {SDLK_u, KMOD_LCTRL, SDL_SCANCODE_U, 21, 22},
      {SDLK_HOME, 0, SDL_SCANCODE_HOME, 0, 71},
      {SDLK_LEFT, 0, SDL_SCANCODE_LEFT, 0, 75},
      {SDLK_PAGEDOWN, 0, SDL_SCANCODE_PAGEDOWN, 0, 81},
      {SDLK_DELETE, 0, SDL_SCANCODE_DELETE, 0, 83},
      {SDLK_ESCAPE, 0, SDL_SCANCODE_ESCAPE, 27, 1},
      {SDLK_RETURN, 0, SDL_SCANCODE_RETURN, 13, 28},
      {SDLK_BACKSPACE, 0, SDL_SCANCODE_BACKSPACE, 8, 14},
      {SDLK_BACKQUOTE, 0, SDL_SCANCODE_GRAVE, 171, 0},
      {SDLK_KP_4, 0, SDL_SCANCODE_KP_4, 0, 75},
  };
  for (const Case& c : cases) {
    Key(c.sym, c.mod, c.scancode);
    Pump();
    std::uint8_t ch = 0xEE, scan = 0xEE;
    ASSERT_TRUE(TakeKey(ch, scan)) << SDL_GetKeyName(c.sym);
    EXPECT_EQ(ch, c.ch) << SDL_GetKeyName(c.sym);
    EXPECT_EQ(scan, c.scan) << SDL_GetKeyName(c.sym);
  }
  // The text event that follows a key already taken is not a second key.
  Key(SDLK_BACKQUOTE, 0, SDL_SCANCODE_GRAVE);
  Text("`");
  Pump();
  EXPECT_EQ(KeysWaiting(), 1);
}

TEST_F(Window, TypedTextInCodePage865) {
  Text("a\xC3\xA6\xC3\x85 ");  // "a", ae, A ring, space
  Pump();
  const std::uint8_t want[][2] = {{'a', 30}, {0x91, 0}, {0x8F, 0}, {' ', 57}};
  for (const auto& w : want) {
    std::uint8_t ch, scan;
    ASSERT_TRUE(TakeKey(ch, scan));
    EXPECT_EQ(ch, w[0]);
    EXPECT_EQ(scan, w[1]);
  }
}

TEST_F(Window, ClosingTheWindowStopsTheMachine) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  try {
    Pump();
    FAIL() << "the machine went on";
  } catch (const MachineStop& stop) {
    EXPECT_EQ(stop.code, kExitPowerOff);
    EXPECT_EQ(stop.reason, "the window was closed");
  }
}

}  // namespace
}  // namespace pc
