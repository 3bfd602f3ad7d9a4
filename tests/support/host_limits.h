// Test helper: the host refusing what a program writes, as a full disk does.
#pragma once

#include <sys/resource.h>

namespace testsupport {

// While it lives, no file of this process may grow (the host's file-size limit 0): every write
// that lengthens a file fails. The machine ignores the host's signal for it, so the write fails
// as on a full disk. Create it inside a machine run, after the test's own files are written.
class HostRefusesWrites {
 public:
  HostRefusesWrites() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit none = saved_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~HostRefusesWrites() { setrlimit(RLIMIT_FSIZE, &saved_); }
  HostRefusesWrites(const HostRefusesWrites&) = delete;
  HostRefusesWrites& operator=(const HostRefusesWrites&) = delete;

 private:
  rlimit saved_{};
};

}  // namespace testsupport
