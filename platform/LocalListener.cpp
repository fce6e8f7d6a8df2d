/*
 * Keeps a listening Unix stream socket and its socket file together as one unit. Listen binds the
 * path and records the file's device, inode and change time; OwnsPath compares that record with
 * what lies at the path now, and Close unlinks the file only on a match. Accept hands out
 * non-blocking connections that the caller has to close. A negative descriptor_ means not
 * listening.
 */
#include "platform/LocalListener.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace platform {

namespace {

// The backlog of connections the system queues while the listener takes none.
constexpr int kBacklog = 32;

}  // namespace

LocalListener::~LocalListener() {
  Close();
}

LocalListener::ListenResult LocalListener::Listen(const std::string& path) {
  Close();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must be shorter than sun_path so that the zeroed address keeps a terminating zero:
  // with 108 bytes, 107 characters fit.
  if (path.empty() || path.size() >= sizeof address.sun_path) return ListenResult::kFailed;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return ListenResult::kFailed;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Taken before close, which may change errno. The file stays, since this call did not make it.
    const bool inUse = errno == EADDRINUSE;
    close(fd);
    return inUse ? ListenResult::kInUse : ListenResult::kFailed;
  }
  struct stat status {};
  // By now bind has made the file, so a failure here removes it again.
  if (listen(fd, kBacklog) != 0 || lstat(path.c_str(), &status) != 0) {
    unlink(path.c_str());
    close(fd);
    return ListenResult::kFailed;
  }
  descriptor_ = fd;
  path_ = path;
  device_ = uint64_t(status.st_dev);
  inode_ = uint64_t(status.st_ino);
  changedSeconds_ = int64_t(status.st_ctim.tv_sec);
  changedNanoseconds_ = int64_t(status.st_ctim.tv_nsec);
  return ListenResult::kListening;
}

LocalListener::Accepted LocalListener::Accept() {
  Accepted result;
  if (descriptor_ < 0) return result;
  for (;;) {
    const int fd = accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      result.descriptor = fd;
      return result;
    }
    const int error = errno;
    // A peer that gave up before it was taken, or a signal: the next one.
    if (error == ECONNABORTED || error == EINTR || error == EPROTO) continue;
    result.nothingWaiting = error == EAGAIN || error == EWOULDBLOCK;
    return result;
  }
}

bool LocalListener::OwnsPath() const {
  struct stat status {};
  return descriptor_ >= 0 && lstat(path_.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
         uint64_t(status.st_dev) == device_ && uint64_t(status.st_ino) == inode_ &&
         int64_t(status.st_ctim.tv_sec) == changedSeconds_ &&
         int64_t(status.st_ctim.tv_nsec) == changedNanoseconds_;
}

void LocalListener::Close() {
  if (descriptor_ < 0) return;
  // OwnsPath needs the descriptor and the path, so this comes before both are reset.
  if (OwnsPath()) unlink(path_.c_str());
  close(descriptor_);
  descriptor_ = -1;
  path_.clear();
}

bool LocalListener::RemoveStaleSocket(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return errno == ENOENT;
  // lstat does not follow links, so a symbolic link to a socket stays.
  return S_ISSOCK(status.st_mode) && unlink(path.c_str()) == 0;
}

void LocalListener::CloseConnection(int descriptor) {
  if (descriptor >= 0) close(descriptor);
}

}  // namespace platform
