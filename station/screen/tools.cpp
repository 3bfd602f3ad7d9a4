#include "station/screen/tools.h"

#include <algorithm>
#include <cstring>

#include "common/textscreen/graphicinput.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "common/colors/colors.h"
#include "station/core/inputtext.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "common/colors/palette.h"
#include "station/core/settings.h"
#include "station/core/timing.h"
#include "station/edition.h"
#include "station/palette/indexed.h"
#include "station/screen/rxframe.h"

namespace station {

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kPageUp = 73;
constexpr std::uint8_t kPageDown = 81;
constexpr std::uint16_t kGreen = 736;
constexpr std::uint16_t kWhite = 0x7FFF;
constexpr std::uint16_t kProgressColor = 0x5EE0;
constexpr std::size_t kWorkBlock = 4096;

// A block from the program's heap for the length of one tool call.
struct HeapBlock {
  explicit HeapBlock(std::size_t n) : size(n), data(static_cast<std::uint8_t*>(pc::GetMem(n))) {}
  ~HeapBlock() { pc::FreeMem(data, size); }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  std::size_t size;
  std::uint8_t* data;
};

// Image block access: the header words and the pixel words of a hi-colour block.
std::uint16_t Word(const std::uint8_t* p, std::size_t i) {
  return static_cast<std::uint16_t>(p[2 * i] | p[2 * i + 1] << 8);
}
void SetWord(std::uint8_t* p, std::size_t i, std::uint16_t v) {
  p[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
  p[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Pixel i of a block (after its two header words): a colour word on the hi-colour screen, one
// byte, the palette index, in the 256-colour edition.
std::uint16_t Pixel(const std::uint8_t* p, std::size_t i) {
  if constexpr (kPaletteEdition) return p[4 + i];
  return Word(p, i + 2);
}
void SetPixel(std::uint8_t* p, std::size_t i, std::uint16_t v) {
  if constexpr (kPaletteEdition) {
    p[4 + i] = static_cast<std::uint8_t>(v);
  } else {
    SetWord(p, i + 2, v);
  }
}

// The grey-tone stretch works on 32 grey levels, or in the 256-colour edition on the 256
// indexes of the grey ramp.
constexpr long kTopGray = kEdition.top_gray;
constexpr int kGrayDigits = kEdition.gray_digits;
constexpr unsigned kStretchProgressIndex = 200;

// Reads the key that is waiting and tells whether it is Esc.
bool EscWaiting() {
  if (!pc::KeyPressed()) return false;
  ReadKeyCode();
  return LastKey.character == kEsc;
}

}  // namespace

void GraytoneStretch(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2) {
  const int w = Settings.ScreenWidth;
  const int h = Settings.ScreenHeight;
  if constexpr (kPaletteEdition) BuildGrayRampPalette();  // 256-colour edition
  const std::string min_prompt = kEdition.gray_minimum_prompt;
  long minimum = 0;
  long maximum = kTopGray;
  {
    HeapBlock strip(pc::ImageSize(0, h - 30, w - 1, h - 1));
    pc::GetImage(0, h - 30, w - 1, h - 1, strip.data);
    RxBlackBar(0, h - 30, w, h);
    pc::SetColor(DrawColor(kWhite));
    pc::OutTextXY(w / 2, h - 30, min_prompt);
    pc::OutTextXY(w / 2, h - 15, kEdition.gray_maximum_prompt);

    // The levels allow a minimum below the top only; anything else is asked for again.
    for (;;) {
      const std::string typed = textscreen::GraphicInputLine(w / 2, h - 30, min_prompt);
      minimum = typed.empty() ? 0 : pc::Val(typed);
      if (minimum >= 0 && minimum <= kTopGray - 1) break;
      RxBlackBar(w / 2, h - 30, w, h - 16);
    }
    RxBlackBar(w / 2, h - 30, w, h - 16);
    pc::SetColor(DrawColor(kWhite));
    pc::OutTextXY(w / 2, h - 30, min_prompt + pc::Str(minimum, kGrayDigits));

    const std::string max_prompt =
        "Enter maximum graytone (" + pc::Str(minimum + 1, kGrayDigits) + ".." + pc::Str(kTopGray) + "): ";
    do {
      RxBlackBar(w / 2, h - 15, w, h);
      pc::SetColor(DrawColor(kWhite));
      const std::string typed = textscreen::GraphicInputLine(w / 2, h - 15, max_prompt);
      maximum = typed.empty() ? kTopGray : pc::Val(typed);
    } while (maximum <= minimum || maximum > kTopGray);

    pc::PutImage(0, h - 30, strip.data, pc::NormalPut);
  }
  const double factor = static_cast<double>(kTopGray) / static_cast<double>(maximum - minimum);
  RxBlackBar(0, h - 10, w, h);
  for (int x = x1; x <= x2; ++x) {
    for (int y = y1; y <= y2; ++y) {
      // 256-colour edition: the pixel's palette index is its grey.
      long m = static_cast<long>(pc::GetPixel(x, y) & 255);
      if constexpr (!kPaletteEdition) m = static_cast<long>(pc::LastPixelWord() & 31);
      long o = 0;
      if (m < minimum) {
        o = 0;
      } else if (m > maximum) {
        o = kTopGray;
      } else {
        // 256-colour edition: in whole numbers, so that the maximum gives 255 exactly.
        if constexpr (kPaletteEdition) {
          o = (m - minimum) * kTopGray / (maximum - minimum);
        } else {
          o = static_cast<long>(static_cast<double>(m - minimum) * factor);
        }
      }
      const auto g = static_cast<std::uint16_t>(o);
      if constexpr (kPaletteEdition) {  // 256-colour edition: the grey-ramp index
        pc::PutPixel(x, y, g);
      } else {
        pc::PutPixel(x, y, PixelColor(PackRgb15(g, g, g)));
      }
    }
    pc::PutPixel(x, h - 1, PixelColorReg(kGreen, kStretchProgressIndex));
    if (pc::KeyPressed()) {
      ReadKeyCode();
      const std::uint8_t c = LastKey.character;
      if (c == kEsc || c == ' ' || c == 'q' || c == 'Q') LastKey.character = 0;
      break;
    }
  }
}

void ZoomPicture(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2) {
  const int w = Settings.ScreenWidth;
  const int h = Settings.ScreenHeight;
  x2 = std::min<std::uint16_t>(x2, 319);
  y2 = std::min<std::uint16_t>(y2, 239);
  RxBlackBar(320, 0, w, 256);
  RxBlackBar(0, static_cast<std::int16_t>(y2 - y1), w, h);
  MarkerColor = kGreen;
  if (ZoomMark < 250) {
    pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 3);
    pc::SetColor(DrawColor(MarkerColor));
    pc::OutTextXY(350, 0, "Return to");
    pc::OutTextXY(350, 30, "normal mode");
    pc::OutTextXY(350, 60, "then press");
    pc::OutTextXY(350, 90, "PageDown");
    pc::OutTextXY(350, 200, "Please");
    pc::OutTextXY(350, 230, " wait");
  }
  HeapBlock block(kWorkBlock);
  std::uint8_t* b = block.data;
  bool stopped = false;

  // An area away from the corner is first moved there; the doubling then reads the copy.
  if (x1 > 0 || y1 > 0) {
    for (int y = y1; y <= y2; ++y) {
      pc::GetImage(x1, y, x2, y, b);
      pc::PutImage(0, y - y1, b, pc::NormalPut);
    }
    x2 = static_cast<std::uint16_t>(x2 - x1);
    y2 = static_cast<std::uint16_t>(y2 - y1);
    x1 = 0;
    y1 = 0;
  }

  for (int y = y2; y >= 0 && !stopped; --y) {
    if (EscWaiting()) {
      stopped = true;
      break;
    }
    pc::GetImage(x1, y, x2, y, b);
    const int n = x2 - x1 + 1;
    for (int i = n - 1; i >= 0; --i) {
      const std::uint16_t p = Pixel(b, static_cast<std::size_t>(i));
      SetPixel(b, static_cast<std::size_t>(2 * i), p);
      SetPixel(b, static_cast<std::size_t>(2 * i + 1), p);
    }
    SetWord(b, 0, static_cast<std::uint16_t>(2 * x2 + 1));
    SetWord(b, 1, 0);
    pc::PutImage(0, 2 * y, b, pc::NormalPut);
    pc::PutImage(0, 2 * y - 1, b, pc::NormalPut);
  }

  if (!stopped && ZoomMark <= 240) {
    RxBlackBar(0, 2 * y2, w, h);
    for (int round = 0; round < 2501 && !pc::KeyPressed(); ++round) pc::Delay(2);
    for (;;) {
      ReadKeyCode();
      const std::uint8_t c = LastKey.character;
      if (c == 'q' || c == 'Q' || c == 'l' || c == 'L' || c == kEnter) break;
      if (c == 0 && (LastKey.code == kPageUp || LastKey.code == kPageDown)) break;
    }
    RxBlackBar(0, 0, 280, 15);
  }

  if (!stopped && ZoomMark < 240 && Settings.SaveBeforeTransmit == 0) {
    for (int y = 0; y <= y2; ++y) {
      if (EscWaiting()) break;
      pc::GetImage(0, 2 * y, 2 * x2, 2 * y, b);
      for (int i = 0; i <= x2; ++i) {
        SetPixel(b, static_cast<std::size_t>(i), Pixel(b, static_cast<std::size_t>(2 * i)));
      }
      SetWord(b, 0, x2);
      SetWord(b, 1, 0);
      pc::PutImage(2 * x1, y, b, pc::NormalPut);
    }
    RxBlackBar(w / 2, 0, w, y2);
    RxBlackBar(0, y2, w, h);
  }
  pc::SetTextStyle(pc::DefaultFont, pc::HorizDir, 1);
}

void ChangePalette(std::uint16_t width, std::uint16_t last_row) {
  if constexpr (kPaletteEdition) {
    // 256-colour edition: no pixel changes; the palette turns the other way, and the whole
    // screen with it.
    TurnPicturePalette();
    return;
  }
  HeapBlock block(kWorkBlock);
  std::uint8_t* b = block.data;
  for (int y = 0; y <= last_row; ++y) {
    pc::GetImage(0, y, width - 1, y, b);
    const int n = Word(b, 0) + 1;
    for (int i = 0; i < n; ++i) {
      const std::uint16_t c = Pixel(b, static_cast<std::size_t>(i));
      const std::uint16_t r = (c >> 10) & 31;
      const std::uint16_t g = (c >> 5) & 31;
      const std::uint16_t bl = c & 31;
      SetPixel(b, static_cast<std::size_t>(i), PackRgb15(bl, r, g));
    }
    pc::PutImage(0, y, b, pc::NormalPut);
    pc::PutPixel(width - 2, y, PixelColor(kProgressColor));
    if (pc::KeyPressed()) break;
  }
}

void QsoPartnerDialog() {
  auto row = [](int i) { return 320 + 15 * (i - 1); };
  auto call_line = [](int i) { return "QSO partner no. " + pc::Str(i) + ": " + QsoPartnerCalls[i]; };
  auto list_calls = [&](int count) {
    pc::SetColor(DrawColor(kGreen));
    for (int j = 1; j <= count; ++j) pc::OutTextXY(5, row(j), call_line(j));
  };

  HeapBlock saved(pc::ImageSize(0, 300, 300, 410));
  pc::GetImage(0, 300, 300, 410, saved.data);
  RxBlackBar(0, 300, 300, 410);
  list_calls(kQsoPartners);

  pc::SetColor(DrawColor(kWhite));
  pc::OutTextXY(5, 305, "Number of CALL 1.." + std::string("6") + " (" + pc::Str(QsoPartnerCount) + "): ");
  const std::string typed = textscreen::GraphicInputLine(207, 305, "");
  if (!typed.empty()) {
    // The calls have room for six; a count outside 0..6 is refused and the old one kept.
    const long count = pc::Val(typed);
    if (count >= 0 && count <= kQsoPartners) QsoPartnerCount = static_cast<std::uint8_t>(count);
  }

  for (int i = 1; i <= QsoPartnerCount; ++i) {
    RxBlackBar(0, row(i), 300, row(i) + 12);
    pc::SetColor(DrawColor(kWhite));
    pc::OutTextXY(5, row(i), call_line(i));
    if (QsoPartnerCalls[i].empty()) pc::OutTextXY(156, row(i), "______");
    const std::string call = textscreen::GraphicInputLine(156, row(i), "");
    if (!call.empty()) {
      InputText = call;
      UpcaseInputText();
      QsoPartnerCalls[i] = InputText.substr(0, kQsoCallMax);
    }
    RxBlackBar(0, 300, 300, 410);
    list_calls(QsoPartnerCount);
  }
  for (int i = QsoPartnerCount + 1; i <= kQsoPartners; ++i) QsoPartnerCalls[i].clear();
  pc::PutImage(0, 300, saved.data, pc::NormalPut);

  if (!QsoPartnerCalls[1].empty() && ModeNumber > 25) {
    // 256-colour edition: the bar clears the panel line above the texts.
    RxBlackBar(350, kEdition.partner_calls_top, Settings.ScreenWidth, kEdition.partner_calls_top + 25);
    pc::SetColor(DrawColor(MarkerColor));
    pc::OutTextXY(400, 430, " Call: " + QsoPartnerCalls[1] + " " + QsoPartnerCalls[2] + " " + QsoPartnerCalls[3] + " ");
    pc::OutTextXY(400, 445, "       " + QsoPartnerCalls[4] + " " + QsoPartnerCalls[5] + " " + QsoPartnerCalls[6] + " ");
  }
}

void HandleToneKeys() {
  const std::uint8_t c = LastKey.character;
  if (c == '$') TestToneDialog();
  if (c == '!' || c == 171) {
    ToneUntilKey(1200);
    LastKey.character = '!';
  }
}

void TestToneDialog() {
  const int w = Settings.ScreenWidth;
  const int h = Settings.ScreenHeight;
  HeapBlock saved(pc::ImageSize(w / 2, h - 60, w - 1, h - 1));
  pc::GetImage(w / 2, h - 60, w - 1, h - 1, saved.data);
  pc::SetColor(DrawColor(kWhite));
  RxBlackBar(w / 2, h - 60, w, h);
  pc::SetColor(DrawColor(kWhite));
  pc::OutTextXY(w / 2 + 8, h - 35, "Sending test tone.  EXIT: press <Enter>");
  const std::string typed = textscreen::GraphicInputLine(w / 2 + 8, h - 15, "Enter testtone frequency in Hz..:");
  if (!typed.empty()) {
    pc::Sound(static_cast<std::uint16_t>(pc::Val(typed)));
    while (!pc::KeyPressed()) {
    }
  }
  pc::NoSound();
  pc::PutImage(w / 2, h - 60, saved.data, pc::NormalPut);
}

}  // namespace station
