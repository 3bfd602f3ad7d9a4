// UARTs, interrupt controller and interrupt vectors; the signal source on a modem-status input.
#include "pc/serial.h"

#include <sndfile.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/bus.h"
#include "pc/machine.h"
#include "pc/modules.h"

namespace pc {
namespace {

// ---- interrupt vectors ----

std::array<InterruptHandler, 256> g_vectors{};

// ---- signal source: edge times of one input, each edge toggling the level ----

struct Signal {
  enum class Kind { kNone, kSquare, kEdges } kind = Kind::kNone;
  double half_period_units = 0;  // kSquare
  std::int64_t next_index = 1;   // kSquare: edge k lies at k half periods
  std::vector<Time> edges;       // kEdges: times of the level changes, the level starting low
  std::size_t next_edge = 0;
  int uart = -1;
  ModemLine line = ModemLine::kCts;

  Time NextEdge() const {
    switch (kind) {
      case Kind::kSquare: return static_cast<Time>(std::llround(static_cast<double>(next_index) * half_period_units));
      case Kind::kEdges: return next_edge < edges.size() ? edges[next_edge] : kNever;
      default: return kNever;
    }
  }
  void Advance() {
    if (kind == Kind::kSquare) ++next_index;
    if (kind == Kind::kEdges) ++next_edge;
  }
};

// ---- UART ----

struct Uart {
  std::uint16_t base = 0;
  int irq = 4;
  std::uint8_t ier = 0, lcr = 0, mcr = 0, scratch = 0, dll = 0, dlm = 0;
  std::uint8_t inputs = 0;  // MSR bits 4..7
  std::uint8_t deltas = 0;  // MSR bits 0..3

  bool Output() const { return (ier & 0x08) != 0 && deltas != 0 && (mcr & 0x08) != 0; }
};

constexpr std::array<std::uint16_t, 4> kBases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::array<int, 4> kIrqs = {4, 3, 4, 3};

std::array<Uart, 4> g_uarts;
Signal g_signal;

// ---- interrupt controller ----

struct Pic {
  std::uint8_t imr = 0xB8;
  std::uint8_t irr = 0;
  std::uint8_t isr = 0;
  std::uint8_t line_levels = 0;
  bool read_isr = false;
  bool check_due = false;  // serve requests at the next platform call
  bool serving = false;
};
Pic g_pic;
std::array<std::uint32_t, 8> g_served{};

void RequestCheck();

// Recomputes the line levels from the UART outputs; a rising edge latches a request, a falling
// one drops a request not yet served.
void UpdateLines() {
  std::uint8_t levels = 0;
  for (const Uart& u : g_uarts) {
    if (u.Output()) levels |= static_cast<std::uint8_t>(1u << u.irq);
  }
  const std::uint8_t rising = levels & static_cast<std::uint8_t>(~g_pic.line_levels);
  const std::uint8_t falling = g_pic.line_levels & static_cast<std::uint8_t>(~levels);
  g_pic.line_levels = levels;
  g_pic.irr = static_cast<std::uint8_t>((g_pic.irr | rising) & ~falling);
  if (rising != 0) RequestCheck();
}

void SetInput(Uart& u, ModemLine line, bool level) {
  const int bit = static_cast<int>(line);
  const std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
  const bool old = (u.inputs & mask) != 0;
  if (old == level) return;
  u.inputs = static_cast<std::uint8_t>(level ? (u.inputs | mask) : (u.inputs & ~mask));
  if (line == ModemLine::kRi) {
    if (!level) u.deltas |= 0x04;  // trailing edge only
  } else {
    u.deltas |= static_cast<std::uint8_t>(1u << (bit - 4));
  }
  UpdateLines();
}

// Applies the signal's edges up to time t.
void CatchUp(Time t) {
  if (g_signal.uart < 0) return;
  Uart& u = g_uarts[static_cast<std::size_t>(g_signal.uart)];
  const std::uint8_t mask = static_cast<std::uint8_t>(1u << static_cast<int>(g_signal.line));
  for (Time e = g_signal.NextEdge(); e <= t; e = g_signal.NextEdge()) {
    SetInput(u, g_signal.line, (u.inputs & mask) == 0);
    g_signal.Advance();
  }
}

// The highest-priority line that may be served now, or -1.
int ServableLine() {
  const std::uint8_t pending = g_pic.irr & static_cast<std::uint8_t>(~g_pic.imr);
  for (int n = 0; n < 8; ++n) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << n);
    if ((g_pic.isr & bit) != 0) return -1;  // this or a higher line is in service
    if ((pending & bit) != 0) return n;
  }
  return -1;
}

void PowerOnHandler(int line) {
  // Masks the unexpected line and ends its interrupt.
  OutPort(0x21, static_cast<std::uint8_t>(InPort(0x21) | (1u << line)));
  OutPort(0x20, 0x20);
}

void Serve() {
  if (g_pic.serving) return;
  g_pic.serving = true;
  for (int n = ServableLine(); n >= 0; n = ServableLine()) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << n);
    g_pic.irr = static_cast<std::uint8_t>(g_pic.irr & ~bit);
    g_pic.isr = static_cast<std::uint8_t>(g_pic.isr | bit);
    ++g_served[static_cast<std::size_t>(n)];
    InterruptHandler h = g_vectors[static_cast<std::size_t>(8 + n)];
    if (h != nullptr) {
      h();
    } else {
      PowerOnHandler(n);
    }
    CatchUp(Now());
  }
  g_pic.serving = false;
}

class SerialEvents : public EventSource {
 public:
  Time NextEvent() const override {
    if (g_pic.check_due && !g_pic.serving) return due_at_;
    return g_signal.NextEdge();
  }
  void Fire(Time now) override {
    g_pic.check_due = false;
    CatchUp(now);
    g_pic.check_due = false;  // requests raised by the edges are served right here
    Serve();
  }
  Time due_at_ = 0;
};
SerialEvents g_events;

void RequestCheck() {
  if (g_pic.check_due) return;
  g_pic.check_due = true;
  g_events.due_at_ = Now();
  EventsChanged();
}

// ---- port devices ----

class UartPorts : public PortDevice {
 public:
  std::uint8_t In(std::uint16_t port) override {
    CatchUp(Now());
    Uart* u = Find(port);
    if (u == nullptr) return 0xFF;
    const bool dlab = (u->lcr & 0x80) != 0;
    switch (port - u->base) {
      case 0: return dlab ? u->dll : 0;
      case 1: return dlab ? u->dlm : u->ier;
      case 2: return (u->ier & 0x08) != 0 && u->deltas != 0 ? 0x00 : 0x01;
      case 3: return u->lcr;
      case 4: return u->mcr;
      case 5: return 0x60;  // transmitter empty, nothing received
      case 6: {
        const std::uint8_t v = static_cast<std::uint8_t>(u->inputs | u->deltas);
        u->deltas = 0;
        UpdateLines();
        return v;
      }
      default: return u->scratch;
    }
  }
  void Out(std::uint16_t port, std::uint8_t value) override {
    CatchUp(Now());
    Uart* u = Find(port);
    if (u == nullptr) return;
    const bool dlab = (u->lcr & 0x80) != 0;
    switch (port - u->base) {
      case 0:
        if (dlab) u->dll = value;
        break;
      case 1:
        if (dlab) {
          u->dlm = value;
        } else {
          u->ier = value & 0x0F;
        }
        break;
      case 3: u->lcr = value; break;
      case 4: u->mcr = value & 0x1F; break;
      case 7: u->scratch = value; break;
      default: break;  // transmit data, IIR/FCR, LSR and MSR writes have no effect here
    }
    UpdateLines();
  }

 private:
  static Uart* Find(std::uint16_t port) {
    for (Uart& u : g_uarts) {
      if (port >= u.base && port < u.base + 8) return &u;
    }
    return nullptr;
  }
};
UartPorts g_uart_ports;

class PicPorts : public PortDevice {
 public:
  std::uint8_t In(std::uint16_t port) override {
    CatchUp(Now());
    if (port == 0x21) return g_pic.imr;
    return g_pic.read_isr ? g_pic.isr : g_pic.irr;
  }
  void Out(std::uint16_t port, std::uint8_t value) override {
    CatchUp(Now());
    if (port == 0x21) {
      g_pic.imr = value;
      RequestCheck();
      return;
    }
    if ((value & 0x18) == 0x08) {  // OCW3
      if ((value & 0x02) != 0) g_pic.read_isr = (value & 0x01) != 0;
      return;
    }
    if ((value & 0x10) != 0) return;  // initialisation words: the BIOS set-up stays
    switch (value & 0xE0) {
      case 0x20:  // non-specific EOI: the highest line in service
        for (int n = 0; n < 8; ++n) {
          if ((g_pic.isr & (1u << n)) != 0) {
            g_pic.isr = static_cast<std::uint8_t>(g_pic.isr & ~(1u << n));
            break;
          }
        }
        break;
      case 0x60: g_pic.isr = static_cast<std::uint8_t>(g_pic.isr & ~(1u << (value & 7))); break;
      default: break;
    }
    RequestCheck();
  }
};
PicPorts g_pic_ports;

[[noreturn]] void LaunchError(const std::string& message) { StopMachine("serial: " + message, kExitLaunchError); }

std::vector<Time> ZeroCrossings(const std::string& file) {
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  if (f == nullptr) LaunchError("cannot read the recording " + file);
  std::vector<float> frame(static_cast<std::size_t>(info.channels > 0 ? info.channels : 1));
  std::vector<Time> edges;
  bool high = false;
  for (std::int64_t n = 0; sf_readf_float(f, frame.data(), 1) == 1; ++n) {
    const bool now_high = frame[0] > 0.0f;
    if (now_high != high) {
      edges.push_back(n * kUnitsPerSecond / info.samplerate);
      high = now_high;
    }
  }
  const std::int64_t end = static_cast<std::int64_t>(info.frames);
  if (high) edges.push_back(end * kUnitsPerSecond / info.samplerate);
  sf_close(f);
  return edges;
}

}  // namespace

InterruptHandler GetIntVec(std::uint8_t number) {
  Spend(cost::kCall);
  return g_vectors[number];
}

void SetIntVec(std::uint8_t number, InterruptHandler handler) {
  Spend(cost::kCall);
  g_vectors[number] = handler;
}

bool SetModemInput(std::uint16_t base, ModemLine line, bool level) {
  for (Uart& u : g_uarts) {
    if (u.base == base) {
      CatchUp(Now());
      SetInput(u, line, level);
      return true;
    }
  }
  return false;
}

std::uint32_t InterruptsServed(int line) {
  return line >= 0 && line < 8 ? g_served[static_cast<std::size_t>(line)] : 0;
}

void InitSerial(const Options& options) {
  g_vectors.fill(nullptr);
  for (std::size_t i = 0; i < g_uarts.size(); ++i) {
    g_uarts[i] = Uart{};
    g_uarts[i].base = kBases[i];
    g_uarts[i].irq = kIrqs[i];
    RegisterPorts(kBases[i], static_cast<std::uint16_t>(kBases[i] + 7), &g_uart_ports);
  }
  g_pic = Pic{};
  g_served.fill(0);
  RegisterPorts(0x20, 0x21, &g_pic_ports);

  g_signal = Signal{};
  const std::string in = options.Get("serial-in", "none");
  const std::string line = options.Get("serial-line", "cts");
  const std::string port = options.Get("serial-port", "3F8");
  if (in.rfind("square:", 0) == 0) {
    char* end = nullptr;
    const double hz = std::strtod(in.c_str() + 7, &end);
    if (end == in.c_str() + 7 || *end != '\0' || !(hz > 0)) LaunchError("bad --serial-in " + in);
    g_signal.kind = Signal::Kind::kSquare;
    g_signal.half_period_units = static_cast<double>(kUnitsPerSecond) / (2.0 * hz);
  } else if (in.rfind("wav:", 0) == 0) {
    g_signal.kind = Signal::Kind::kEdges;
    g_signal.edges = ZeroCrossings(in.substr(4));
  } else if (in != "none") {
    LaunchError("bad --serial-in " + in + " (none, square:HZ or wav:FILE)");
  }
  if (line == "cts") {
    g_signal.line = ModemLine::kCts;
  } else if (line == "dsr") {
    g_signal.line = ModemLine::kDsr;
  } else if (line == "dcd") {
    g_signal.line = ModemLine::kDcd;
  } else if (line == "ri") {
    g_signal.line = ModemLine::kRi;
  } else {
    LaunchError("bad --serial-line " + line + " (cts, dsr, dcd or ri)");
  }
  const unsigned long base = std::strtoul(port.c_str(), nullptr, 16);
  for (std::size_t i = 0; i < kBases.size(); ++i) {
    if (kBases[i] == base) g_signal.uart = static_cast<int>(i);
  }
  if (g_signal.uart < 0) LaunchError("bad --serial-port " + port + " (3F8, 2F8, 3E8 or 2E8)");
  if (g_signal.kind == Signal::Kind::kNone) g_signal.uart = -1;
  AddEventSource(&g_events);
}

}  // namespace pc
