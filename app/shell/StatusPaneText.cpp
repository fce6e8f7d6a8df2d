/*
 * Formats numbers into short pane texts through one bounded printf-style helper.
 */
#include "app/shell/StatusPaneText.h"

#include <cstdio>

namespace app::shell {

namespace {

template <class... Args>
std::string Format(const char* format, Args... args) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

}  // namespace

std::string PercentPaneText(int percent) {
  return percent == -1 ? std::string(" ") : Format("%d%%", percent);
}

std::string ZoomsPaneText(double zooms) {
  // The limit is tested before rounding, so 99.999 still takes two decimals and reads "100.00
  // Zooms".
  const char* format = zooms < 0 ? "%2.1f Zooms" : zooms < 100 ? "%2.2f Zooms" : "%3.1f Zooms";
  return Format(format, zooms);
}

std::string SizePaneText(int width, int height) {
  return Format("W: %d  H: %d", width, height);
}

std::string AnglePaneText(double radians) {
  double degrees = radians * 57.29577951308232;
  // One turn is enough down to -360 degrees: -1.5708 radians becomes 270.0.
  if (degrees < 0) degrees += 360;
  return Format("%3.1f degrees", degrees);
}

}  // namespace app::shell
