// What the monitor shows: the text screen or, while a graphics driver is active, the graphics
// screen. The front ends take frames from here; snapshots are PNG files of such frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pc {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // 0x00RRGGBB, row by row
};

// The graphics library installs a renderer while graphics are on and removes it (nullptr) when
// they are off; without one the monitor shows the text screen.
using FrameRenderer = std::function<void(Frame&)>;
void SetGraphicsRenderer(FrameRenderer renderer);
bool GraphicsActive();

// The run time's console output while graphics are on goes through the BIOS teletype onto the
// graphics screen: the graphics library installs this hook.
using TeletypeHook = std::function<void(std::uint8_t ch)>;
void SetGraphicsTeletype(TeletypeHook hook);
// Writes one character through the BIOS teletype (graphics screen when on, else text screen).
void BiosTeletype(std::uint8_t ch);

// The monitor's picture now (text screen rendered with the code page 865 8x16 font, or the
// graphics screen through its driver's colour model).
Frame CaptureFrame();
// The same into f, reusing its storage (for a front end that looks many times a second).
void CaptureFrame(Frame& f);
bool WritePng(const Frame& frame, const std::string& path);

}  // namespace pc
