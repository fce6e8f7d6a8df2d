// A settings store of one test's own: a file in a fresh folder below TMPDIR,
// filled with the given text, routed to be the program's store while the
// object lives.
#pragma once

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Registry.h"

namespace framework {

class TestSettingsStore {
 public:
  explicit TestSettingsStore(const std::string& text = "") {
    const char* tmp = std::getenv("TMPDIR");
    folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/settings-XXXXXX";
    if (!mkdtemp(folder_.data())) std::abort();
    path_ = folder_ + "/registry.reg";
    if (!text.empty()) std::ofstream(path_, std::ios::binary) << text;
    store_ = std::make_unique<platform::Registry>(path_);
    platform::Registry::SetInstance(store_.get());
  }
  ~TestSettingsStore() {
    platform::Registry::SetInstance(nullptr);
    [[maybe_unused]] int ignored = std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  TestSettingsStore(const TestSettingsStore&) = delete;
  TestSettingsStore& operator=(const TestSettingsStore&) = delete;

  // The store's file as it stands.
  std::string Text() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_, path_;
  std::unique_ptr<platform::Registry> store_;
};

}  // namespace framework
