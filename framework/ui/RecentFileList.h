// The files opened or saved last, newest first, as the File menu offers them.
// Kept in the settings store as the text values "File1", "File2", ... of one
// section of the framework's profile.
#pragma once

#include <string>
#include <vector>

#include "framework/SettingsKeys.h"

namespace framework::ui {

class RecentFileList {
 public:
  // The section under "Software\VarlowSoftware\<profile>" and the most
  // entries it keeps.
  RecentFileList(std::string profile, std::string section, int size);

  // Puts path at the top; an entry of the same path moves there, and the
  // oldest entry drops out when the list is full. Empty paths are ignored.
  void Add(const std::string& path);
  // Drops entry index (0 is the newest); nothing when there is none.
  void Remove(int index);

  int Size() const { return size_; }
  const std::vector<std::string>& Entries() const { return entries_; }

  // The menu text of entry index: "&<n> <path>", with "&" in the path doubled.
  std::string MenuText(int index) const;

  // Reads the entries from the store; missing, empty or unreadable values are
  // skipped.
  void ReadList();
  // Writes the entries as "File1".. and removes the values of entries that
  // are gone. False when the section cannot be made or written.
  bool WriteList() const;

 private:
  std::string profile_, section_;
  int size_;
  std::vector<std::string> entries_;
};

}  // namespace framework::ui
