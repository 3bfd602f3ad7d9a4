// The window front end (SDL2): shows the monitor's picture scaled with its aspect kept, turns
// host keys into BIOS character and scan codes, and ends the machine when the window closes.
// Its event source takes the host's events 40 times a second of the machine's clock, so it runs
// inside busy waits as well as blocking ones, and shows the picture when it has changed (in real
// time looking 5 times a second, less often while nothing changes). In real time a key arrives at the virtual
// time matching the host time it was pressed at (later, when the machine is catching up).
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/front.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace pc {
namespace {

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
int g_tex_w = 0, g_tex_h = 0;
bool g_skip_text = false;  // the key already went in as a key event
Uint32 g_last_present = 0;
Frame g_shown;           // the picture last shown
Frame g_scratch;         // the picture taken at a refresh
bool g_stale = true;     // show afresh at the next refresh (the window was exposed or resized)
int g_quiet = 0;         // refreshes in a row that found the picture unchanged
Time g_next_look = 0;    // real time: when the picture is next looked at
Time g_eager_until = 0;  // real time: till then the picture is looked at every refresh
int g_keys_left = 0;     // keys in the keyboard buffer when the event source last ran

// Keys waiting for their virtual time.
struct PendingKey {
  Time at;
  std::uint8_t ch, scan;
};
std::deque<PendingKey> g_pending;

constexpr Time kRefresh = kUnitsPerSecond / 40;
// Real time: the picture is looked at 5 times a second while it changes (a received line takes
// 0.125 s in the fastest FAX mode, 0.45 s in M1), and at every refresh for as long after the
// program has taken a key, so that what the key does shows at once.
constexpr Time kLook = kUnitsPerSecond / 5;

void Present() {
  g_last_present = SDL_GetTicks();
  CaptureFrame(g_scratch);
  if (g_scratch.width <= 0 || g_scratch.height <= 0) return;
  // The window keeps what it shows: an unchanged picture costs only the comparison.
  if (!g_stale && g_scratch.width == g_shown.width && g_scratch.height == g_shown.height &&
      g_scratch.rgb == g_shown.rgb) {
    ++g_quiet;
    return;
  }
  g_stale = false;
  g_quiet = 0;
  std::swap(g_shown, g_scratch);
  const Frame& f = g_shown;
  if (g_texture == nullptr || f.width != g_tex_w || f.height != g_tex_h) {
    if (g_texture != nullptr) SDL_DestroyTexture(g_texture);
    g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, f.width, f.height);
    g_tex_w = f.width;
    g_tex_h = f.height;
    if (g_texture == nullptr) return;
  }
  SDL_UpdateTexture(g_texture, nullptr, f.rgb.data(), f.width * 4);
  int ww = 0, wh = 0;
  SDL_GetRendererOutputSize(g_renderer, &ww, &wh);
  // Letterbox: the largest rectangle of the frame's aspect that fits the window.
  SDL_Rect dst{0, 0, ww, wh};
  if (static_cast<long long>(ww) * f.height > static_cast<long long>(wh) * f.width) {
    dst.w = static_cast<int>(static_cast<long long>(wh) * f.width / f.height);
    dst.x = (ww - dst.w) / 2;
  } else {
    dst.h = static_cast<int>(static_cast<long long>(ww) * f.height / f.width);
    dst.y = (wh - dst.h) / 2;
  }
  SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_renderer);
  SDL_RenderCopy(g_renderer, g_texture, nullptr, &dst);
  SDL_RenderPresent(g_renderer);
}

// The key-table name of a key press that is not plain text; empty for keys left to text input.
std::string KeyName(const SDL_Keysym& k) {
  const bool shift = (k.mod & KMOD_SHIFT) != 0;
  const bool ctrl = (k.mod & KMOD_CTRL) != 0;
  const bool alt = (k.mod & KMOD_ALT) != 0;
  const std::string prefix = alt ? "Alt-" : ctrl ? "Ctrl-" : shift ? "Shift-" : "";
  const SDL_Keycode sym = k.sym;
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return prefix + "F" + std::to_string(sym - SDLK_F1 + 1);
  // The keypad gives the cursor keys while Num Lock is off.
  const bool pad = (k.mod & KMOD_NUM) == 0;
  const char* cursor = nullptr;
  switch (sym) {
    case SDLK_HOME: cursor = "Home"; break;
    case SDLK_UP: cursor = "Up"; break;
    case SDLK_PAGEUP: cursor = "PgUp"; break;
    case SDLK_LEFT: cursor = "Left"; break;
    case SDLK_RIGHT: cursor = "Right"; break;
    case SDLK_END: cursor = "End"; break;
    case SDLK_DOWN: cursor = "Down"; break;
    case SDLK_PAGEDOWN: cursor = "PgDn"; break;
    case SDLK_INSERT: cursor = "Ins"; break;
    case SDLK_DELETE: cursor = "Del"; break;
    case SDLK_KP_7: cursor = pad ? "Home" : nullptr; break;
    case SDLK_KP_8: cursor = pad ? "Up" : nullptr; break;
    case SDLK_KP_9: cursor = pad ? "PgUp" : nullptr; break;
    case SDLK_KP_4: cursor = pad ? "Left" : nullptr; break;
    case SDLK_KP_6: cursor = pad ? "Right" : nullptr; break;
    case SDLK_KP_1: cursor = pad ? "End" : nullptr; break;
    case SDLK_KP_2: cursor = pad ? "Down" : nullptr; break;
    case SDLK_KP_3: cursor = pad ? "PgDn" : nullptr; break;
    case SDLK_KP_0: cursor = pad ? "Ins" : nullptr; break;
    case SDLK_KP_PERIOD: cursor = pad ? "Del" : nullptr; break;
    case SDLK_ESCAPE: return "Esc";
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "Enter";
    case SDLK_BACKSPACE: return "Backspace";
    case SDLK_TAB: return "Tab";
    default: break;
  }
  if (cursor != nullptr) return ctrl ? std::string("Ctrl-") + cursor : cursor;
  // The key left of 1 (the one-half key of Nordic keyboards) gives 171, the byte of the sign.
  if (k.scancode == SDL_SCANCODE_GRAVE && !ctrl && !alt) return "Char-171";
  if (sym >= SDLK_a && sym <= SDLK_z && (alt || ctrl)) {
    return prefix.substr(0, alt ? 4 : 5) + static_cast<char>('A' + (sym - SDLK_a));
  }
  if (sym >= SDLK_0 && sym <= SDLK_9 && alt) return "Alt-" + std::to_string(sym - SDLK_0);
  return {};
}

// The BIOS codes of a key press that is not plain text; false for keys left to text input.
bool MapKey(const SDL_Keysym& k, std::uint8_t& ch, std::uint8_t& scan) {
  std::string name = KeyName(k);
  if (name.empty()) return false;
  std::optional<KeyCode> code = KeyByName(name);
  // A modified key the table does not know (Ctrl-Up, say) acts as the key itself.
  const auto dash = name.rfind('-');
  if (!code && dash != std::string::npos && name.compare(0, 5, "Char-") != 0) code = KeyByName(name.substr(dash + 1));
  if (!code) return false;
  ch = code->character;
  scan = code->scan;
  return true;
}

// The virtual time of an event that SDL stamped at host tick ms: in real time the host time it
// happened at, never before now; in simulated time now.
Time EventTime(Uint32 ms) {
  const Time now = Now();
  if (CurrentClockKind() != ClockKind::kReal) return now;
  const Uint32 ago = SDL_GetTicks() - ms;
  return std::max(now, HostNow() - FromMillis(static_cast<std::int64_t>(ago)));
}

// A key goes into the keyboard buffer at its time, after any key still waiting.
void Deliver(Time at, std::uint8_t ch, std::uint8_t scan) {
  if (g_pending.empty() && at <= Now()) {
    PushKey(ch, scan);
  } else {
    g_pending.push_back({at, ch, scan});
  }
}

void DeliverDueKeys() {
  while (!g_pending.empty() && g_pending.front().at <= Now()) {
    PushKey(g_pending.front().ch, g_pending.front().scan);
    g_pending.pop_front();
  }
}

// Typed text in UTF-8 to code page 865 bytes, each delivered as one key.
void PushText(Time at, const char* utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p != 0) {
    unsigned cp = *p++;
    if (cp >= 0xC0) {
      const int more = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : 1;
      cp &= 0xFFu >> (more + 2);
      for (int i = 0; i < more && (*p & 0xC0) == 0x80; ++i) cp = (cp << 6) | (*p++ & 0x3F);
    }
    std::uint8_t ch = 0, scan = 0;
    if (cp < 0x80) {
      ch = static_cast<std::uint8_t>(cp);
      scan = KeyForCharacter(ch).scan;
    } else {
      switch (cp) {
        case 0xE6: ch = 0x91; break;  // ae
        case 0xC6: ch = 0x92; break;  // AE
        case 0xF8: ch = 0x9B; break;  // o slash
        case 0xD8: ch = 0x9D; break;  // O slash
        case 0xE5: ch = 0x86; break;  // a ring
        case 0xC5: ch = 0x8F; break;  // A ring
        case 0xBD: ch = 0xAB; break;  // one half
        case 0xBC: ch = 0xAC; break;  // one quarter
        case 0xA7: ch = 0x15; break;  // section sign
        default: break;
      }
    }
    if (ch != 0) Deliver(at, ch, scan);
  }
}

void PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    g_quiet = 0;  // the picture is likely to change now
    g_next_look = 0;
    switch (e.type) {
      case SDL_QUIT: StopMachine("the window was closed", kExitPowerOff);
      case SDL_KEYDOWN: {
        std::uint8_t ch, scan;
        g_skip_text = false;
        if (MapKey(e.key.keysym, ch, scan)) {
          Deliver(EventTime(e.key.timestamp), ch, scan);
          g_skip_text = true;
        }
        break;
      }
      case SDL_TEXTINPUT:
        if (!g_skip_text) PushText(EventTime(e.text.timestamp), e.text.text);
        g_skip_text = false;
        break;
      case SDL_WINDOWEVENT: g_stale = true; break;
      default: break;
    }
  }
}

class WindowPump : public EventSource {
 public:
  Time next = 0;
  Time NextEvent() const override { return g_pending.empty() ? next : std::min(next, g_pending.front().at); }
  void Fire(Time now) override {
    // Fewer keys wait than were left: the program has taken one.
    if (KeysWaiting() < g_keys_left) g_eager_until = now + kLook;
    Refresh(now);
    g_keys_left = KeysWaiting();
  }

 private:
  void Refresh(Time now) {
    DeliverDueKeys();
    if (now < next) return;
    next = now + kRefresh;
    PumpEvents();
    if (CurrentClockKind() == ClockKind::kReal) {
      if (now < g_eager_until) {
        Present();
        g_quiet = 0;
        g_next_look = now + kLook;
        return;
      }
      // A picture that stays the same is looked at less and less often, down to 2.5 times a
      // second; any event brings the full rate back.
      if (now < g_next_look) return;
      Present();
      g_next_look = now + (kLook << std::min(g_quiet, 2));
      return;
    }
    const Uint32 ms = SDL_GetTicks();
    if (ms - g_last_present < 10) {
      // Simulated time can run far ahead of the host: keep the host from spinning on refreshes.
      SDL_Delay(1);
      return;
    }
    if (ms - g_last_present >= 15) Present();
  }
};
WindowPump g_pump;

}  // namespace

bool StartWindowFrontEnd(const Options& options) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const std::string title = std::string(CurrentProgram().dos_name);
  const int scale = static_cast<int>(options.GetInt("window-scale", 1));
  g_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640 * scale, 480 * scale,
                              SDL_WINDOW_RESIZABLE);
  if (g_window == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_ACCELERATED);
  if (g_renderer == nullptr) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
  if (g_renderer == nullptr) {
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_StartTextInput();
  g_last_present = 0;
  g_shown = Frame{};
  g_stale = true;
  g_quiet = 0;
  g_next_look = 0;
  g_eager_until = 0;
  g_keys_left = 0;
  g_pending.clear();
  g_pump.next = Now();
  AddEventSource(&g_pump);
  return true;
}

void StopWindowFrontEnd(int) {
  RemoveEventSource(&g_pump);
  g_pending.clear();
  g_stale = true;
  if (g_renderer != nullptr) Present();
  if (g_texture != nullptr) SDL_DestroyTexture(g_texture);
  if (g_renderer != nullptr) SDL_DestroyRenderer(g_renderer);
  if (g_window != nullptr) SDL_DestroyWindow(g_window);
  g_texture = nullptr;
  g_renderer = nullptr;
  g_window = nullptr;
  g_tex_w = g_tex_h = 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace pc
