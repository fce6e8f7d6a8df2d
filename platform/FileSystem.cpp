#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace platform {

bool CreateFolder(const std::string& path, bool* made) {
  const bool madeHere = mkdir(path.c_str(), 0777) == 0;
  if (made) *made = madeHere;
  if (madeHere) return true;
  struct stat status {};
  return errno == EEXIST && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool RemoveEmptyFolder(const std::string& path) {
  return rmdir(path.c_str()) == 0;
}

bool CreateFolderPath(const std::string& path) {
  if (path.empty()) return false;
  // Each level from the top down; levels that exist are passed over, and only
  // the last result counts, so that a level we may not create but that
  // exists (a home inside an unreadable parent) does not stop the rest.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    CreateFolder(path.substr(0, slash));
  }
  return CreateFolder(path);
}

int RegularFileReadError(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (!S_ISREG(status.st_mode)) return EINVAL;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

EntryKind EntryAt(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0)
    return errno == ENOENT ? EntryKind::kNothing : EntryKind::kUnknown;
  if (S_ISREG(status.st_mode)) return EntryKind::kRegularFile;
  if (S_ISDIR(status.st_mode)) return EntryKind::kFolder;
  if (S_ISLNK(status.st_mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

bool IsWritableRegularFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), W_OK) == 0;
}

FILE* OpenRegularFileForReading(const std::string& path, bool followLinks) {
  // Anything else is not even opened; what is opened is checked again, and
  // without blocking, so that a named pipe put there meanwhile cannot hold
  // the caller up.
  struct stat named {};
  if ((followLinks ? stat(path.c_str(), &named) : lstat(path.c_str(), &named)) != 0) return nullptr;
  if (!S_ISREG(named.st_mode)) {
    errno = S_ISDIR(named.st_mode) ? EISDIR : S_ISLNK(named.st_mode) ? ELOOP : EINVAL;
    return nullptr;
  }
  const int fd =
      open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) return nullptr;
  struct stat status {};
  int error = 0;
  if (fstat(fd, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  FILE* file = error == 0 ? fdopen(fd, "rb") : nullptr;
  if (!file) {
    if (error == 0) error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

FILE* CreateNewFile(const std::string& path) {
  // 0666 less the umask, as for any new file.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    errno = error;
  }
  return file;
}

bool ListFolder(const std::string& path, std::vector<FolderEntry>* entries) {
  DIR* folder = opendir(path.c_str());
  if (!folder) return false;
  const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
  while (const dirent* entry = readdir(folder)) {
    FolderEntry item;
    item.name = entry->d_name;
    struct stat status {};
    const bool known = stat((prefix + item.name).c_str(), &status) == 0;
    item.isFolder = known && S_ISDIR(status.st_mode);
    item.isRegularFile = known && S_ISREG(status.st_mode);
    entries->push_back(std::move(item));
  }
  closedir(folder);
  return true;
}

bool MoveFileInPlace(const std::string& from, const std::string& to, bool keepExisting) {
  if (!keepExisting) return ::rename(from.c_str(), to.c_str()) == 0;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the no-replace rename: a second name fails where a
  // file is, and the first name then goes.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

bool GetFileWriteTime(const char* path, FileTime* time) {
  // Non-blocking, so that a named pipe cannot hold the caller up.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status {};
  const bool ok = fstat(fd, &status) == 0;
  close(fd);
  if (!ok) return false;
  time->seconds = int64_t(status.st_mtim.tv_sec);
  time->nanoseconds = int64_t(status.st_mtim.tv_nsec);
  return true;
}

}  // namespace platform
