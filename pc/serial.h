// The serial ports (8250/16450 UARTs), the interrupt controller (8259) and the interrupt vectors.
//
// UARTs at 3F8h and 3E8h on interrupt line 4, at 2F8h and 2E8h on line 3. Each decodes eight
// ports from its base: 0 receive/transmit (divisor latch low while LCR bit 7 is set), 1 IER
// (divisor latch high while open), 2 IIR, 3 LCR, 4 MCR, 5 LSR, 6 MSR, 7 scratch. Only the
// modem-status inputs carry a signal: MSR bits 4..7 are CTS, DSR, RI and DCD; bits 0..3 are the
// delta bits (a change of CTS, DSR or DCD, the trailing edge of RI), cleared when MSR is read.
// Writes to MSR are ignored. The UART's interrupt output is (IER bit 3) and (a delta bit set),
// gated onto its line by MCR bit 3 (OUT2). IIR reads 00h while that interrupt is pending, else 01h.
//
// The interrupt controller on ports 20h/21h serves lines 2..7 (the timer and keyboard are the
// platform's own): 21h is the mask register (bit n masks line n; B8h at power-on); 20h takes
// 20h (EOI of the highest line in service), 60h + n (specific EOI of line n) and OCW3 (0Ah/0Bh:
// reads of 20h give the request or the in-service register). A request is latched on a rising
// edge of its line and dropped when the line falls before it is served. An unmasked request of
// a line above every line in service (lower number first) is served at the next platform call:
// its in-service bit is set and the handler at vector 8 + n runs. Events that come while a
// handler runs are held until its EOI. With no handler installed the power-on one masks the line
// and sends the EOI.
//
// Options (read by InitSerial):
//   --serial-in=none | square:HZ | wav:FILE   the signal on one modem-status input (default none)
//       square:HZ  a square wave of HZ hertz (decimals allowed), low from time 0, first rise
//                  after half a period
//       wav:FILE   a recording (any format libsndfile reads; stereo: the left channel) squared by
//                  its zero crossings: high while the sample is above 0; low after its end
//   --serial-line=cts | dsr | dcd | ri        the input that carries it (default cts)
//   --serial-port=HEX                         the UART that receives it (default 3F8)
#pragma once

#include <cstdint>

#include "pc/clock.h"

namespace pc {

// An interrupt handler: a plain function; it ends with the program's own EOI.
using InterruptHandler = void (*)();

// DOS get and set interrupt vector (int 21h functions 35h and 25h).
InterruptHandler GetIntVec(std::uint8_t number);
void SetIntVec(std::uint8_t number, InterruptHandler handler);

enum class ModemLine : std::uint8_t { kCts = 4, kDsr = 5, kRi = 6, kDcd = 7 };  // MSR bit

// Drives a modem-status input of the UART at base to level from now on (for tests and
// diagnostics; the configured signal keeps its own edges). False when no UART is there.
bool SetModemInput(std::uint16_t base, ModemLine line, bool level);

// Interrupts served so far on each line 0..7 since the machine started (diagnostics).
std::uint32_t InterruptsServed(int line);

}  // namespace pc
