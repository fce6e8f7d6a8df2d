/*
 * Keeps typed settings in one text file shared between processes, or in a tree in memory when the
 * path is empty. Reads go through ReadTree, which parses a fresh tree under a shared lock, and an
 * opened key holds its own copy. Changes travel as edit functions: Update either records them in
 * the thread's active batch or hands them to Apply, which runs them on a freshly read tree under
 * the exclusive lock and replaces the file by rename. An edit in a batch runs once on the caller's
 * key and again at commit, so it must be repeatable.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/DebugOutput.h"
#include "platform/FileReplacement.h"
#include "platform/StandardPaths.h"

namespace platform {
namespace {

// Constant-initialised, so it already holds null when constructors of global objects in other
// source files call Instance.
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
  // Forgets the number before closing, so the destructor cannot close it again after another
  // thread has been given the same number. The result matters because a late write error can
  // surface here.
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
  // Only a file that is not there counts as missing. Apply starts a new store then, but after any
  // other error it must not replace contents it could not read.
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
  // For /home/u/.config this tries /home, /home/u and, once find returns npos, the whole path.
  // Levels that exist answer EEXIST and are passed over.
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
    // rename would silently replace an existing target, so taken names are skipped; lstat sees a
    // dangling link as taken too.
    if (::lstat(target.c_str(), &info) == 0) continue;
    if (::rename(path.c_str(), target.c_str()) != 0) return false;
    DebugLine("Settings file " + path + " was malformed; kept as " + target + "\r\n");
    return true;
  }
  return false;
}

// The store's lock, held while the object lives; without a lock file (no
// folder yet, or a read-only one) nothing is held, which only readers accept.
class StoreLock {
 public:
  // Locks a file of its own because the store is replaced by rename: a lock on the store would
  // stay with the old inode while newcomers locked the new one. O_CLOEXEC keeps a program started
  // meanwhile from holding the lock on.
  StoreLock(const std::string& storePath, int operation)
      : fd_(::open((storePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                   0600)) {
    if (fd_.get() < 0) return;
    while (::flock(fd_.get(), operation) != 0) {
      if (errno != EINTR) return;
    }
    held_ = true;
  }
  bool Held() const { return held_; }

 private:
  FileDescriptor fd_;  // closing it releases the lock
  bool held_ = false;
};

// The innermost batch of this thread; outer_ leads on to the enclosing ones. Being thread-local,
// it needs no lock and does not catch other threads' changes.
thread_local RegistryBatch* t_activeBatch = nullptr;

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
  // Shared, so that a writer setting a malformed file aside and writing its
  // successor finishes first.
  const StoreLock lock(filePath_, LOCK_SH);
  if (ReadWholeFile(filePath_, &text) == ReadResult::kRead && !ParseRegistryText(text, &tree)) {
    tree = RegistryTree();
  }
  return tree;
}

bool Registry::WriteFileLocked(const std::string& target, const RegistryTree& tree) {
  // Lies in the target's own folder, so the rename stays within one file system and is atomic.
  const std::string temporary = target + ".tmp";
  FileDescriptor fd(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  // The order matters: the bytes must be synced and the descriptor closed without error before
  // rename puts them in the store's place. The first failing step ends the chain with the old
  // store still intact.
  const bool written = fd.get() >= 0 && WriteAll(fd.get(), FormatRegistryText(tree)) &&
                       ::fsync(fd.get()) == 0 && fd.Close() &&
                       ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!written) {
    ::unlink(temporary.c_str());
    return false;
  }
  SyncFolder(FolderOf(target));
  return true;
}

bool Registry::Apply(const std::vector<PendingEdit>& edits, RegistryKeyData* lastKey) {
  auto applyAll = [&](RegistryTree& tree, bool* mustWrite) {
    RegistryKeyData* key = nullptr;
    for (const PendingEdit& pending : edits) {
      // Asked before Create, which would hide that the key was missing. A new key must be written
      // even if its edit changes no value.
      if (!tree.Find(pending.path)) *mustWrite = true;
      key = tree.Create(pending.path);
      bool changed = false;
      if (!key || !pending.edit(*key, &changed)) return false;
      if (changed) *mustWrite = true;
    }
    if (lastKey && key) *lastKey = *key;
    return true;
  };

  if (filePath_.empty()) {
    std::lock_guard lock(memoryMutex_);
    RegistryTree tree = memoryTree_;
    bool changed = false;
    if (!applyAll(tree, &changed)) return false;
    memoryTree_ = std::move(tree);
    return true;
  }

  if (!MakeFolders(FolderOf(filePath_))) return false;
  const StoreLock lock(filePath_, LOCK_EX);
  if (!lock.Held()) return false;

  const std::string target = FollowLinks(filePath_);
  RegistryTree tree;
  std::string text;
  bool mustWrite = false;
  bool malformed = false;
  switch (ReadWholeFile(target, &text)) {
    case ReadResult::kFailed:
      return false;
    case ReadResult::kMissing:
      mustWrite = true;
      break;
    case ReadResult::kRead:
      if (!ParseRegistryText(text, &tree)) {
        tree = RegistryTree();
        malformed = mustWrite = true;
      }
      break;
  }
  // Edits run before the malformed file is moved, so a refused one leaves it where it was.
  if (!applyAll(tree, &mustWrite)) return false;
  if (malformed && !SetAside(target)) return false;
  return !mustWrite || WriteFileLocked(target, tree);
}

bool Registry::Update(std::string_view path, Edit edit, RegistryKeyData* key) {
  if (!IsValidKeyPath(path)) return false;
  // Finds the batch that gathers for this store. Batches of other stores and joined ones are
  // passed over, so with batches of stores A, B and A nested, a change to A lands in the
  // outermost.
  for (RegistryBatch* batch = t_activeBatch; batch; batch = batch->outer_) {
    if (&batch->store_ != this || batch->joined_) continue;
    bool changed = false;
    if (!edit(*key, &changed)) return false;
    batch->edits_.push_back(PendingEdit{std::string(path), std::move(edit)});
    return true;
  }
  return Apply({PendingEdit{std::string(path), std::move(edit)}}, key);
}

std::unique_ptr<RegistryKey> Registry::OpenKey(std::string_view path) {
  if (!IsValidKeyPath(path)) return nullptr;
  const RegistryTree tree = ReadTree();
  const RegistryKeyData* key = tree.Find(path);
  if (!key) return nullptr;
  return std::unique_ptr<RegistryKey>(new RegistryKey(this, *key));
}

std::unique_ptr<RegistryKey> Registry::CreateKey(std::string_view path) {
  if (!IsValidKeyPath(path)) return nullptr;
  // Inside a batch the key starts from what is stored now, spelt as it will
  // be created.
  RegistryTree current = t_activeBatch ? ReadTree() : RegistryTree();
  // Create cannot return null here, as the path was checked above. With no batch active this key
  // is blank apart from its path, and Apply overwrites it with the stored one.
  RegistryKeyData key = *current.Create(path);
  // The edit itself does nothing, so a well-formed file that already has the key is not rewritten.
  if (!Update(
          path, [](RegistryKeyData&, bool*) { return true; }, &key))
    return nullptr;
  return std::unique_ptr<RegistryKey>(new RegistryKey(this, std::move(key)));
}

bool RegistryKey::Set(std::string_view name, uint32_t type, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Copies the name and bytes into the edit, since in a batch it runs again at commit, when the
  // caller's buffers may be gone.
  auto set = [name = std::string(name), type, value = std::vector<uint8_t>(bytes, bytes + size)](
                 RegistryKeyData& key, bool* changed) {
    return key.SetValue(name, type, value.data(), value.size(), changed);
  };
  return store_->Update(key_.path, set, &key_);
}

bool RegistryKey::Delete(std::string_view name) {
  auto erase = [name = std::string(name)](RegistryKeyData& key, bool* changed) {
    *changed = key.DeleteValue(name);
    return true;
  };
  return store_->Update(key_.path, erase, &key_);
}

RegistryBatch::RegistryBatch(Registry& store)
    : store_(store), outer_(t_activeBatch), joined_(false) {
  for (RegistryBatch* batch = outer_; batch; batch = batch->outer_) {
    if (&batch->store_ == &store_) joined_ = true;
  }
  t_activeBatch = this;
}

RegistryBatch::~RegistryBatch() {
  Commit();
  t_activeBatch = outer_;
}

bool RegistryBatch::Commit() {
  // A commit takes the edits away, so the destructor writes only what was recorded since.
  if (joined_ || edits_.empty()) return true;
  // Taken out first: Apply must write, not record into this batch again.
  std::vector<Registry::PendingEdit> edits = std::move(edits_);
  edits_.clear();
  return store_.Apply(edits, nullptr);
}

}  // namespace platform
