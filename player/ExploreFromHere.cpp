#include "player/ExploreFromHere.h"

#include <cerrno>

#include "framework/SettingsKeys.h"
#include "platform/PrivateFolder.h"

namespace player {

double HandOverZoomChange(double zoom, int frameCount) {
  return zoom - (frameCount - 1);
}

bool WriteHandOverValues(double zoomChange, const std::string& copyPath) {
  const auto key = framework::CreateProgramSettingsKey(framework::kProgramKey, "VariousSettings");
  if (!key) return false;
  framework::SettingsBatch batch;
  const bool magic = framework::WriteSettingDouble(key.get(), "ZoomMagic", zoomChange);
  const bool name = framework::WriteSettingText(key.get(), "ZoomName", copyPath);
  return magic && name;
}

std::string HandOverCopyPath() {
  const std::string folder = platform::PrivateFolder();
  return folder.empty() ? std::string() : folder + kHandOverCopyName;
}

int CopyMovieForHandOver(const std::string& moviePath) {
  if (moviePath.empty()) return ENOENT;
  return platform::CopyIntoPrivateFolder(moviePath.c_str(), kHandOverCopyName);
}

}  // namespace player
