// Frame pacing for the preview animations and the movie players: a wait for
// the display's next vertical blank. Where no blank can be waited for, the
// display's refresh is followed by its rate, and without a rate a frame
// waits 1 ms.
#pragma once

#include <chrono>

namespace framework {

using FrameTime = std::chrono::steady_clock::time_point;

// Waits for the next vertical blank of the display; false when it cannot.
using VerticalBlankWaiter = bool (*)();

// Installs the wait that the display code can offer, or null for none; no
// waiter is installed at start.
void SetVerticalBlankWaiter(VerticalBlankWaiter waiter);

// The display's refresh rate in Hz; 0 when unknown. Asked on every wait
// without a waiter, so that a change of screen or mode is followed.
using RefreshRateQuery = double (*)();
void SetRefreshRateQuery(RefreshRateQuery query);

// The clock frames are paced by: the present steady time, and a sleep until
// a time. Tests install one that moves its own time instead of waiting;
// null for both is the steady clock.
struct FrameClock {
  FrameTime (*now)() = nullptr;
  void (*sleepUntil)(FrameTime) = nullptr;
};
void SetFrameClock(FrameClock clock);

// The first refresh after `now` of a display refreshing `hz` times a second
// whose refreshes fall on `origin` and every 1/hz seconds from it.
FrameTime NextRefresh(FrameTime now, FrameTime origin, double hz);

// Returns at the next vertical blank when the installed waiter succeeds;
// otherwise at the next refresh by the queried rate, or after 1 ms.
void WaitForVerticalBlank();

}  // namespace framework
