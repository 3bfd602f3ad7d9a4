// Set-up entry points of the device modules that are not written yet. Each module replaces its
// line here with its own file when it lands.
#include "pc/modules.h"

namespace pc {
void InitBios(const Options&) {}
void InitRuntime(const Options&) {}
void InitDos(const Options&) {}
void InitCmos(const Options&) {}
void InitGraphics(const Options&) {}
void InitAudio(const Options&) {}
void InitInterface(const Options&) {}
void InitSerial(const Options&) {}
void ShutdownAudio() {}
void ShutdownGraphics() {}
void ShutdownDos() {}
void StartFrontEnd(const Options&) {}
void StopFrontEnd(int) {}
}  // namespace pc
