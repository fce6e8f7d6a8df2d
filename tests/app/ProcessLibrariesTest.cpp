// The explorer's process holds one copy of each framework library: the
// program links them, and every plug-in it loads binds to those same files
// instead of bringing its own.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/PluginInfo.h"

namespace {

// The files mapped into this process, by file name: every path each was
// mapped from.
std::map<std::string, std::set<std::string>> MappedFiles() {
  std::map<std::string, std::set<std::string>> files;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    // address perms offset device inode path
    std::istringstream fields(line);
    std::string address, perms, offset, device, inode, path;
    fields >> address >> perms >> offset >> device >> inode >> path;
    if (path.empty() || path[0] != '/') continue;
    files[path.substr(path.rfind('/') + 1)].insert(path);
  }
  return files;
}

TEST(ProcessLibraries, EachFrameworkLibraryIsLoadedOnce) {
  // Every plug-in of the program's folder, bound as a document binds it.
  std::vector<std::unique_ptr<engine::PluginInfo>> bound;
  for (const char* name : {"Mandelbrot", "Zpower", "Quadrix", "Sundry", "Veiled"}) {
    bound.push_back(std::make_unique<engine::PluginInfo>());
    ASSERT_TRUE(bound.back()->Bind(name, 0, nullptr)) << name;
  }

  const auto files = MappedFiles();
  for (const char* name : {"Mandelbrot.so", "Zpower.so", "Quadrix.so", "Sundry.so", "Veiled.so"})
    EXPECT_EQ(files.count(name), 1u) << name << " is not loaded";
  for (const char* library :
       {"libkelvane_platform.so", "libkelvane_framework.so", "libkelvane_framework_ui.so"}) {
    const auto found = files.find(library);
    ASSERT_NE(found, files.end()) << library << " is not loaded";
    EXPECT_EQ(found->second.size(), 1u) << library << " is loaded from more than one file";
  }
}

}  // namespace
