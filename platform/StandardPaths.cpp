/*
 * Finds the executable's path and the user's folders from /proc, the environment, the account
 * database and user-dirs.dirs, and answers with an empty string on failure. ConfigFolder falls
 * back on HomeFolder, and DocumentsFolder uses both. Nothing is cached or checked for existence,
 * so a returned folder may not be there yet.
 */
#include "platform/StandardPaths.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace platform {
namespace {

// The size test keeps the root folder: "/data//" becomes "/data", but "/" stays "/".
void DropTrailingSlashes(std::string& path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
}

// The value of a user-dirs.dirs line such as XDG_DOCUMENTS_DIR="$HOME/Documents":
// the quoted text, with a leading $HOME replaced; empty unless it ends absolute.
std::string UserDirValue(std::string value, const std::string& home) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  if (value.starts_with("$HOME")) {
    if (home.empty()) return {};
    // 5 is the length of "$HOME": with home "/home/u", "$HOME/Docs" becomes "/home/u/Docs".
    value = home + value.substr(5);
  }
  if (value.empty() || value[0] != '/') return {};
  DropTrailingSlashes(value);
  return value;
}

}  // namespace

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    // readlink cuts a long path silently and adds no NUL, so a result that fills the buffer may be
    // incomplete; only a shorter one is taken, else the buffer doubles.
    if (size_t(length) < buffer.size()) {
      std::string path(buffer.data(), size_t(length));
      // The kernel appends this when the file was replaced while running.
      constexpr std::string_view kDeleted = " (deleted)";
      if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
      return path.starts_with('/') ? path : std::string();
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  std::string folder = home ? home : "";
  if (folder.empty()) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // A user without an entry also returns 0, with found left null. pw_dir points into buffer, so
    // it is copied before buffer goes away.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_dir) {
      folder = found->pw_dir;
    }
  }
  if (folder.empty() || folder[0] != '/') return {};
  DropTrailingSlashes(folder);
  return folder;
}

std::string ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (xdg && xdg[0] == '/') {
    folder = xdg;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    folder = home + "/.config";
  }
  DropTrailingSlashes(folder);
  return folder;
}

std::string DocumentsFolder() {
  const std::string home = HomeFolder();
  const std::string config = ConfigFolder();
  if (!config.empty()) {
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    std::string documents;  // the last line naming it counts
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
    while (std::getline(dirs, line)) {
      // A later line with an unusable value resets this to empty, which leads to the fallback
      // below.
      if (line.starts_with(kKey)) documents = UserDirValue(line.substr(kKey.size()), home);
    }
    if (!documents.empty()) return documents;
  }
  return home.empty() ? std::string() : home + "/Documents";
}

}  // namespace platform
