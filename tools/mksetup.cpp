// Writes a station setup file from the defaults of a new setup and NAME=VALUE fields:
//   mksetup OUT.CFG DriverName=HICOL32 StartMode=27 RxAutostart=1 AdResolution=3
//   mksetup OUT.CFG Timing.7.11=-12     (ModeTimingTable column 7, row 11)
// Field names are those of the setup file layout; numbers may be decimal or 0x hexadecimal.
// Used by scripts/run to lay out a ready station folder before the setup program has run.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/setupfile/setupdata.h"

namespace {

bool ParseNumber(const std::string& text, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 0);
  return !text.empty() && end != nullptr && *end == '\0' && errno == 0;
}

// What went wrong with NAME=VALUE; empty when the field was set. A value is refused unless its
// field holds it as given: numbers within the field's width, texts no longer than the field.
std::string SetField(station::SetupData& d, const std::string& name, const std::string& value) {
  long n = 0;
  const bool numeric = ParseNumber(value, n);
  auto number = [&](long lo, long hi) -> std::string {
    if (!numeric) return "'" + value + "' is no number";
    if (n < lo || n > hi) return "'" + value + "' lies outside " + std::to_string(lo) + ".." + std::to_string(hi);
    return {};
  };
  if (name.rfind("Timing.", 0) == 0) {
    int column = 0, row = 0;
    char tail = 0;
    if (std::sscanf(name.c_str(), "Timing.%d.%d%c", &column, &row, &tail) != 2 || column < 1 ||
        column > station::kModeTimingColumns || row < 1 || row > station::kModeTimingRows) {
      return "no such field (Timing.C.R: column 1..8, row 1..16)";
    }
    if (std::string why = number(-32768, 32767); !why.empty()) return why;
    d.ModeTimingTable[row][column] = static_cast<std::int16_t>(n);
    return {};
  }
  struct Text {
    const char* name;
    std::string* field;
    unsigned width;
  } texts[] = {{"DriverName", &d.DriverName, station::kSetupTextWidth},
               {"ViewfileFolder", &d.ViewfileFolder, station::kSetupTextWidth},
               {"FaxBwTextFolder", &d.FaxBwTextFolder, station::kSetupTextWidth},
               {"FaxColorTextFolder", &d.FaxColorTextFolder, station::kSetupTextWidth},
               {"SstvBwTextFolder", &d.SstvBwTextFolder, station::kSetupTextWidth},
               {"SstvColorTextFolder", &d.SstvColorTextFolder, station::kSetupTextWidth},
               {"FaxBwPictureFolder", &d.FaxBwPictureFolder, station::kSetupTextWidth},
               {"FaxColorPictureFolder", &d.FaxColorPictureFolder, station::kSetupTextWidth},
               {"SstvBwPictureFolder", &d.SstvBwPictureFolder, station::kSetupTextWidth},
               {"SstvColorPictureFolder", &d.SstvColorPictureFolder, station::kSetupTextWidth},
               {"OwnCall", &d.OwnCall, station::kSetupCallWidth}};
  for (const Text& t : texts) {
    if (name != t.name) continue;
    if (value.size() > t.width) return "'" + value + "' is longer than " + std::to_string(t.width) + " characters";
    *t.field = value;
    return {};
  }
  struct Word {
    const char* name;
    std::uint16_t* field;
  } words[] = {{"AdResolution", &d.AdResolution},
               {"PortAddress", &d.PortAddress},
               {"ScreenWidth", &d.ScreenWidth},
               {"ScreenHeight", &d.ScreenHeight},
               {"CwToneHz", &d.CwToneHz}};
  for (const Word& w : words) {
    if (name != w.name) continue;
    if (std::string why = number(0, 65535); !why.empty()) return why;
    *w.field = static_cast<std::uint16_t>(n);
    return {};
  }
  struct Byte {
    const char* name;
    std::uint8_t* field;
  } bytes[] = {{"GraphicsMode", &d.GraphicsMode},
               {"PortChoice", &d.PortChoice},
               {"CwAtStart", &d.CwAtStart},
               {"CwAtEnd", &d.CwAtEnd},
               {"StartMode", &d.StartMode},
               {"ContestMode", &d.ContestMode},
               {"SaveBeforeTransmit", &d.SaveBeforeTransmit},
               {"RxAutostart", &d.RxAutostart}};
  for (const Byte& b : bytes) {
    if (name != b.name) continue;
    if (std::string why = number(0, 255); !why.empty()) return why;
    *b.field = static_cast<std::uint8_t>(n);
    return {};
  }
  if (name == "ClockMhz") {
    if (std::string why = number(-32768, 32767); !why.empty()) return why;
    d.ClockMhz = static_cast<std::int16_t>(n);
    return {};
  }
  return "no such field (mksetup --help lists them)";
}

}  // namespace

const char kHelp[] =
    "usage: mksetup OUT.CFG [Field=value ...]\n"
    "Writes a station setup file: the defaults of a new setup, changed by the fields given.\n"
    "Numbers are decimal or 0x hexadecimal. A value its field cannot hold is refused (exit code 2,\n"
    "nothing written): bytes 0..255, words 0..65535, ClockMhz and Timing -32768..32767, texts up to\n"
    "25 characters (OwnCall 10).\n"
    "  texts:   DriverName OwnCall ViewfileFolder FaxBwTextFolder FaxColorTextFolder SstvBwTextFolder\n"
    "           SstvColorTextFolder FaxBwPictureFolder FaxColorPictureFolder SstvBwPictureFolder\n"
    "           SstvColorPictureFolder\n"
    "  words:   AdResolution PortAddress ScreenWidth ScreenHeight CwToneHz ClockMhz\n"
    "  bytes:   GraphicsMode PortChoice CwAtStart CwAtEnd StartMode ContestMode SaveBeforeTransmit\n"
    "           RxAutostart\n"
    "  Timing.C.R=N   ModeTimingTable column C (1..8), row R (1..16)\n"
    "example: mksetup VELDO30.CFG DriverName=HICOL32 StartMode=27 RxAutostart=1\n";

int main(int argc, char** argv) {
  if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: mksetup OUT.CFG [Field=value ...]  (mksetup --help lists the fields)\n");
    return 2;
  }
  station::SetupData data = station::NewSetupData();
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    auto eq = arg.find('=');
    const std::string why =
        eq == std::string::npos ? "not NAME=VALUE" : SetField(data, arg.substr(0, eq), arg.substr(eq + 1));
    if (!why.empty()) {
      std::fprintf(stderr, "mksetup: cannot set '%s': %s\n", argv[i], why.c_str());
      return 2;
    }
  }
  const station::SetupImage image = station::EncodeSetupData(data);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(image.data(), 1, image.size(), out) != image.size()) {
    std::fprintf(stderr, "mksetup: cannot write %s\n", argv[1]);
    return 1;
  }
  std::fclose(out);
  return 0;
}
