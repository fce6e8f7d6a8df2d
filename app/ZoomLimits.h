// The zoom count no zoom out goes below: the views' zooms stop there, and a
// place imported from a parameter file is held to it as well.
#pragma once

namespace app {

inline constexpr double kMinZoomCount = -12.0;

}  // namespace app
