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

// Sample start + PictureX of the previous line (byte read_slot of its LineBuffer cell), shifted
// left by ExtraShift (not in the 256-colour edition); 0 for a position outside LineBuffer.
std::uint16_t PreviousLineSample(std::int16_t start, std::uint8_t read_slot);
// The three components of pixel PictureX from byte read_slot of the previous line's segments,
// in red, green, blue order and shifted to 5 bits (4-bit levels in the 256-colour edition).
// Positions outside LineBuffer give 0.
struct ColourSample {
  std::uint16_t red, green, blue;
};
// With scottie the green and blue come from byte kOlderSlot instead: the line before the
// previous one (see KeepOlderLine).
ColourSample LineComponents(std::uint8_t read_slot, bool scottie = false);
// Plots PictureX at row y in color (a hi-colour screen takes the pixel colour) while it lies
// inside the picture (left of Segment2Start and of PictureWidth); otherwise the same work goes to
// a point off the screen.
void PutLinePixel(std::uint16_t y, unsigned color);
// Sets the pixel colour from LineComponents and puts it as PutLinePixel does (the 256-colour
// edition puts the cube index of the components).
void PlotLinePixel(std::uint8_t read_slot, std::uint16_t y, bool scottie = false);
// A Scottie line's sync stands between the blue of a picture row and the red of the same row, so
// a line timed from its sync holds the red of one row and the green and blue of the next. At
// each line end byte kOlderSlot of every LineBuffer cell takes byte read_slot (the previous
// line, about to become the one before it), whose green and blue belong with the red of the
// line just ended.
constexpr std::uint8_t kOlderSlot = 2;
void KeepOlderLine(std::uint8_t read_slot);
// The line end: the slots swap (the line just taken becomes the previous one) and the segment
// positions follow from the PictureX samples that it held.
void EndColourLine(std::uint8_t& write_slot, std::uint8_t& read_slot);

// The top of the colour SSTV panels: the own call at the top right in call_color, "VELDO" large
// and the version under it, both yellow; the small text style stays set.
void DrawSstvTitle(std::uint16_t call_color);

}  // namespace station
