// fuzzreplay TARGET FILE...: runs files through a fuzz target's reader on the GCC builds and
// prints each outcome (read, refused with an allowed exit code, hang, leak, ended with an exit
// code the target does not allow); for looking into a finding.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/harness.h"

int main(int argc, char** argv) {
  const fuzz::Target* target = argc > 1 ? fuzz::FindTarget(argv[1]) : nullptr;
  if (target == nullptr) {
    std::fprintf(stderr, "usage: fuzzreplay TARGET FILE...\n");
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
