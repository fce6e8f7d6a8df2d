// The texts of the main window's status bar panes, as numbers become them.
#pragma once

#include <string>

namespace app::shell {

// Percent done, 0..100, or -1 when no calculation is active: " ".
std::string PercentPaneText(int percent);
// The zoom count: one decimal below 0 and from 100 on, two in between.
std::string ZoomsPaneText(double zooms);
std::string SizePaneText(int width, int height);
// The angle in radians shown in degrees, 0 up to 360.
std::string AnglePaneText(double radians);

// The texts that size panes 1 to 3.
inline constexpr const char* kPercentPaneSizing = "100% ";
inline constexpr const char* kZoomsPaneSizing = "999.9 Zooms";
inline constexpr const char* kSizePaneSizing = "W: 8888  H: 8888 ";

}  // namespace app::shell
