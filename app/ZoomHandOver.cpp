/*
 * Keeps a handed-over zoom change pending on CZephonDoc only while the matching open runs.
 */
#include "app/ZoomHandOver.h"

#include <cmath>

#include "app/CZephonDoc.h"
#include "framework/SettingsKeys.h"

namespace app {

void ReadZoomHandOver(const std::string& path) {
  double change = 0.0;
  if (auto key = framework::OpenSettingsKey("VariousSettings")) {
    const std::string name = framework::ReadSettingText(key.get(), "ZoomName", 4096, "");
    if (!name.empty() && name == path) {
      change = framework::ReadSettingDouble(key.get(), "ZoomMagic", kMinZoomHandOver, 0.0, 0.0);
    }
  }
  // Reached on every path, so a different name or a missing key overwrites an earlier pending
  // change with 0.
  CZephonDoc::SetPendingZoomChange(std::isfinite(change) ? change : 0.0);
}

bool OpenHandedOver(const std::string& path, const std::function<bool(const std::string&)>& open) {
  ReadZoomHandOver(path);
  const bool opened = open(path);
  CZephonDoc::SetPendingZoomChange(0.0);
  return opened;
}

}  // namespace app
