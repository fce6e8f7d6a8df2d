/*
 * Finds the plug-in files in a folder and fills a list with the equations they supply, along with
 * the index to select at first. The paths are sorted before the engine is asked to add each file's
 * equations, so the result does not depend on the order the folder is listed in. If the list is
 * still empty afterwards, it gets one built-in calculator and no selection.
 */
#include "app/FormulaList.h"

#include <algorithm>

#include "engine/Calculator.h"
#include "engine/PluginInfo.h"
#include "framework/VarlowList.h"
#include "platform/FileSystem.h"

namespace app {

namespace {

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), text.end() - tail.size(),
                    [](char a, char b) { return FoldAscii(a) == FoldAscii(b); });
}

// ASCII letters folded, other bytes unsigned; texts equal that way keep a
// fixed order by their plain bytes.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const bool less =
      std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldAscii(x)) < static_cast<unsigned char>(FoldAscii(y));
      });
  if (less) return true;
  // When neither text is less, they differ at most in case and the plain bytes decide, so "A.so"
  // sorts before "a.so".
  const bool greater =
      std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldAscii(x)) < static_cast<unsigned char>(FoldAscii(y));
      });
  return !greater && a < b;
}

constexpr const char* kPluginSuffix = ".so";
constexpr const char* kOptimisedSuffix = "_sse2.so";
constexpr const char* kClassicFile = "/Mandelbrot.so";

}  // namespace

std::vector<std::string> ListPluginFiles(const std::string& folder) {
  std::vector<platform::FolderEntry> entries;
  std::vector<std::string> paths;
  if (folder.empty() || !platform::ListFolder(folder, &entries)) return paths;
  for (const platform::FolderEntry& entry : entries) {
    if (entry.isFolder || !EndsWithIgnoringCase(entry.name, kPluginSuffix)) continue;
    // These names also end in ".so", so the test above lets them through.
    if (EndsWithIgnoringCase(entry.name, kOptimisedSuffix)) continue;
    // The folder must end in a separator, as none is added here.
    paths.push_back(folder + entry.name);
  }
  std::sort(paths.begin(), paths.end(), LessIgnoringCase);
  return paths;
}

int ListFormulas(framework::VarlowList& list, const engine::Calculator* active) {
  int selection = -1;
  for (const std::string& path : ListPluginFiles(engine::GetPluginFolder())) {
    // Taken before the file adds anything, so Count() is the index its first equation would get: 3
    // when three entries are already listed.
    if (selection < 0 && EndsWithIgnoringCase(path, kClassicFile)) selection = list.Count();
    engine::AddPluginEquations(path, list, active, &selection);
  }
  if (list.Count() == 0) {
    auto builtIn = std::make_unique<engine::Calculator>();
    builtIn->info->Bind(nullptr, 0, nullptr);
    list.Append(builtIn.release());
    return -1;
  }
  // The classic file may have bound nothing, leaving its place empty.
  return selection < list.Count() ? selection : -1;
}

}  // namespace app
