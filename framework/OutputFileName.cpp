#include "framework/OutputFileName.h"

#include <cstring>

#include "framework/SettingsKeys.h"
#include "platform/FileSystem.h"
#include "platform/StandardPaths.h"

namespace framework {

OutputFileName::OutputFileName() : OutputFileName(nullptr, "PosterSettings", "bmp", "Posters") {}

OutputFileName::OutputFileName(const char* programKey, const char* subkey, const char* extension,
                               const char* folder)
    : extension(extension), subkey(subkey), programKey(programKey) {
  // Without a home folder the names stay relative to the working folder
  // rather than landing in the root folder.
  std::string start = platform::DocumentsFolder();
  if (!start.empty()) {
    // The documents folder itself may be missing (a minimal install).
    start += std::string("/Kel Vane/") + folder + "/";
    platform::CreateFolderPath(start);
  }
  const std::unique_ptr<SettingsKey> key =
      programKey ? OpenProgramSettingsKey(programKey, subkey) : OpenSettingsKey(subkey);
  path = ReadSettingText(key.get(), "FileName", kPathSize, start);
}

OutputFileName::~OutputFileName() {
  const std::unique_ptr<SettingsKey> key =
      programKey ? CreateProgramSettingsKey(programKey, subkey) : CreateSettingsKey(subkey);
  if (key) WriteSettingText(key.get(), "FileName", path);
}

void OutputFileName::SetBaseName(const char* text) {
  std::string result = path;
  const size_t nameStart = result.rfind('/') + 1;  // 0 when there is no "/"
  if (text && *text) {
    const char* slash = std::strrchr(text, '/');
    result.replace(nameStart, std::string::npos, slash ? slash + 1 : text);
  }
  if (result.size() == nameStart) result += "Untitled";
  const size_t dot = result.rfind('.');
  if (dot != std::string::npos && dot >= nameStart) result.resize(dot);
  result += '.';
  result += extension;
  path = result;
}

}  // namespace framework
