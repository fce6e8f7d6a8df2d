/*
 * Hands the shown frame to the explorer through settings values and a copy of the movie in the
 * private folder. The copy and its reported path share one name constant, so both mean the same
 * file. Failures go back to the caller as return values.
 */
#include "player/ExploreFromHere.h"

#include <cerrno>
#include <cstring>

#include "framework/SettingsKeys.h"
#include "platform/PrivateFolder.h"

namespace player {

double HandOverZoomChange(double zoom, int frameCount) {
  // With 31 frames the deepest keyframe is at zoom 30, so zoom 28.5 gives -1.5.
  return zoom - (frameCount - 1);
}

bool WriteHandOverValues(double zoomChange, const std::string& moviePath,
                         const std::string& copyPath) {
  const auto key = framework::CreateProgramSettingsKey(framework::kProgramKey, "VariousSettings");
  if (!key) return false;
  framework::SettingsBatch batch;
  // All three writes run before their results are combined, so one failure does not skip the rest.
  const bool magic = framework::WriteSettingDouble(key.get(), "ZoomMagic", zoomChange);
  const bool movie = framework::WriteSettingText(key.get(), "ZoomMovie", moviePath);
  const bool name = framework::WriteSettingText(key.get(), "ZoomName", copyPath);
  return magic && movie && name;
}

std::string HandOverCopyPath() {
  const std::string folder = platform::PrivateFolder();
  return folder.empty() ? std::string() : folder + kHandOverCopyName;
}

std::string HandOverFolderProblem() {
  int error = 0;
  if (!platform::PrivateFolder(&error).empty()) return {};
  const std::string start = "Unable to load the current location into Kel Vane: ";
  char path[4096];
  // Asks for the name alone, since the folder itself could not be had.
  if (!platform::PrivateFolderPath(path, sizeof path)) {
    return start +
           "there is no private folder to hand it over in (neither XDG_RUNTIME_DIR nor HOME "
           "names one that fits).";
  }
  const std::string folder = "the private folder '" + std::string(path) + "' that hands it over";
  if (error == EACCES) {
    return start + folder + " is not yours alone: another user owns it or may write where it lies.";
  }
  return start + folder + " cannot be made: " + std::strerror(error) + ".";
}

int CopyMovieForHandOver(const std::string& moviePath) {
  if (moviePath.empty()) return ENOENT;
  return platform::CopyIntoPrivateFolder(moviePath.c_str(), kHandOverCopyName);
}

}  // namespace player
