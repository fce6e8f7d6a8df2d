#include "app/shell/ZoomHandOver.h"

#include <climits>
#include <filesystem>

#include "app/shell/CommandLine.h"
#include "framework/SettingsKeys.h"

namespace app::shell {

namespace {

constexpr const char* kSection = "VariousSettings";
// Room for the longest path the system takes, so that no name is cut short
// and then matches another file.
constexpr size_t kNameBuffer = PATH_MAX + 1;

std::string WorkingFolder() {
  std::error_code error;
  std::string folder = std::filesystem::current_path(error).string();
  return error ? std::string("/") : folder;
}

}  // namespace

ZoomHandOver ReadZoomHandOver(const std::string& path) {
  const auto key = framework::OpenSettingsKey(kSection);
  if (!key) return {};
  const std::string name = framework::ReadSettingText(key.get(), "ZoomName", kNameBuffer, "");
  if (name.empty() || path.empty()) return {};
  const std::string here = WorkingFolder();
  if (AbsolutePath(StripPathQuotes(name), here) != AbsolutePath(StripPathQuotes(path), here))
    return {};
  ZoomHandOver handOver;
  handOver.handedOver = true;
  handOver.zoomChange = framework::ReadSettingDouble(key.get(), "ZoomMagic", -20000.0, 0.0, 0.0);
  // Only the name: it titles the document and names the file Save As
  // proposes, in a folder of the user's.
  const std::string movie = framework::ReadSettingText(key.get(), "ZoomMovie", kNameBuffer, "");
  handOver.movieName = movie.substr(movie.find_last_of('/') + 1);
  return handOver;
}

void ResetZoomHandOver() {
  auto key = framework::CreateSettingsKey(kSection);
  if (!key) return;
  framework::WriteSettingDouble(key.get(), "ZoomMagic", 0.0);
  framework::WriteSettingText(key.get(), "ZoomName", "");
  framework::WriteSettingText(key.get(), "ZoomMovie", "");
}

void ResetZoomMagic() {
  auto key = framework::CreateSettingsKey(kSection);
  if (key) framework::WriteSettingDouble(key.get(), "ZoomMagic", 0.0);
}

}  // namespace app::shell
