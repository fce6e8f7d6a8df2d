#include "platform/SharedLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <utility>

namespace platform {

SharedLibrary::SharedLibrary(const std::string& absolutePath) {
  if (absolutePath.empty() || absolutePath.front() != '/') {
    error_ = "not an absolute path: " + absolutePath;
    return;
  }
  // The loader opens the file for reading and would wait for ever on a named
  // pipe; only a plain file can hold a library anyway.
  struct stat status {};
  if (stat(absolutePath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    error_ = "not a library file: " + absolutePath;
    return;
  }
  handle_ = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    error_ = reason != nullptr ? reason : "cannot load " + absolutePath;
  }
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() {
  Close();
}

void* SharedLibrary::Find(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

void SharedLibrary::Close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace platform
