// IFADJUST: the service program of the printer-port interface. A menu of screens that show the
// port bits, sweep the speaker tone across the interface's range, guide the trimmer adjustment,
// list expected DC voltages and draw a scope trace of the AM part.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ifadjust {

// ---- program frame, menu and port access (main.cpp) ----
extern std::string BaseAddressText;  // "$0378": hexadecimal with a leading "$"
extern std::uint16_t BasePort;       // data port; status + 1, control + 2
extern std::uint16_t LastTimerStep;  // timer count shr 10 as last seen by WaitPitStep
extern int MaxColor, MaxX, MaxY;     // of the open graphics mode

void MainProgram();  // the program as a whole: InterfaceAdjustMain
void InterfaceAdjustMain();
void InterfaceAdjustMenu();
void ChangeBaseAddress();

// The address text an answer or argument gives ("$" put in front when it holds none), and
// whether it is usable: a hexadecimal number whose three ports lie above the DMA controller's
// ports 0 to 2 and inside the I/O space. Unusable texts are refused and the old address kept.
std::string AddressTextFor(std::string_view answer);
bool UsableAddress(std::string_view text, std::uint16_t* port = nullptr);
// BasePort := the value of BaseAddressText.
void SetBasePort();

std::uint8_t ReadAdValue();  // strobes and returns the 5-bit converter value
// SetBasePort, then the converter strobed in step with the timer: 1, 0 and 2 on the data port,
// each followed by WaitPitStep, and after the 0 and after the 2 that many empty rounds.
void StrobeConverter(std::uint32_t rounds_after_low = 0, std::uint32_t rounds_after_high = 0);
std::uint8_t AdValueOf(std::uint8_t status);  // the decoding of ReadAdValue
std::uint16_t ReadTimerCount();               // channel 0, latched
void WaitPitStep();                           // the next step of 1024 counts of channel 0
void VgaGraphicsOn();                         // VGA 640 x 480 x 16 or the end of the program
void VgaGraphicsOff();

// ---- binary status and sweep test (status.cpp) ----
extern int StatusPassCounter;       // 0..10, kept between visits
extern std::uint8_t HeldSyncValue;  // the sync bit as the hold rule shows it

std::string BinaryText(std::uint8_t value);  // "1010-0101"
void BinaryStatusScreen();
void BinaryStatusPass();
void InterfaceSweepTest();
void SweepTestAxes();

// ---- FM and AM adjustment (adjust.cpp) ----
// The FM screen's sweep state, reset after every sweep.
struct FmSweepState {
  std::int16_t f = 900;
  std::int16_t SyncStart = 0;
  std::int16_t SyncStop = 0;
  std::int16_t SyncCentre = 0;
  std::int16_t SyncBandwidth = 0;
  std::int16_t SyncInWindow = 0;
  std::uint8_t SyncQuietAtTop = 0;
  std::int16_t P4Verdict = 255;  // 1, 0, -1 or 255 (none)
  std::int16_t P1Verdict = 255;
};
constexpr std::int16_t kNoVerdict = 255;
extern FmSweepState FmState;

// One measured step of the FM sweep: the rules applied to converter value v and sync bit.
void FmApplyStep(FmSweepState& state, std::uint8_t v, std::uint8_t sync_bit);
// The end of a sweep: results and verdicts on the screen, then the state reset.
void FmShowSweepResults(FmSweepState& state);
void FmAdjustScreen();
void AmAdjustScreen();
void AmTestAxes();

// ---- DC measurement screens (dc.cpp) ----
// tone_hz 1200, 1500 or 2300; 0 for the screen without signal.
void DcMeasurementScreen(unsigned tone_hz);

}  // namespace ifadjust
