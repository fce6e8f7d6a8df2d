// The per-user settings store that stands in for the registry of the current
// user: typed values under "\"-separated key paths, kept in one text file
// (RegistryText.h) that every process of the program shares.
//
// Every key open re-reads the file under a shared lock, so a process sees what
// another wrote the moment it opens a key. Every change takes the exclusive
// lock, re-reads the file, applies itself and replaces the file atomically
// (temporary file, fsync, rename, fsync of the folder), so concurrent writers
// lose nothing and readers always see a whole file. A malformed file reads as
// empty and is renamed to "<file>.bad-<seconds>" before the next write, never
// overwritten; readers wait while that happens, so none of them mistakes the
// moment between the two renames for an empty store. When the store's path is
// a symbolic link, the link stays and the file it points to is replaced.
//
// A RegistryBatch gathers the changes its thread makes to one store and
// writes them with one lock, one rewrite and one fsync.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryText.h"

namespace platform {

class RegistryKey;
class RegistryBatch;

class Registry {
 public:
  // A store in the file at filePath; an empty path keeps the store in memory
  // for the life of the object (tests, or a user without a home folder).
  explicit Registry(std::string filePath);
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The per-user store in DefaultFilePath(), built on first use and never
  // destroyed, so that global objects can read settings before main and write
  // them from their destructors. Safe on any thread.
  static Registry& Instance();
  // Routes Instance() to another store for the rest of the process (tests);
  // null returns to the per-user store. The store must outlive its use.
  static void SetInstance(Registry* store);
  // "$XDG_CONFIG_HOME/VarlowSoftware/registry.reg", with ~/.config when
  // XDG_CONFIG_HOME is unset or not absolute; empty without a home folder.
  static std::string DefaultFilePath();

  // The key with that path, or null when it (or any level above it) does not
  // exist or the path is not valid.
  std::unique_ptr<RegistryKey> OpenKey(std::string_view path);
  // The key with that path, creating missing levels; null when the path is
  // not valid or the store cannot be written.
  std::unique_ptr<RegistryKey> CreateKey(std::string_view path);

  const std::string& FilePath() const { return filePath_; }

 private:
  friend class RegistryKey;
  friend class RegistryBatch;

  // One change to a key: edit(key, &changed) -> false refuses it.
  using Edit = std::function<bool(RegistryKeyData& key, bool* changed)>;
  struct PendingEdit {
    std::string path;
    Edit edit;
  };

  RegistryTree ReadTree();
  // Under the write lock: re-reads the store, applies every edit to its key
  // (created when missing) and stores the result once. All or nothing: a
  // refused edit or a failed write leaves the store as it was. *lastKey, when
  // given, receives the key of the last edit as stored.
  bool Apply(const std::vector<PendingEdit>& edits, RegistryKeyData* lastKey);
  // Apply of one edit, or, inside a batch of this store on this thread, the
  // edit recorded for the batch and made on *key at once. On success *key
  // holds the key as it will be stored.
  bool Update(std::string_view path, Edit edit, RegistryKeyData* key);
  bool WriteFileLocked(const std::string& target, const RegistryTree& tree);

  const std::string filePath_;
  std::mutex memoryMutex_;   // guards memoryTree_
  RegistryTree memoryTree_;  // the store itself when filePath_ is empty
};

// One opened key: its values as they were when it was opened, updated by its
// own changes. Short-lived: open, read or write, drop.
class RegistryKey {
 public:
  const std::string& Path() const { return key_.path; }
  // The value of that name (ASCII case folded), or null. The pointer stays
  // valid until the next change through this key.
  const RegistryValue* Query(std::string_view name) const { return key_.FindValue(name); }
  const std::vector<RegistryValue>& Values() const { return key_.values; }

  // Stores the value with its type and exact bytes; false when the name is
  // not valid or the store cannot be written.
  bool Set(std::string_view name, uint32_t type, const void* data, size_t size);
  // Removes the value; true when it is gone afterwards.
  bool Delete(std::string_view name);

 private:
  friend class Registry;
  RegistryKey(Registry* store, RegistryKeyData key) : store_(store), key_(std::move(key)) {}

  Registry* store_;
  RegistryKeyData key_;
};

}  // namespace platform

namespace platform {

// Gathers the changes the creating thread makes through keys of the store
// (RegistryKey::Set and Delete, CreateKey) and writes them all with one lock,
// one rewrite and one fsync: at Commit, or when the batch goes. Readers, this
// thread's included, see the changes once they are committed; each key sees
// its own changes at once. A batch made while another of the same store is
// active on the thread joins the outer one, which commits for both. Batches
// end in the reverse order of their making (they live on the stack).
class RegistryBatch {
 public:
  explicit RegistryBatch(Registry& store = Registry::Instance());
  // Commits what is not committed yet.
  ~RegistryBatch();
  RegistryBatch(const RegistryBatch&) = delete;
  RegistryBatch& operator=(const RegistryBatch&) = delete;

  // Writes the gathered changes; false when the store could not be written
  // (then none of them is stored). A joined batch returns true and leaves the
  // writing to the outer one.
  bool Commit();

 private:
  friend class Registry;

  Registry& store_;
  RegistryBatch* outer_;  // the batch active on this thread before this one
  bool joined_;           // an outer batch of the same store gathers for this one
  std::vector<Registry::PendingEdit> edits_;
};

}  // namespace platform
