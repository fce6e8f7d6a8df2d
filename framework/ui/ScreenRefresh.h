// The display facts that pace animations: how often the screen refreshes.
#pragma once

namespace framework::ui {

// The refresh rate of the screen the active window is on (else the primary
// screen), in Hz; 0 without a screen, or when asked from a thread other than
// the user-interface thread. Made to be the frame pacing's rate query.
double GetDisplayRefreshRate();

}  // namespace framework::ui
