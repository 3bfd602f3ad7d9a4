// Set-up entry points of the device modules that are not written yet. Each module replaces its
// line here with its own file when it lands.
#include "pc/dac.h"
#include "pc/front.h"
#include "pc/modules.h"

namespace pc {
void InitGraphics(const Options&) {}
void InitAudio(const Options&) {}
void InitInterface(const Options&) {}
void InitSerial(const Options&) {}
void ShutdownAudio() {}
void ShutdownGraphics() {}
bool StartWindowFrontEnd(const Options&) { return false; }
void StopWindowFrontEnd(int) {}
void ResetDac() {}
void LoadDacBlock(int, int, const std::uint8_t*) {}
void SetDacRegister(int, std::uint8_t, std::uint8_t, std::uint8_t) {}
void GetDacRegister(int, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) { r = g = b = 0; }
}  // namespace pc
