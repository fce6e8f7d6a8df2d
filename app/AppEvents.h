// The private messages of the explorer's windows, as event types with their
// message numbers.
#pragma once

#include <QEvent>

namespace app {

// To a document's first view: show the change the document made in the tool
// windows (UWM_REFRESH_TOOL_WINDOWS).
inline constexpr QEvent::Type kUwmRefreshToolWindows = QEvent::Type(0x502);

// To a view: the user starts (0x1405) and ends (0x1406) sizing its window,
// so that the picture is stretched meanwhile and the grid resized once.
inline constexpr QEvent::Type kUwmEnterSizeMove = QEvent::Type(0x1405);
inline constexpr QEvent::Type kUwmExitSizeMove = QEvent::Type(0x1406);
// To every window: the shared palette's colours changed.
inline constexpr QEvent::Type kUwmPaletteChanged = QEvent::Type(0x1408);

}  // namespace app
