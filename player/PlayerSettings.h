// Where the player keeps its settings: its own key "Reelplay" under the
// program's root, beside the explorer's, with one section per owner. The
// player's windows keep their places under "WindowPositions\<name>" there,
// through the framework's RestoreWindowPosition and SaveWindowPosition with
// kPlayerProgramKey.
#pragma once

#include <memory>

#include "framework/SettingsKeys.h"

namespace player {

inline constexpr const char* kPlayerProgramKey = "Reelplay";

// Sections under kPlayerProgramKey.
inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kRenderSettingsSection = "RenderSettings";
inline constexpr const char* kAviSettingsSection = "AVISettings";
inline constexpr const char* kFrameExportSection = "FrameExport";

// Position names of the player's windows.
inline constexpr const char* kMainDialogPosition = "ReelplayDialog";
inline constexpr const char* kPlayerWindowPosition = "ReelplayWindow";
inline constexpr const char* kExportSettingsPosition = "ZoomMovieSaver";
inline constexpr const char* kMeterPosition = "SingleMeter";
inline constexpr const char* kMovieInfoPosition = "ZoomInfo";
inline constexpr const char* kAboutPosition = "AboutDialog";

// Opens, and never creates, the player's key and then the section when one is
// given; null when any of them is missing.
std::unique_ptr<framework::SettingsKey> OpenPlayerSettingsKey(const char* section);
// The same, creating what is missing; null on failure.
std::unique_ptr<framework::SettingsKey> CreatePlayerSettingsKey(const char* section);

}  // namespace player
