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

// Opens the folder, creating it when missing, and returns its descriptor when
// it may hold private files: a directory, not reached through a link as its
// last step, owned by us, mode 0700. -1 otherwise.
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

  const bool created = ::mkdir(path, 0700) == 0;
  if (!created && errno != EEXIST) return -1;
  const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return -1;
  struct stat facts {};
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
  const char* base = AbsoluteEnvironmentPath("XDG_RUNTIME_DIR");
  const bool runtimeFolder = base != nullptr;
  if (!runtimeFolder) base = AbsoluteEnvironmentPath("TMPDIR");
  if (!base) base = "/tmp";
  size_t baseLength = std::strlen(base);
  while (baseLength > 0 && base[baseLength - 1] == '/') --baseLength;
  path.Add(base, baseLength);
  if (runtimeFolder) {
    path.Add("/kelvane/");
  } else {
    path.Add("/kelvane-");
    path.AddDecimal(::geteuid());
    path.Add("/");
  }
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

std::string PrivateFolder() {
  char path[kPathSize];
  if (!PrivateFolderPath(path, sizeof path)) return {};
  const int folder = OpenCheckedFolder(path);
  if (folder < 0) return {};
  ::close(folder);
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
