// FREQSCAN: measures the frequency of a square wave on a serial port's modem-status input and
// shows it as sweeps, a spectrum or a running average.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace freqscan {

// ---- the counter and its settings (counter.cpp) ----
extern std::int16_t ComPortAddress;
extern std::string ComPortText;
extern std::uint8_t IrqNumber;
extern std::string IrqText;
extern const std::array<std::uint8_t, 5> IrqMaskTable;  // lines 3..7
extern void (*SavedIrqVector)();
extern std::uint16_t LastCount;
extern std::uint32_t PeriodSum;
extern std::uint8_t EdgeCount;
extern volatile std::uint16_t Frequency;
extern volatile std::uint8_t InterruptTotal;
extern std::int16_t BottomHz, TopHz;
extern std::uint16_t GridStepMs;
extern std::uint16_t ColumnDelay;
extern std::uint16_t TimebaseOption;
extern std::uint8_t SignalSync;
extern std::uint8_t SolidCurves;
extern std::uint16_t MenuChoice;

void ModemStatusCounter();
void InstallCounter();
void RemoveCounter();
void ResetPitRate();

struct CmosClock {
  std::uint16_t year, month, day, hour, minute, second, hundredths;
};
CmosClock ReadCmosClock();
void SetDosClockFromCmos();

void AskIrq();
// A serial port's base in the "$hex" form of the prompt: 100h..3F8h on an 8-port boundary.
bool UsableComPort(std::string_view text, std::int16_t* port);
// Whether a UART's registers answer at base.
bool UartAnswers(std::uint16_t base);
// Why the port prompt's answer ("$" and hexadecimal) cannot be taken, "" when it can: then port
// is set to the address.
std::string ComPortRefusal(std::string_view text, std::int16_t* port);
// The last refused port answer and why, shown on the menu once; "" when there is none.
extern std::string ComPortRefused;
void AskComPort();
void AskBottom();
void AskTop();
void AskGridStep();

void ScannerMain();
inline void MainProgram() { ScannerMain(); }

// ---- menu and displays (displays.cpp) ----
extern const std::string MenuKeyList;
extern std::uint16_t LastTotal;
extern std::int16_t PreviousY;
extern std::uint8_t FirstColumnDone;
extern std::uint16_t SweepStartTick, SweepEndTick;
extern std::array<std::uint16_t, 256> FreqRing;
extern std::uint8_t RingIndex;
extern std::array<std::uint16_t, 640> SpectrumBins;

// Position of key in MenuKeyList counted from 1; 0 when it is not there.
std::uint16_t MenuKeyPosition(std::uint8_t key);
// The row of the sweep scale for the current Frequency: y counted up from the bottom (480 - row).
int SweepY(std::uint16_t frequency);

void ScannerMenu();
void ScannerGraphicsOn();
void ScannerGraphicsOff();
void ContinuousFreeSweep();
void ContinuousSyncSweep();
void OneSweepFree();
void OneSweepSync();
void SpectrumDisplay();
void ShowFrequencyScreen();
void SweepAxes();
void SpectrumAxes();
void SweepFooter(std::uint16_t ticks);
void GridDots(std::uint16_t column);

}  // namespace freqscan
