// fuzzreplay TARGET FILE...: runs files through a fuzz target's reader on the GCC builds and
// prints each outcome (read, refused with an allowed exit code, hang, leak, ended with an exit
// code the target does not allow); for looking into a finding.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harness.h"

namespace {

void Usage(std::FILE* to, const char* program) {
  std::string name = program;
  name = name.substr(name.find_last_of('/') + 1);
  std::fprintf(to, "usage: %s TARGET FILE...\n", name.c_str());
  std::fprintf(to,
               "Runs each FILE through the reader of TARGET and prints its outcome: read, refused (with the\n"
               "exit code), hang or leak. Exit code 1 when any file hung or leaked, else 0.\ntargets:");
  for (const fuzz::Target& t : fuzz::Targets()) std::fprintf(to, " %s", t.name);
  std::fprintf(to, "\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    Usage(stdout, argv[0]);
    return 0;
  }
  const fuzz::Target* target = argc > 1 ? fuzz::FindTarget(argv[1]) : nullptr;
  if (target == nullptr) {
    Usage(stderr, argv[0]);
    return 2;
  }
  static const char* const kNames[] = {"read", "refused", "hang", "leak", "ended"};
  int findings = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const fuzz::Result r = fuzz::RunInput(*target, bytes.data(), bytes.size());
    std::printf("%s: %s (code %d)\n", argv[i], kNames[static_cast<int>(r.outcome)], r.code);
    findings += fuzz::IsFinding(r.outcome);
  }
  return findings == 0 ? 0 : 1;
}
