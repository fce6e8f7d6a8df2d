// Permissions do not hold for root, which the tests may run as: this runs a
// check in a child process that has given root up for the unprivileged user
// "nobody" first, so that an unreadable file is unreadable to it.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <optional>
#include <string>

#include "TempFolder.h"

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

// Whether a user who is neither the owner nor in the group may pass through
// every folder from the root down to path.
inline bool OthersMaySearch(std::string path) {
  while (!path.empty()) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !(info.st_mode & S_IXOTH)) return false;
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) break;
    path.resize(slash);
  }
  return true;
}

// A scratch folder for a check that gives root up: below TMPDIR when the
// unprivileged user can reach it there (the checkout may lie in a home folder
// nobody else may enter), else below /tmp. Empty when neither is reachable, and
// the test then skips: the check would fail for the folder, not for the code.
// The folder itself is left for the test to open up (chmod) as it needs.
inline std::optional<TempFolder> FolderOthersCanReach(const std::string& prefix) {
  for (const std::string& base : {TempFolder::TempBase(), std::string("/tmp")})
    if (OthersMaySearch(base)) return std::optional<TempFolder>(std::in_place, prefix, base);
  return std::nullopt;
}
