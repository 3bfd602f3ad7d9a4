// Test helpers for what the host refuses: a child process run as a user the station folder's
// files do not belong to, or under a limit the test process itself must not get.
#pragma once

#include <functional>
#include <string>

namespace testsupport {

// The tests run as root in CI, for whom the host's permissions refuse nothing; these run the
// code as "nobody" then (as the user running the tests otherwise, whom chmod a-w refuses).
bool RunningAsRoot();

// Runs prepare and then body in a child process, as nobody when the tests run as root; gives
// body's result (false when the child could not become nobody or ended otherwise).
bool InChildProcess(const std::function<bool()>& body, const std::function<void()>& prepare = {},
                    bool as_another_user = false);

// The words that run a command as nobody when the tests run as root, else nothing.
std::string AnotherUserCommandPrefix();

}  // namespace testsupport
