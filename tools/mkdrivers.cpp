// Writes the machine's graphics driver files (format in pc/graph/driverfile.h) into a folder:
// mkdrivers FOLDER. One family per pixel model, each file holding all of its modes; the
// extension "B" + digit names the mode the setup program will record, and the ".BGI" copies are
// ready for use before any setup has run.
#include <cstdio>
#include <string>
#include <vector>

#include "pc/graph/driverfile.h"

namespace {

struct Family {
  const char* name;
  std::uint8_t model;
  const char* text;
  bool ready_copy;  // also written as NAME.BGI
};

const Family kFamilies[] = {
    {"HICOL32", pc::driverfile::kModelHi15, "Hi-colour driver, 32768 colours (5-5-5)", true},
    {"HICOL64", pc::driverfile::kModelHi16, "Hi-colour driver, 65536 colours (5-6-5)", false},
    {"PAL256", pc::driverfile::kModelPalette, "Palette driver, 256 DAC colours", true},
};
const int kModes[][2] = {{640, 480}, {800, 600}, {1024, 768}};

bool Write(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::puts(
        "usage: mkdrivers FOLDER\nWrites the graphics driver files HICOL32, HICOL64 and PAL256 (.B0..B2, and\n"
        "ready .BGI copies of HICOL32 and PAL256) into FOLDER.");
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: mkdrivers FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  for (const Family& fam : kFamilies) {
    std::vector<unsigned char> b(pc::driverfile::kMagic, pc::driverfile::kMagic + 4);
    b.push_back(pc::driverfile::kVersion);
    b.push_back(fam.model);
    b.push_back(static_cast<unsigned char>(std::size(kModes)));
    b.push_back(0);
    for (const auto& m : kModes) {
      for (int v : m) {
        b.push_back(static_cast<unsigned char>(v & 0xFF));
        b.push_back(static_cast<unsigned char>(v >> 8));
      }
    }
    for (const char* p = fam.text; *p != 0; ++p) b.push_back(static_cast<unsigned char>(*p));
    b.push_back(0);
    for (std::size_t m = 0; m < std::size(kModes); ++m) {
      if (!Write(dir + "/" + fam.name + ".B" + std::to_string(m), b)) return 1;
    }
    if (fam.ready_copy && !Write(dir + "/" + fam.name + ".BGI", b)) return 1;
  }
  return 0;
}
