// The line geometry and state of the colour SSTV receivers: one line carries three colour
// segments; the samples of each line go into one of two LineBuffer slots, and pixel x of the
// picture takes its components from sample x of each segment of the previous line.
#pragma once

#include <cstdint>

namespace station {

// Where, in samples of the previous line, its three colour segments begin.
extern std::int16_t Segment1Start;
extern std::int16_t Segment2Start;
extern std::int16_t Segment3Start;
// Samples of the last ended line plus LineCorrection.
extern std::int16_t MeasuredLineLength;
// 1: the segments are green, blue, red; 2: red, green, blue.
extern std::uint8_t ComponentOrder;
// Set by the black-and-white SSTV screen and kept for the run: every line event ends a line.
extern std::uint8_t ForcedLineEnd;
// 1 after a snapshot saved the picture; cleared at row 10 of the next one.
extern std::uint8_t SnapshotDone;
// Autosave of finished pictures on (non-zero) or off; off at start-up.
extern std::uint8_t RxAutosave;
// Rows of the picture (240, or 239 after the grey-scale skip) and its width.
extern std::uint16_t PictureLines;
extern std::uint16_t PictureWidth;
// PictureY and PictureLines as they were when the screen image was saved before leaving.
extern std::uint16_t SavedPictureY;
extern std::uint16_t SavedPictureLines;

// The three components of pixel PictureX from byte read_slot of the previous line's segments,
// in red, green, blue order and shifted to 5 bits. Positions outside LineBuffer give 0.
struct ColourSample {
  std::uint16_t red, green, blue;
};
ColourSample LineComponents(std::uint8_t read_slot);
// Sets the pixel colour and plots PictureX at row y while it lies inside the picture (left of
// Segment2Start and of PictureWidth); otherwise the same work goes to a point off the screen.
void PlotLinePixel(std::uint8_t read_slot, std::uint16_t y);
// The line end: the slots swap (the line just taken becomes the previous one) and the segment
// positions follow from the PictureX samples that it held.
void EndColourLine(std::uint8_t& write_slot, std::uint8_t& read_slot);

}  // namespace station
