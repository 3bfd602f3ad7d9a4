// The interface as a device on the printer port.
#include <algorithm>
#include <cctype>
#include <string>

#include "pc/audio.h"
#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/interface.h"
#include "pc/machine.h"
#include "pc/modules.h"

namespace pc {
namespace {

struct Device {
  std::uint16_t base = 0x378;
  bool connected = true;
  std::uint8_t data = 0;
  std::uint8_t control = 0x0C;  // the control lines as written (bits 0, 2, 3)
  int strobe_step = 0;          // how much of the strobe sequence 1, 0, 2 has been seen
  int level = 0;                // the converter's last value
  Demodulator demod;
  std::int64_t pushed = 0;  // input samples given to the demodulator
  float block[1024];
};
Device g_dev;

void Update() {
  if (!g_dev.connected) return;
  const Time t = Now();
  for (;;) {
    const std::size_t n = ReadAudioInput(t, g_dev.block, std::size(g_dev.block));
    if (n > 0) g_dev.demod.Push(g_dev.block, n);
    g_dev.pushed += static_cast<std::int64_t>(n);
    if (n < std::size(g_dev.block)) break;
  }
}

// How far the present instant lies past the last input sample, in input periods (0..1): input
// sample n lies at virtual time origin + n / rate. A live capture has no such grid: its newest
// sample counts as now.
double InputFraction() {
  if (AudioInput() == AudioInputKind::kCapture || g_dev.pushed == 0) return 0.0;
  const __int128 at = static_cast<__int128>(Now() - AudioInputOrigin()) * AudioInputRate();
  const __int128 last = static_cast<__int128>(g_dev.pushed - 1) * kUnitsPerSecond;
  return std::clamp(static_cast<double>(at - last) / static_cast<double>(kUnitsPerSecond), 0.0, 1.0);
}

class PrinterPort : public PortDevice {
 public:
  std::uint8_t In(std::uint16_t port) override {
    switch (port - g_dev.base) {
      case 0: return g_dev.data;
      case 1:
        if (!g_dev.connected) return 0xFF;
        return StatusForLevel(g_dev.level);
      default: {
        bool sync = false;
        if (g_dev.connected) {
          Update();
          sync = g_dev.demod.Sync();
        }
        // Open-collector control lines read high unless driven; bit 1 carries the sync line.
        return static_cast<std::uint8_t>(0xC0 | (g_dev.control & 0x3D) | (sync ? 0 : 2));
      }
    }
  }

  // The data and status lines change only when written; the sync line follows the demodulator,
  // which moves only with a further input sample.
  Time SteadyUntil(std::uint16_t port) const override {
    if (port - g_dev.base < 2 || !g_dev.connected) return kNever;
    return NextAudioInputDue();
  }

  void Out(std::uint16_t port, std::uint8_t value) override {
    if (port == g_dev.base + 2) {
      g_dev.control = value;
      return;
    }
    if (port != g_dev.base) return;
    g_dev.data = value;
    if (value == 1) {
      g_dev.strobe_step = 1;
    } else if (value == 0 && g_dev.strobe_step == 1) {
      g_dev.strobe_step = 2;
    } else if (value == 2 && g_dev.strobe_step == 2) {
      g_dev.strobe_step = 0;
      if (g_dev.connected) {
        Update();
        g_dev.level = g_dev.demod.LevelAt(InputFraction());
      }
    } else {
      g_dev.strobe_step = 0;
    }
  }
};
PrinterPort g_port;

[[noreturn]] void LaunchError(const std::string& text) { StopMachine(text, kExitLaunchError); }

// A port address in hexadecimal: "0x378", "378h", "$378" or "378".
long ParsePort(std::string text) {
  if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)
    text = text.substr(2);
  else if (!text.empty() && text[0] == '$')
    text = text.substr(1);
  else if (!text.empty() && (text.back() == 'h' || text.back() == 'H'))
    text.pop_back();
  if (text.empty() || text.size() > 4) return -1;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
  }
  return std::stol(text, nullptr, 16);
}

double Setting(const Options& options, const std::string& name, double fallback) {
  if (!options.Has(name)) return fallback;
  const double v = options.GetDouble(name, -1.0);
  if (!(v > 0.0)) LaunchError("--" + name + " must be a positive number");
  return v;
}

}  // namespace

void InitInterface(const Options& options) {
  const long base = ParsePort(options.Get("lpt", "0x378"));
  if (base != 0x378 && base != 0x278 && base != 0x3BC && base != 0x368 && base != 0x268) {
    LaunchError("--lpt must be one of 0x378, 0x278, 0x3BC, 0x368, 0x268");
  }
  const std::string kind = options.Get("interface", "connected");
  const std::string demod = options.Get("if-demod", "fm");
  if (demod != "fm" && demod != "am") LaunchError("--if-demod must be fm or am");
  DemodSettings s;
  s.am = demod == "am";
  s.low_hz = Setting(options, "if-low-hz", s.low_hz);
  s.high_hz = Setting(options, "if-high-hz", s.high_hz);
  s.sync_hz = Setting(options, "if-sync-hz", s.sync_hz);
  s.sync_width_hz = Setting(options, "if-sync-width", s.sync_width_hz);
  s.am_full = Setting(options, "if-am-full", s.am_full);
  if (s.high_hz <= s.low_hz) LaunchError("--if-high-hz must lie above --if-low-hz");

  g_dev.base = static_cast<std::uint16_t>(base);
  g_dev.connected = kind != "none";
  g_dev.data = 0;
  g_dev.control = 0x0C;
  g_dev.strobe_step = 0;
  g_dev.level = 0;
  g_dev.pushed = 0;
  g_dev.demod.Configure(AudioInputRate(), s);
  RegisterPorts(g_dev.base, static_cast<std::uint16_t>(g_dev.base + 2), &g_port);
}

void UpdateInterface() { Update(); }

}  // namespace pc
