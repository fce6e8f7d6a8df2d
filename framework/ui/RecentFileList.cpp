#include "framework/ui/RecentFileList.h"

#include <algorithm>

namespace framework::ui {
namespace {

// Paths a REG_SZ of this size holds; longer values are not taken as paths.
constexpr size_t kMaxPathBytes = 4096;

std::string ValueName(int index) {
  return "File" + std::to_string(index + 1);
}

}  // namespace

RecentFileList::RecentFileList(std::string profile, std::string section, int size)
    : profile_(std::move(profile)), section_(std::move(section)), size_(std::max(size, 0)) {}

void RecentFileList::Add(const std::string& path) {
  if (path.empty() || size_ == 0) return;
  // Paths compare exactly: these file names are case-sensitive.
  const auto same = std::find(entries_.begin(), entries_.end(), path);
  if (same != entries_.end()) entries_.erase(same);
  entries_.insert(entries_.begin(), path);
  if (int(entries_.size()) > size_) entries_.resize(size_t(size_));
}

void RecentFileList::Remove(int index) {
  if (index >= 0 && index < int(entries_.size())) entries_.erase(entries_.begin() + index);
}

std::string RecentFileList::MenuText(int index) const {
  if (index < 0 || index >= int(entries_.size())) return {};
  std::string text = "&" + std::to_string(index + 1) + " ";
  for (char c : entries_[size_t(index)]) {
    if (c == '&') text += '&';
    text += c;
  }
  return text;
}

void RecentFileList::ReadList() {
  entries_.clear();
  const auto key = OpenProgramSettingsKey(profile_.c_str(), section_.c_str());
  for (int i = 0; i < size_; ++i) {
    const std::string path = ReadSettingText(key.get(), ValueName(i).c_str(), kMaxPathBytes, "");
    if (!path.empty() && std::find(entries_.begin(), entries_.end(), path) == entries_.end()) {
      entries_.push_back(path);
    }
  }
}

bool RecentFileList::WriteList() const {
  // One rewrite of the store for the whole list, so that it is stored whole
  // or not at all.
  SettingsBatch batch;
  const auto key = CreateProgramSettingsKey(profile_.c_str(), section_.c_str());
  if (!key) return false;
  bool written = true;
  for (int i = 0; i < size_; ++i) {
    const std::string name = ValueName(i);
    if (i < int(entries_.size())) {
      written = WriteSettingText(key.get(), name.c_str(), entries_[size_t(i)]) && written;
    } else if (key->Query(name)) {
      written = key->Delete(name) && written;
    }
  }
  return batch.Commit() && written;
}

}  // namespace framework::ui
