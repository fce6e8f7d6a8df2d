// A settings store of one test's own: a file in a fresh folder below TMPDIR,
// filled with the given text, routed to be the program's store while the
// object lives.
#pragma once

#include <memory>
#include <string>

#include "TempFolder.h"
#include "platform/Registry.h"

class TestSettingsStore {
 public:
  explicit TestSettingsStore(const std::string& text = "")
      : folder_("settings"), path_(folder_ / "registry.reg") {
    if (!text.empty()) WriteFileText(path_, text);
    store_ = std::make_unique<platform::Registry>(path_);
    platform::Registry::SetInstance(store_.get());
  }
  ~TestSettingsStore() { platform::Registry::SetInstance(nullptr); }
  TestSettingsStore(const TestSettingsStore&) = delete;
  TestSettingsStore& operator=(const TestSettingsStore&) = delete;

  // The store's file as it stands.
  std::string Text() const { return ReadFileText(path_); }
  const std::string& Folder() const { return folder_.Path(); }
  const std::string& FilePath() const { return path_; }

 private:
  TempFolder folder_;
  std::string path_;
  std::unique_ptr<platform::Registry> store_;
};
