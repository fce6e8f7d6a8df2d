/*
 * Fills a fresh temporary folder with symbolic links to the built plug-ins, then makes it the
 * engine's plug-in folder and takes over the notifier; destruction undoes both and deletes the
 * tree.
 */
#include "PluginTestFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/PluginInfo.h"

namespace engine {

namespace plugintest {

std::string TestPluginFile(const std::string& name) {
  return std::string(TEST_PLUGIN_DIR) + "/" + name + ".so";
}

PluginTestFolder::PluginTestFolder(bool withClassic) {
  const char* tmp = std::getenv("TMPDIR");
  parent_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/plugins-XXXXXX";
  // mkdtemp overwrites the six X's inside the string, so the slash can follow only after the call.
  if (!mkdtemp(parent_.data())) std::abort();
  parent_ += "/";
  folder_ = parent_ + "Plugins64/";
  if (mkdir(folder_.c_str(), 0700) != 0) std::abort();
  for (const char* name : {"Minimal", "Full", "Julia", "NoEntry", "Failing"}) {
    Link(TestPluginFile(name), folder_ + name + ".so");
  }
  if (withClassic) Link(CLASSIC_PLUGIN, folder_ + "Mandelbrot.so");
  SetPluginFolder(folder_);
  SetNotifier(this);
}

PluginTestFolder::~PluginTestFolder() {
  SetNotifier(nullptr);
  SetPluginFolder("");
  std::error_code ignored;
  // Removing a link leaves the library it points to in place.
  std::filesystem::remove_all(parent_, ignored);
}

void PluginTestFolder::Link(const std::string& library, const std::string& path) const {
  if (symlink(library.c_str(), path.c_str()) != 0) std::abort();
}

}  // namespace plugintest

}  // namespace engine
