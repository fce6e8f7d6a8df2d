// Permissions do not hold for root, which the tests may run as: this runs a
// check in a child process that has given root up for the unprivileged user
// "nobody" first, so that an unreadable file is unreadable to it.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>

// The child's result of body (0..254), or kCannotDropRoot when this process is
// root and the child could not give it up (the caller then skips the check).
inline constexpr int kCannotDropRoot = 255;
inline int RunWithoutPrivileges(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(kCannotDropRoot);
    _exit(body() % kCannotDropRoot);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
