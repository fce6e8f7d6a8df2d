/*
 * Moves the main window's settings between a plain struct and the stored section. Read comes
 * first, and its usage count is what CountStart expects. Save leaves that count out, so saving
 * later in the run cannot undo the increment.
 */
#include "player/MainDialogSettings.h"

#include <climits>

#include "player/PlaybackModel.h"
#include "player/PlayerSettings.h"

namespace player {

MainDialogSettings MainDialogSettings::Read() {
  MainDialogSettings settings;
  const auto key = OpenPlayerSettingsKey(kSettingsSection);
  if (!key) return settings;
  settings.usageCount = framework::ReadSettingInt(key.get(), "UsageCount", 0, INT_MAX, 0);
  // Each of these reads passes the member's initial value as its fallback, so the defaults are
  // kept in one place, the struct.
  settings.zoomSpeed = framework::ReadSettingDouble(key.get(), "ZoomSpeed", kMinZoomSpeed,
                                                    kMaxZoomSpeed, settings.zoomSpeed);
  settings.rotateSpeed =
      framework::ReadSettingDouble(key.get(), "RotateSpeed", -360, 360, settings.rotateSpeed);
  settings.sizeMultiplier =
      framework::ReadSettingInt(key.get(), "SizeMultiplier", 1, 4, settings.sizeMultiplier);
  settings.clampFrameRate =
      framework::ReadSettingBool(key.get(), "ClampFrameRate", settings.clampFrameRate);
  settings.vSync = framework::ReadSettingBool(key.get(), "VSync", settings.vSync);
  settings.fullScreenHack =
      framework::ReadSettingBool(key.get(), "FullScreenHack", settings.fullScreenHack);
  return settings;
}

void MainDialogSettings::CountStart(int usageCountRead) {
  const auto key = CreatePlayerSettingsKey(kSettingsSection);
  if (!key) return;
  // Adding one to INT_MAX would be signed overflow, which is undefined.
  const int counted = usageCountRead < INT_MAX ? usageCountRead + 1 : INT_MAX;
  framework::WriteSettingInt(key.get(), "UsageCount", counted);
}

bool MainDialogSettings::Save() const {
  const auto key = CreatePlayerSettingsKey(kSettingsSection);
  if (!key) return false;
  // Lives until the function returns and so spans all six writes; declared after key, it is
  // destroyed before it.
  framework::SettingsBatch batch;
  framework::WriteSettingDouble(key.get(), "ZoomSpeed", zoomSpeed);
  framework::WriteSettingDouble(key.get(), "RotateSpeed", rotateSpeed);
  framework::WriteSettingInt(key.get(), "SizeMultiplier", sizeMultiplier);
  framework::WriteSettingBool(key.get(), "ClampFrameRate", clampFrameRate);
  framework::WriteSettingBool(key.get(), "VSync", vSync);
  framework::WriteSettingBool(key.get(), "FullScreenHack", fullScreenHack);
  return true;
}

}  // namespace player
