// Writes a station setup file from the defaults of a new setup and NAME=VALUE fields:
//   mksetup OUT.CFG DriverName=HICOL32 StartMode=27 RxAutostart=1 AdResolution=3
//   mksetup OUT.CFG Timing.7.11=-12     (ModeTimingTable column 7, row 11)
// Field names are those of the setup file layout; numbers may be decimal or 0x hexadecimal.
// Used by scripts/run to lay out a ready station folder before the setup program has run.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "station/core/setupdata.h"

namespace {

bool ParseNumber(const std::string& text, long& value) {
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 0);
  return !text.empty() && end != nullptr && *end == '\0';
}

bool SetField(station::SetupData& d, const std::string& name, const std::string& value) {
  long n = 0;
  const bool numeric = ParseNumber(value, n);
  if (name.rfind("Timing.", 0) == 0) {
    int column = 0, row = 0;
    if (std::sscanf(name.c_str(), "Timing.%d.%d", &column, &row) != 2 || column < 1 ||
        column > station::kModeTimingColumns || row < 1 || row > station::kModeTimingRows || !numeric) {
      return false;
    }
    d.ModeTimingTable[row][column] = static_cast<std::int16_t>(n);
    return true;
  }
  struct Text {
    const char* name;
    std::string* field;
  } texts[] = {{"DriverName", &d.DriverName},
               {"ViewfileFolder", &d.ViewfileFolder},
               {"FaxBwTextFolder", &d.FaxBwTextFolder},
               {"FaxColorTextFolder", &d.FaxColorTextFolder},
               {"SstvBwTextFolder", &d.SstvBwTextFolder},
               {"SstvColorTextFolder", &d.SstvColorTextFolder},
               {"FaxBwPictureFolder", &d.FaxBwPictureFolder},
               {"FaxColorPictureFolder", &d.FaxColorPictureFolder},
               {"SstvBwPictureFolder", &d.SstvBwPictureFolder},
               {"SstvColorPictureFolder", &d.SstvColorPictureFolder},
               {"OwnCall", &d.OwnCall}};
  for (const Text& t : texts) {
    if (name == t.name) {
      *t.field = value;
      return true;
    }
  }
  if (!numeric) return false;
  struct Word {
    const char* name;
    std::uint16_t* field;
  } words[] = {{"AdResolution", &d.AdResolution}, {"PortAddress", &d.PortAddress},
               {"ScreenWidth", &d.ScreenWidth},   {"ScreenHeight", &d.ScreenHeight},
               {"CwToneHz", &d.CwToneHz}};
  for (const Word& w : words) {
    if (name == w.name) {
      *w.field = static_cast<std::uint16_t>(n);
      return true;
    }
  }
  struct Byte {
    const char* name;
    std::uint8_t* field;
  } bytes[] = {{"GraphicsMode", &d.GraphicsMode}, {"PortChoice", &d.PortChoice},
               {"CwAtStart", &d.CwAtStart},       {"CwAtEnd", &d.CwAtEnd},
               {"StartMode", &d.StartMode},       {"ContestMode", &d.ContestMode},
               {"SaveBeforeTransmit", &d.SaveBeforeTransmit}, {"RxAutostart", &d.RxAutostart}};
  for (const Byte& b : bytes) {
    if (name == b.name) {
      *b.field = static_cast<std::uint8_t>(n);
      return true;
    }
  }
  if (name == "ClockMhz") {
    d.ClockMhz = static_cast<std::int16_t>(n);
    return true;
  }
  return false;
}

}  // namespace

const char kHelp[] =
    "usage: mksetup OUT.CFG [Field=value ...]\n"
    "Writes a station setup file: the defaults of a new setup, changed by the fields given.\n"
    "Numbers are decimal or 0x hexadecimal.\n"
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
    if (eq == std::string::npos || !SetField(data, arg.substr(0, eq), arg.substr(eq + 1))) {
      std::fprintf(stderr, "mksetup: cannot set '%s'\n", argv[i]);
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
