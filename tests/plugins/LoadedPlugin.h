// A plug-in loaded as the explorer loads it (dlopen with RTLD_NOW | RTLD_LOCAL)
// and its exports bound by name.
#pragma once

#include <string>

#include "plugins/shell/PluginInterface.h"

class LoadedPlugin {
 public:
  explicit LoadedPlugin(const std::string& path);
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;
  ~LoadedPlugin();

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  // The export of that name, or null.
  void* Find(const char* name) const;

  template <class Fn>
  Fn Bind(const char* name) const {
    return reinterpret_cast<Fn>(Find(name));
  }

 private:
  void* handle_ = nullptr;
  std::string error_;
};
