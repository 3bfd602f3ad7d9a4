// The libFuzzer executable of one target (FUZZ_TARGET_NAME): a run that reaches its limit of
// virtual time, returns with heap blocks taken or ends the program with an exit its target does
// not allow is a finding, as is every sanitizer report.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"

namespace {
const fuzz::Target* g_target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_target = fuzz::FindTarget(FUZZ_TARGET_NAME);
  if (g_target == nullptr) {
    std::fprintf(stderr, "fuzz: no target %s\n", FUZZ_TARGET_NAME);
    std::abort();
  }
  fuzz::FuzzFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Result r = fuzz::RunInput(*g_target, data, size);
  if (r.outcome == fuzz::Outcome::kHang) {
    std::fprintf(stderr, "fuzz: %s reached its limit of virtual time (a reader that hangs)\n", g_target->name);
    std::abort();
  }
  if (r.outcome == fuzz::Outcome::kEnded) {
    std::fprintf(stderr, "fuzz: %s ended the program with exit %d, which its reader's rules do not allow\n",
                 g_target->name, r.code);
    std::abort();
  }
  if (r.outcome == fuzz::Outcome::kLeak) {
    std::fprintf(stderr, "fuzz: %s returned with heap blocks still taken\n", g_target->name);
    std::abort();
  }
  return 0;
}
