#include "app/shell/FormulaList.h"

#include <algorithm>

#include "engine/Calculator.h"
#include "engine/Notifier.h"
#include "engine/PluginInfo.h"
#include "framework/VarlowList.h"
#include "platform/FileSystem.h"

namespace app::shell {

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
  const bool greater =
      std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldAscii(x)) < static_cast<unsigned char>(FoldAscii(y));
      });
  return !greater && a < b;
}

constexpr const char* kPluginSuffix = ".so";
constexpr const char* kOptimisedSuffix = "_sse2.so";
constexpr const char* kClassicFile = "/Mandelbrot.so";
// A report of more refused files than this names only the first ones.
constexpr size_t kMaxNamedFiles = 10;

// The messages one plug-in file gives while it is listed, each text once: a
// file whose every formula fails says the same thing for each.
class FileMessages final : public engine::Notifier {
 public:
  void ShowMessage(const std::string& text) override {
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
  }
  std::vector<std::string> texts;
};

struct RefusedFile {
  std::string path;
  std::vector<std::string> messages;
};

// One refused file keeps its own messages; more are named in one message, so
// that a folder full of strange files does not bury the user in boxes.
void ReportRefusedFiles(const std::string& folder, const std::vector<RefusedFile>& refused) {
  if (refused.empty()) return;
  if (refused.size() == 1) {
    for (const std::string& text : refused.front().messages) engine::Notify(text);
    return;
  }
  std::string text = "Kel Vane could not use " + std::to_string(refused.size()) +
                     " files of its plug-in folder\n" + folder + ":\n";
  for (size_t i = 0; i < refused.size() && i < kMaxNamedFiles; ++i)
    text += "\n" + refused[i].path.substr(refused[i].path.rfind('/') + 1);
  if (refused.size() > kMaxNamedFiles)
    text += "\nand " + std::to_string(refused.size() - kMaxNamedFiles) + " more.";
  text +=
      "\n\nPlease delete the files that are not Kel Vane plug-ins from that folder to avoid "
      "seeing this message again.";
  engine::Notify(text);
}

}  // namespace

std::vector<std::string> ListPluginFiles(const std::string& folder) {
  std::vector<platform::FolderEntry> entries;
  std::vector<std::string> paths;
  if (folder.empty() || !platform::ListFolder(folder, &entries)) return paths;
  for (const platform::FolderEntry& entry : entries) {
    if (!entry.isRegularFile || !EndsWithIgnoringCase(entry.name, kPluginSuffix)) continue;
    if (EndsWithIgnoringCase(entry.name, kOptimisedSuffix)) continue;
    paths.push_back(folder + entry.name);
  }
  std::sort(paths.begin(), paths.end(), LessIgnoringCase);
  return paths;
}

int ListFormulas(framework::VarlowList& list, const engine::Calculator* active) {
  int selection = -1;
  const std::string folder = engine::GetPluginFolder();
  std::vector<RefusedFile> refused;
  for (const std::string& path : ListPluginFiles(folder)) {
    if (selection < 0 && EndsWithIgnoringCase(path, kClassicFile)) selection = list.Count();
    FileMessages messages;
    {
      const engine::ScopedNotifier collect(&messages);
      engine::AddPluginEquations(path, list, active, &selection);
    }
    if (!messages.texts.empty()) refused.push_back({path, std::move(messages.texts)});
  }
  ReportRefusedFiles(folder, refused);
  if (list.Count() == 0) {
    auto builtIn = std::make_unique<engine::Calculator>();
    builtIn->info->Bind(nullptr, 0, nullptr);
    list.Append(builtIn.release());
    return -1;
  }
  // The classic file may have bound nothing, leaving its place empty.
  return selection < list.Count() ? selection : -1;
}

}  // namespace app::shell
