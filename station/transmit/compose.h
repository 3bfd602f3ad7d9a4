// Transmit compositions: the text format of pictures, bars, texts, partner calls and the contest
// number, and the renderers that draw a composition onto the graphics screen before sending.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace station {

constexpr unsigned kTxPictureNameMax = 50;
constexpr std::uint8_t kHalfMarker = 0xAB;   // the one-half sign
constexpr std::uint8_t kThirdMarker = 0xAC;  // the one-quarter sign

// The picture that the last picture line drew; emptied at the start of every rendering.
extern std::string TxPictureName;
// The X and Y fields of the line being drawn (text, partner-call and contest-number lines).
extern std::int16_t ItemX, ItemY;
// Where the next text goes when its line gives no position, and the last explicit Y seen.
extern std::int16_t PlacementCursorX, PlacementCursorY;
extern std::int16_t LastItemY;

// The numeric field at pos (up to the next ";", which pos then passes); 0 when empty, malformed,
// or when no ";" follows (pos then stays).
std::int16_t ParseNumberField(std::string_view line, std::size_t& pos);

// The fields S;C;B;X;Y of a text, partner-call or contest-number line read from pos on, and the
// closing text after them.
struct TextFields {
  std::int16_t s = 0, c = 0, b = 0, x = 0, y = 0;
  std::string_view rest;
};
TextFields ParseTextFields(std::string_view line, std::size_t pos = 0);
// The fields X;Y;M of a picture line after its first character, the name after them and where
// the name starts.
struct PictureFields {
  std::int16_t x = 0, y = 0, m = 0;
  std::string_view name;
  std::size_t end = 0;
};
PictureFields ParsePictureFields(std::string_view line);

// ClearTxText, then the first 15 lines of the composition file (50 characters each, the rest of
// a line skipped) into TxText.
void ReadStxLines(const std::string& path);

// Draws the composition name ("*" the current picture, "#" TxText as it stands, else a file of
// the mode's composition folder), then enters the colour SSTV transmit screen in modes 25..30
// and 33..48; other modes return to the calling section.
void RenderStxFile(std::string_view name);
// The same for the slide show: everything moved by (dx, dy), files from ViewerPath, placeholders
// for the partner calls, no contest number and no transmit screen.
void RenderStxFileAt(std::int16_t dx, std::int16_t dy, std::string_view name);

// The item drawers; each parses its line itself.
void DrawPictureItem(std::int16_t x, std::int16_t y, std::uint8_t op, std::string_view name, std::uint8_t flag);
void DrawBarItem(std::int16_t dx, std::int16_t dy, std::string_view line);
void DrawPartnerCallsItem(std::int16_t dx, std::int16_t dy, std::string_view line);
void DrawContestNumberItem(std::string_view line);
void DrawSlideShowCallPlaceholders(std::int16_t dx, std::int16_t dy, std::string_view line);

// The "@" items of a line as the renderers test them: "@B" a bar, "@C" the calls drawn by
// calls, "@X" the contest number unless the renderer shows none.
using CallsItemDrawer = void (*)(std::int16_t dx, std::int16_t dy, std::string_view line);
void DrawAtItems(std::string_view line, std::int16_t dx, std::int16_t dy, CallsItemDrawer calls, bool contest_number);

// How every call line starts: LastItemY := 0, its text fields parsed (X into ItemX, Y into ItemY).
TextFields BeginCallLine(std::string_view line);
// "CALL-1" .. "CALL-<count>" in the font and colours of f, each with DrawTextLine at (dx, dy).
void DrawCallPlaceholders(int count, std::int16_t dx, std::int16_t dy, const TextFields& f);
// DrawTextLine of text in the font (the low byte of S), colour and background of a line's fields.
void DrawFieldText(std::string_view text, std::int16_t dx, std::int16_t dy, const TextFields& f);
// One text at the placement cursor (moved by ItemX/ItemY and offset by dx, dy) in the font and
// size of font_code, over a background bar of colour number b unless b is transparent; the
// cursor then moves down by the font's line advance.
void DrawTextLine(std::string_view text, std::int16_t dx, std::int16_t dy, std::uint8_t font_code, std::uint16_t c,
                  std::uint16_t b);

}  // namespace station
