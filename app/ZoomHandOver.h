// The player hands a zoom movie over by writing its path and a zoom change
// into the settings before asking the explorer to open it; only that open
// applies the change.
#pragma once

#include <functional>
#include <string>

namespace app {

inline constexpr double kMinZoomHandOver = -20000.0;

// Makes the stored change pending when the stored name is path: clamped to
// -20000..0, and 0 when it does not read as a finite number. Any other path
// leaves nothing pending.
void ReadZoomHandOver(const std::string& path);

// An open forwarded from the command line or a second instance: reads the
// hand-over, opens, and clears the pending change whether the open
// succeeded or not, so that a later open is never zoomed by it.
bool OpenHandedOver(const std::string& path, const std::function<bool(const std::string&)>& open);

}  // namespace app
