#include "platform/FileReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constinit std::atomic<unsigned> g_serial{0};
constinit std::atomic<bool> g_unnamedAllowed{true};
constexpr char kTemporaryMark[] = ".kelvane-tmp-";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

size_t NameLimit(const std::string& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? size_t(limit) : 255;
}

// The part of the target's name that a temporary name with this suffix keeps,
// so that it stays within the folder's limit on names, which the target's own
// name may already reach.
std::string KeptName(const std::string& name, size_t limit, size_t suffixLength) {
  return name.substr(0, limit > suffixLength ? limit - suffixLength : 0);
}

std::string NewTemporaryPath(const std::string& target) {
  const std::string suffix =
      kTemporaryMark + std::to_string(::getpid()) + "-" + std::to_string(g_serial.fetch_add(1));
  const std::string name = NameOf(target);
  const std::string kept = KeptName(name, NameLimit(FolderOf(target)), suffix.size());
  return target.substr(0, target.size() - name.size()) + kept + suffix;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether entry is a name NewTemporaryPath gives for the target name.
bool IsTemporaryNameOf(const std::string& entry, const std::string& name, size_t limit) {
  const size_t mark = entry.rfind(kTemporaryMark);
  if (mark == std::string::npos) return false;
  const std::string_view numbers = std::string_view(entry).substr(mark + sizeof kTemporaryMark - 1);
  const size_t dash = numbers.find('-');
  if (dash == std::string_view::npos || !AllDigits(numbers.substr(0, dash)) ||
      !AllDigits(numbers.substr(dash + 1)))
    return false;
  return entry.compare(0, mark, KeptName(name, limit, entry.size() - mark)) == 0;
}

// Deletes the file when it is a regular file of ours that no replacement
// holds: each holds its temporary file's lock until the file is in place or
// gone, so an unheld one was left by a process that was killed.
void RemoveIfUnheld(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == EACCES)
    fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
    ::unlink(path.c_str());
  }
  ::close(fd);
}

void ClearStaleTemporaries(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string name = NameOf(target);
  const size_t limit = NameLimit(folder);
  std::vector<std::string> stale;
  if (DIR* listing = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(listing)) {
      if (IsTemporaryNameOf(entry->d_name, name, limit)) stale.emplace_back(entry->d_name);
    }
    ::closedir(listing);
  }
  for (const std::string& entry : stale) RemoveIfUnheld(folder + "/" + entry);
}

// A file of the folder that has no name, or -1.
int OpenUnnamedFile(const std::string& folder) {
  // An unnamed file is put in place by linking it through its /proc entry.
  if (!g_unnamedAllowed.load() || ::access("/proc/self/fd", X_OK) != 0) return -1;
  return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// A new named temporary file for the target, locked; its path in *path.
int OpenNamedFile(const std::string& target, std::string* path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *path = NewTemporaryPath(target);
    // 0666 less the umask, as for any new file.
    const int fd =
        ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Another replacement clearing stale files may have taken the name away
    // before the lock was ours.
    struct stat opened {};
    struct stat named {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &opened) == 0 &&
        ::lstat(path->c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
      return fd;
    }
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// Gives the complete unnamed file a name: the target's when there is no file
// there (it is then in place), else a temporary one in *temporary.
bool NameUnnamedFile(int fd, const std::string& target, std::string* temporary) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return true;
  if (errno != EEXIST) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = NewTemporaryPath(target);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      *temporary = path;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

}  // namespace

void AllowUnnamedTemporaryFiles(bool allowed) {
  g_unnamedAllowed.store(allowed);
}

std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || size_t(n) >= target.size()) break;
    target.resize(size_t(n));
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  return path;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool BeginFileReplacement(const std::string& path, FileReplacement* replacement, bool followLinks) {
  *replacement = FileReplacement();
  replacement->target = followLinks ? FollowLinks(path) : path;
  const std::string& target = replacement->target;
  struct stat existing {};
  const bool exists =
      (followLinks ? ::stat(target.c_str(), &existing) : ::lstat(target.c_str(), &existing)) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    // Only regular files are replaced.
    errno = S_ISDIR(existing.st_mode) ? EISDIR : S_ISLNK(existing.st_mode) ? ELOOP : EINVAL;
    return false;
  }
  // A file the user may not write stays so, although the folder would let a
  // rename replace it.
  if (exists && ::access(target.c_str(), W_OK) != 0) return false;
  ClearStaleTemporaries(target);

  int fd = OpenUnnamedFile(FolderOf(target));
  if (fd >= 0) {
    ::flock(fd, LOCK_EX);
  } else {
    fd = OpenNamedFile(target, &replacement->temporary);
    if (fd < 0) return false;
  }
  if (exists) ::fchmod(fd, existing.st_mode & 07777);
  replacement->file = ::fdopen(fd, "wb");
  if (!replacement->file) {
    const int error = errno;
    if (!replacement->temporary.empty()) ::unlink(replacement->temporary.c_str());
    ::close(fd);
    replacement->temporary.clear();
    errno = error;
    return false;
  }
  return true;
}

bool CommitFileReplacement(FileReplacement* replacement) {
  if (!replacement->file) {
    errno = EBADF;
    return false;
  }
  FILE* file = replacement->file;
  replacement->file = nullptr;
  const int fd = ::fileno(file);
  bool ok = std::fflush(file) == 0 && ::fsync(fd) == 0;
  if (ok && replacement->keepExisting) {
    // A new name for the file fails, atomically, where something is.
    if (replacement->temporary.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd);
      ok = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, replacement->target.c_str(),
                    AT_SYMLINK_FOLLOW) == 0;
    } else {
      ok = ::link(replacement->temporary.c_str(), replacement->target.c_str()) == 0;
      if (ok) {
        ::unlink(replacement->temporary.c_str());
        replacement->temporary.clear();
      }
    }
  } else if (ok && replacement->temporary.empty()) {
    ok = NameUnnamedFile(fd, replacement->target, &replacement->temporary);
  }
  if (ok && !replacement->keepExisting && !replacement->temporary.empty()) {
    ok = ::rename(replacement->temporary.c_str(), replacement->target.c_str()) == 0;
  }
  const int error = errno;
  if (!ok && !replacement->temporary.empty()) ::unlink(replacement->temporary.c_str());
  replacement->temporary.clear();
  // Releases the lock; what was written is on the disk already.
  std::fclose(file);
  if (!ok) {
    errno = error;
    return false;
  }
  SyncFolder(FolderOf(replacement->target));
  return true;
}

void AbandonFileReplacement(FileReplacement* replacement) {
  if (!replacement->file) return;
  // The name goes while the lock still shows the file in use.
  if (!replacement->temporary.empty()) ::unlink(replacement->temporary.c_str());
  std::fclose(replacement->file);
  replacement->file = nullptr;
  replacement->temporary.clear();
}

}  // namespace platform
