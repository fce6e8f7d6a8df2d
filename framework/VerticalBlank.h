// Frame pacing for the preview animations and the movie players: a wait for
// the display's next vertical blank, falling back to a 1 ms sleep.
#pragma once

namespace framework {

// Waits for the next vertical blank of the display; false when it cannot.
using VerticalBlankWaiter = bool (*)();

// Installs the wait that the display code can offer, or null for none; no
// waiter is installed at start.
void SetVerticalBlankWaiter(VerticalBlankWaiter waiter);

// Returns at the next vertical blank when the installed waiter succeeds,
// otherwise after sleeping 1 ms.
void WaitForVerticalBlank();

}  // namespace framework
