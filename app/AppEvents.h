// The private messages of the explorer's windows, as event types with their
// message numbers: every number the explorer's windows post or send is
// defined here once. (The framework's dialogs use 0x2400 for a bound value
// that changed; no window here may take that number.)
#pragma once

#include <QEvent>

namespace app {

// To a view: its palette's colours are to be shown.
inline constexpr QEvent::Type kUwmRealisePalette = QEvent::Type(0x500);
// To a view, from a worker: the document's grid is complete.
inline constexpr QEvent::Type kUwmCalculationDone = QEvent::Type(0x501);
// To a document's first view: show the change the document made in the tool
// windows.
inline constexpr QEvent::Type kUwmRefreshToolWindows = QEvent::Type(0x502);
// To a view: set (0x1401) or show (0x1407) the iteration limit in wParam.
inline constexpr QEvent::Type kUwmSetIterationLimit = QEvent::Type(0x1401);
inline constexpr QEvent::Type kUwmShowIterationLimit = QEvent::Type(0x1407);
// To a view: the user starts (0x1405) and ends (0x1406) sizing its window,
// so that the picture is stretched meanwhile and the grid resized once.
inline constexpr QEvent::Type kUwmEnterSizeMove = QEvent::Type(0x1405);
inline constexpr QEvent::Type kUwmExitSizeMove = QEvent::Type(0x1406);
// To the version check, from itself: a quiet check found a newer version.
inline constexpr QEvent::Type kUwmNewVersionAvailable = QEvent::Type(0x1409);

// A message with its two arguments (0x1401 and 0x1407).
class ViewMessage : public QEvent {
 public:
  ViewMessage(QEvent::Type type, qint64 wParam, qint64 lParam = 0)
      : QEvent(type), wParam(wParam), lParam(lParam) {}
  qint64 wParam;
  qint64 lParam;
};

}  // namespace app
