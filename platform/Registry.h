// The per-user settings store that stands in for the registry of the current
// user: typed values under "\"-separated key paths, kept in one text file
// (RegistryText.h) that every process of the program shares.
//
// Every key open re-reads the file, so a process sees what another wrote the
// moment it opens a key. Every change takes an exclusive lock, re-reads the
// file, applies itself and replaces the file atomically (temporary file, fsync,
// rename), so concurrent writers lose nothing and readers, which take no lock,
// always see a whole file. A malformed file reads as empty and is renamed to
// "<file>.bad-<seconds>" before the next write, never overwritten.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryText.h"

namespace platform {

class RegistryKey;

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

  RegistryTree ReadTree();
  // Under the write lock: re-reads the store, finds or creates the key at
  // path, lets edit change it (edit(key, &changed) -> false refuses) and
  // stores the result. On success *after holds the key as stored.
  template <typename Edit>
  bool Update(std::string_view path, Edit edit, RegistryKeyData* after);
  bool WriteFileLocked(const RegistryTree& tree);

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
