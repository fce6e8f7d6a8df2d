#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/DebugOutput.h"
#include "platform/StandardPaths.h"

namespace platform {
namespace {

constinit std::atomic<Registry*> g_instanceOverride{nullptr};

void DebugLine(const std::string& text) {
  WriteDebugOutput(text.data(), text.size());
}

// An open descriptor that closes itself.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

enum class ReadResult { kMissing, kRead, kFailed };

ReadResult ReadWholeFile(const std::string& path, std::string* text) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  text->clear();
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) return ReadResult::kRead;
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadResult::kFailed;
    }
    text->append(buffer, size_t(n));
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Creates the folder and any missing parents, new ones private to the user.
bool MakeFolders(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
  for (size_t slash = 1; slash != std::string::npos;) {
    slash = folder.find('/', slash + 1);
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Moves a malformed store out of the way under a name that is not taken yet.
bool SetAside(const std::string& path) {
  const std::string stem = path + ".bad-" + std::to_string(std::time(nullptr));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string target = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) continue;
    if (::rename(path.c_str(), target.c_str()) != 0) return false;
    DebugLine("Settings file " + path + " was malformed; kept as " + target + "\r\n");
    return true;
  }
  return false;
}

}  // namespace

Registry::Registry(std::string filePath) : filePath_(std::move(filePath)) {}

Registry& Registry::Instance() {
  if (Registry* store = g_instanceOverride.load(std::memory_order_acquire)) return *store;
  // Deliberately never deleted: static destructors write settings.
  static Registry* const perUser = new Registry(DefaultFilePath());
  return *perUser;
}

void Registry::SetInstance(Registry* store) {
  g_instanceOverride.store(store, std::memory_order_release);
}

std::string Registry::DefaultFilePath() {
  const std::string config = ConfigFolder();
  return config.empty() ? std::string() : config + "/VarlowSoftware/registry.reg";
}

RegistryTree Registry::ReadTree() {
  if (filePath_.empty()) {
    std::lock_guard lock(memoryMutex_);
    return memoryTree_;
  }
  RegistryTree tree;
  std::string text;
  // No lock: writers replace the file by renaming, so any open sees a whole
  // version of it.
  if (ReadWholeFile(filePath_, &text) == ReadResult::kRead && !ParseRegistryText(text, &tree)) {
    tree = RegistryTree();
  }
  return tree;
}

bool Registry::WriteFileLocked(const RegistryTree& tree) {
  const std::string temporary = filePath_ + ".tmp";
  FileDescriptor fd(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  const bool written = fd.get() >= 0 && WriteAll(fd.get(), FormatRegistryText(tree)) &&
                       ::fsync(fd.get()) == 0 && fd.Close() &&
                       ::rename(temporary.c_str(), filePath_.c_str()) == 0;
  if (!written) ::unlink(temporary.c_str());
  return written;
}

template <typename Edit>
bool Registry::Update(std::string_view path, Edit edit, RegistryKeyData* after) {
  if (!IsValidKeyPath(path)) return false;
  bool changed = false;
  if (filePath_.empty()) {
    std::lock_guard lock(memoryMutex_);
    RegistryKeyData* key = memoryTree_.Create(path);
    if (!key || !edit(*key, &changed)) return false;
    *after = *key;
    return true;
  }

  if (!MakeFolders(FolderOf(filePath_))) return false;
  const std::string lockPath = filePath_ + ".lock";
  FileDescriptor lockFile(
      ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lockFile.get() < 0) return false;
  while (::flock(lockFile.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }

  RegistryTree tree;
  std::string text;
  bool mustWrite = false;
  switch (ReadWholeFile(filePath_, &text)) {
    case ReadResult::kFailed:
      return false;
    case ReadResult::kMissing:
      mustWrite = true;
      break;
    case ReadResult::kRead:
      if (!ParseRegistryText(text, &tree)) {
        if (!SetAside(filePath_)) return false;
        tree = RegistryTree();
        mustWrite = true;
      }
      break;
  }

  if (!tree.Find(path)) mustWrite = true;
  RegistryKeyData* key = tree.Create(path);
  if (!key || !edit(*key, &changed)) return false;
  if ((mustWrite || changed) && !WriteFileLocked(tree)) return false;
  *after = *key;
  return true;  // the lock goes with lockFile
}

std::unique_ptr<RegistryKey> Registry::OpenKey(std::string_view path) {
  if (!IsValidKeyPath(path)) return nullptr;
  const RegistryTree tree = ReadTree();
  const RegistryKeyData* key = tree.Find(path);
  if (!key) return nullptr;
  return std::unique_ptr<RegistryKey>(new RegistryKey(this, *key));
}

std::unique_ptr<RegistryKey> Registry::CreateKey(std::string_view path) {
  RegistryKeyData key;
  if (!Update(
          path, [](RegistryKeyData&, bool*) { return true; }, &key))
    return nullptr;
  return std::unique_ptr<RegistryKey>(new RegistryKey(this, std::move(key)));
}

bool RegistryKey::Set(std::string_view name, uint32_t type, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  auto set = [&](RegistryKeyData& key, bool* changed) {
    return key.SetValue(name, type, bytes, size, changed);
  };
  return store_->Update(key_.path, set, &key_);
}

bool RegistryKey::Delete(std::string_view name) {
  auto erase = [&](RegistryKeyData& key, bool* changed) {
    *changed = key.DeleteValue(name);
    return true;
  };
  return store_->Update(key_.path, erase, &key_);
}

}  // namespace platform
