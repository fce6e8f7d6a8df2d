#include "platform/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace platform {
namespace {

constexpr size_t kPathSize = 4096;

// Builds text piece by piece in a caller's buffer, without allocating.
class PathBuilder {
 public:
  PathBuilder(char* buffer, size_t size) : buffer_(buffer), size_(size) {
    if (size_ > 0) buffer_[0] = '\0';
  }
  void Add(const char* text, size_t length) {
    if (!fits_ || used_ + length >= size_) {
      fits_ = false;
      return;
    }
    std::memcpy(buffer_ + used_, text, length);
    used_ += length;
    buffer_[used_] = '\0';
  }
  void Add(const char* text) { Add(text, std::strlen(text)); }
  void AddDecimal(unsigned long value) {
    char digits[24];
    size_t count = 0;
    do {
      digits[sizeof digits - ++count] = char('0' + value % 10);
      value /= 10;
    } while (value != 0);
    Add(digits + sizeof digits - count, count);
  }
  bool Fits() const { return fits_ && size_ > 0; }

 private:
  char* buffer_;
  size_t size_;
  size_t used_ = 0;
  bool fits_ = true;
};

const char* AbsoluteEnvironmentPath(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : nullptr;
}

// Whether a folder may hold ours: no other user can have made an entry in
// it (owned by us or root, writable by nobody else but our own group).
bool NobodyElseWritesIn(const struct stat& facts) {
  if (!S_ISDIR(facts.st_mode)) return false;
  if (facts.st_uid != ::geteuid() && facts.st_uid != 0) return false;
  if (facts.st_mode & S_IWOTH) return false;
  return !(facts.st_mode & S_IWGRP) || facts.st_gid == ::getegid();
}

// Opens the folder, creating it when missing (and its parent, one level), and
// returns its descriptor when it may hold private files: in a parent nobody
// else writes in, a directory, not reached through a link as its last step,
// owned by us, mode 0700. -1 with errno set otherwise (EACCES for a folder or
// parent that is not ours alone).
int OpenCheckedFolder(const char* folderPath) {
  // A trailing '/' would make open() follow a link in the last step.
  char path[kPathSize];
  size_t length = std::strlen(folderPath);
  while (length > 1 && folderPath[length - 1] == '/') --length;
  if (length == 0 || length >= sizeof path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(path, folderPath, length);
  path[length] = '\0';
  char* slash = std::strrchr(path, '/');
  if (!slash || slash[1] == '\0') {
    errno = EINVAL;
    return -1;
  }
  // The parent as a path of its own ("/" for a folder at the root).
  char parentPath[kPathSize];
  const size_t parentLength = slash == path ? 1 : size_t(slash - path);
  std::memcpy(parentPath, path, parentLength);
  parentPath[parentLength] = '\0';
  const char* name = slash + 1;

  if (::mkdir(parentPath, 0700) != 0 && errno != EEXIST) return -1;
  const int parent = ::open(parentPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return -1;
  struct stat facts {};
  if (::fstat(parent, &facts) != 0 || !NobodyElseWritesIn(facts)) {
    ::close(parent);
    errno = EACCES;
    return -1;
  }
  const bool created = ::mkdirat(parent, name, 0700) == 0;
  if (!created && errno != EEXIST) {
    const int error = errno;
    ::close(parent);
    errno = error;
    return -1;
  }
  const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int openError = errno;
  ::close(parent);
  if (folder < 0) {
    // A link or a file in the folder's place is not ours to use.
    errno = openError == ENOTDIR || openError == ELOOP ? EACCES : openError;
    return -1;
  }
  bool usable =
      ::fstat(folder, &facts) == 0 && S_ISDIR(facts.st_mode) && facts.st_uid == ::geteuid();
  // The umask may have narrowed a folder we just made; widen it to exactly 0700.
  if (usable && created && (facts.st_mode & 07777) != 0700) {
    usable = ::fchmod(folder, 0700) == 0;
  } else if (usable) {
    usable = (facts.st_mode & 07777) == 0700;
  }
  if (!usable) {
    ::close(folder);
    errno = EACCES;
    return -1;
  }
  return folder;
}

bool IsPlainFileName(const char* name) {
  return name && name[0] != '\0' && std::strchr(name, '/') == nullptr &&
         std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

bool PrivateFolderPath(char* buffer, size_t size) {
  PathBuilder path(buffer, size);
  const auto addBase = [&path](const char* base) {
    size_t length = std::strlen(base);
    while (length > 0 && base[length - 1] == '/') --length;
    path.Add(base, length);
  };
  if (const char* runtime = AbsoluteEnvironmentPath("XDG_RUNTIME_DIR")) {
    addBase(runtime);
    path.Add("/kelvane/");
    return path.Fits();
  }
  // Without a runtime folder, one in the user's own cache folder: in a shared
  // temporary folder any local user could make the name first. The host's
  // name keeps machines that share a home apart.
  if (const char* cache = AbsoluteEnvironmentPath("XDG_CACHE_HOME")) {
    addBase(cache);
  } else if (const char* home = AbsoluteEnvironmentPath("HOME")) {
    addBase(home);
    path.Add("/.cache");
  } else {
    return false;
  }
  path.Add("/kelvane-");
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0' && !std::strchr(host, '/')) {
    path.Add(host);
  } else {
    path.Add("host");
  }
  path.Add("/");
  return path.Fits();
}

int OpenFileInPrivateFolder(const char* folderPath, const char* name, int flags) {
  if (!IsPlainFileName(name)) {
    errno = EINVAL;
    return -1;
  }
  const int folder = OpenCheckedFolder(folderPath);
  if (folder < 0) return -1;
  const int file = ::openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC, 0600);
  const int error = errno;
  ::close(folder);
  errno = error;
  return file;
}

std::string PrivateFolder(int* error) {
  char path[kPathSize];
  if (!PrivateFolderPath(path, sizeof path)) {
    if (error) *error = ENAMETOOLONG;
    return {};
  }
  const int folder = OpenCheckedFolder(path);
  if (folder < 0) {
    if (error) *error = errno;
    return {};
  }
  ::close(folder);
  if (error) *error = 0;
  return path;
}

int OpenPrivateFile(const char* name, int flags) {
  char path[kPathSize];
  if (!PrivateFolderPath(path, sizeof path)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return OpenFileInPrivateFolder(path, name, flags);
}

namespace {

// Writes all of the bytes; false with errno set otherwise.
bool WriteAll(int file, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(file, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    count -= size_t(written);
  }
  return true;
}

// Copies the source's bytes into the open file; 0 or an error number.
int CopyBytes(int source, int target) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(source, buffer, sizeof buffer);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (!WriteAll(target, buffer, size_t(got))) return errno;
  }
}

}  // namespace

int CopyIntoPrivateFolder(const char* sourcePath, const char* name) {
  if (!IsPlainFileName(name)) return EINVAL;
  char path[kPathSize];
  if (!PrivateFolderPath(path, sizeof path)) return ENAMETOOLONG;
  const int folder = OpenCheckedFolder(path);
  if (folder < 0) return errno;
  const int source = ::open(sourcePath, O_RDONLY | O_CLOEXEC);
  if (source < 0) {
    const int error = errno;
    ::close(folder);
    return error;
  }
  // A new name each try: whatever lies in the folder under it is never
  // opened, followed or written.
  std::random_device seed;
  std::minstd_rand random(seed());
  char temporary[96];
  int target = -1;
  for (int attempt = 0; attempt < 100 && target < 0; ++attempt) {
    std::snprintf(temporary, sizeof temporary, ".%.40s.%08x", name, unsigned(random()));
    target =
        ::openat(folder, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (target < 0 && errno != EEXIST) break;
  }
  int error = target < 0 ? errno : CopyBytes(source, target);
  ::close(source);
  if (target >= 0) {
    if (error == 0 && ::fsync(target) != 0) error = errno;
    if (::close(target) != 0 && error == 0) error = errno;
    if (error == 0 && ::renameat(folder, temporary, folder, name) != 0) error = errno;
    if (error != 0) ::unlinkat(folder, temporary, 0);
  }
  ::close(folder);
  return error;
}

}  // namespace platform
