#include "framework/OutputFileName.h"

#include <cstring>
#include <string>

#include "framework/SettingsKeys.h"
#include "platform/FileSystem.h"
#include "platform/StandardPaths.h"

namespace framework {

namespace {

void CopyCut(char* buffer, size_t size, const std::string& text) {
  const size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace

OutputFileName::OutputFileName() : extension("bmp"), subkey("PosterSettings") {
  // Without a home folder the names stay relative to the working folder
  // rather than landing in the root folder.
  std::string folder = platform::DocumentsFolder();
  if (!folder.empty()) {
    // The documents folder itself may be missing (a minimal install).
    folder += "/Kel Vane/Posters/";
    platform::CreateFolderPath(folder);
  }
  const std::unique_ptr<SettingsKey> key = OpenSettingsKey(subkey);
  CopyCut(path, kPathSize, ReadSettingText(key.get(), "FileName", kPathSize, folder));
}

OutputFileName::~OutputFileName() {
  if (const std::unique_ptr<SettingsKey> key = CreateSettingsKey(subkey)) {
    WriteSettingText(key.get(), "FileName", path);
  }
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
  CopyCut(path, kPathSize, result);
}

}  // namespace framework
