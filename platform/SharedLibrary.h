// A shared library loaded for the program's own use (the formula plug-ins):
// opened by absolute path only, so that no search path or working folder can
// decide which file runs; all symbols bound at load time and kept local to it.
#pragma once

#include <string>

namespace platform {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  // Loads the library at `absolutePath`; a relative path, or one that does not
  // name a plain file (links followed), loads nothing.
  explicit SharedLibrary(const std::string& absolutePath);
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  bool loaded() const { return handle_ != nullptr; }
  // Why the last load failed, as the loader said; empty after a success.
  const std::string& error() const { return error_; }

  // The address of the exported symbol, or null (also when nothing is loaded).
  void* Find(const char* name) const;

  template <class Fn>
  Fn Bind(const char* name) const {
    return reinterpret_cast<Fn>(Find(name));
  }

  // Unloads the library; every address found in it becomes invalid.
  void Close();

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform
