/*
 * Owns one dlopen handle from constructor to destructor; a failed load keeps dlerror's text, and
 * lookups then return null.
 */
#include "LoadedPlugin.h"

#include <dlfcn.h>

LoadedPlugin::LoadedPlugin(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) error_ = dlerror();
}

LoadedPlugin::~LoadedPlugin() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* LoadedPlugin::Find(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}
