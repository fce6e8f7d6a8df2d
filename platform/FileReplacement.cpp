#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>

namespace platform {
namespace {

constinit std::atomic<unsigned> g_serial{0};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The temporary file's path for the target: beside it, named after it with
// the suffix, the name cut where needed so that it stays within the folder's
// limit on names, which the target's own name may already reach.
std::string TemporaryPath(const std::string& target, const std::string& suffix) {
  const size_t slash = target.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  long limit = ::pathconf(FolderOf(target).c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = 255;
  const size_t room = size_t(limit) > suffix.size() ? size_t(limit) - suffix.size() : 0;
  return target.substr(0, nameStart + std::min(target.size() - nameStart, room)) + suffix;
}

}  // namespace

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

bool BeginFileReplacement(const std::string& path, FileReplacement* replacement) {
  *replacement = FileReplacement();
  replacement->target = FollowLinks(path);
  struct stat existing {};
  const bool exists = ::stat(replacement->target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    errno = EISDIR;  // only regular files are replaced
    return false;
  }
  // A file the user may not write stays so, although the folder would let a
  // rename replace it.
  if (exists && ::access(replacement->target.c_str(), W_OK) != 0) return false;
  // A name of our own that no other writer uses; O_EXCL guards the rest.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary =
        TemporaryPath(replacement->target, ".tmp-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(g_serial.fetch_add(1)));
    // 0666 less the umask, as for any new file, unless the old file had its own.
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (exists) ::fchmod(fd, existing.st_mode & 07777);
    replacement->file = ::fdopen(fd, "wb");
    if (!replacement->file) {
      ::close(fd);
      ::unlink(temporary.c_str());
      return false;
    }
    replacement->temporary = temporary;
    return true;
  }
  return false;
}

bool CommitFileReplacement(FileReplacement* replacement) {
  if (!replacement->file) return false;
  FILE* file = replacement->file;
  replacement->file = nullptr;
  bool ok = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
  ok = std::fclose(file) == 0 && ok;
  ok = ok && ::rename(replacement->temporary.c_str(), replacement->target.c_str()) == 0;
  if (!ok) {
    ::unlink(replacement->temporary.c_str());
    return false;
  }
  SyncFolder(FolderOf(replacement->target));
  return true;
}

void AbandonFileReplacement(FileReplacement* replacement) {
  if (!replacement->file) return;
  std::fclose(replacement->file);
  replacement->file = nullptr;
  ::unlink(replacement->temporary.c_str());
}

}  // namespace platform
