/*
 * Keeps the preferences record in a function-local static and copies it field by field from and to
 * a settings key. Loading and saving pair the same value names with the same fields, so a name or
 * field changed in one function must change in the other too.
 */
#include "engine/VariousSettings.h"

#include "framework/SettingsKeys.h"

namespace engine {

using namespace framework;

VariousSettings& ProgramSettings() {
  // Built on the first call, so the reference is usable even during another file's static
  // initialisation.
  static VariousSettings settings;
  return settings;
}

void LoadVariousSettings(const char* section) {
  const auto key = OpenSettingsKey(section);
  const SettingsKey* k = key.get();
  // A fresh record supplies the fallbacks, not the live one, so loading replaces unsaved edits
  // instead of keeping them.
  const VariousSettings defaults;
  VariousSettings& s = ProgramSettings();
  s.maxCalcSize = ReadSettingInt(k, "MaxCalcSize", 0, 3, defaults.maxCalcSize);
  s.maxDragCalcSize = ReadSettingInt(k, "MaxDragCalcSize", 0, 3, defaults.maxDragCalcSize);
  // The stored name differs from the field's; saving uses the same one.
  s.maxDragFrameRate = ReadSettingInt(k, "MaxDragFrameRateNew", 1, 30, defaults.maxDragFrameRate);
  s.customZoom = ReadSettingBool(k, "CustomZoom", defaults.customZoom);
  s.checkForUpdates = ReadSettingBool(k, "CheckForUpdates", defaults.checkForUpdates);
  s.advanced = ReadSettingBool(k, "Advanced", defaults.advanced);
  s.showSplash = ReadSettingBool(k, "ShowSplash", defaults.showSplash);
  s.zoomSpeed = ReadSettingInt(k, "ZoomSpeed", 0, 5, defaults.zoomSpeed);
  s.paletteLoading = ReadSettingInt(k, "PaletteLoading", 0, 2, defaults.paletteLoading);
  s.zoomDest = ReadSettingInt(k, "ZoomDest", 0, 1, defaults.zoomDest);
}

void SaveVariousSettings() {
  const auto key = CreateSettingsKey("VariousSettings");
  // Without a key nothing is written, and the caller gets no sign of it.
  if (!key) return;
  const VariousSettings& s = ProgramSettings();
  WriteSettingInt(key.get(), "MaxCalcSize", s.maxCalcSize);
  WriteSettingInt(key.get(), "MaxDragCalcSize", s.maxDragCalcSize);
  WriteSettingInt(key.get(), "MaxDragFrameRateNew", s.maxDragFrameRate);
  WriteSettingBool(key.get(), "CustomZoom", s.customZoom);
  WriteSettingBool(key.get(), "CheckForUpdates", s.checkForUpdates);
  WriteSettingBool(key.get(), "Advanced", s.advanced);
  WriteSettingBool(key.get(), "ShowSplash", s.showSplash);
  WriteSettingInt(key.get(), "ZoomSpeed", s.zoomSpeed);
  WriteSettingInt(key.get(), "PaletteLoading", s.paletteLoading);
  WriteSettingInt(key.get(), "ZoomDest", s.zoomDest);
}

}  // namespace engine
