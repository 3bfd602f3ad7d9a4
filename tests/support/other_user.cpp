#include "tests/support/other_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport {
namespace {
constexpr unsigned kNobody = 65534;
}  // namespace

bool RunningAsRoot() { return ::geteuid() == 0; }

bool InChildProcess(const std::function<bool()>& body, const std::function<void()>& prepare, bool as_another_user) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (prepare) prepare();
    if (as_another_user && RunningAsRoot() &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      std::fprintf(stderr, "cannot become nobody\n");
      std::_Exit(2);
    }
    const bool ok = body();
    std::fflush(nullptr);
    std::_Exit(ok ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string AnotherUserCommandPrefix() {
  return RunningAsRoot() ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

}  // namespace testsupport
