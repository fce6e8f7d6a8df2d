/*
 * Reads the rate afresh on each call, so the answer follows the focused window from one display to
 * another.
 */
#include "framework/ui/ScreenRefresh.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>

namespace framework::ui {

double GetDisplayRefreshRate() {
  const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Screens belong to the user-interface thread.
  if (!application || QThread::currentThread() != application->thread()) return 0.0;
  const QWindow* active = QGuiApplication::focusWindow();
  // No window has the focus while another program is active.
  const QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->refreshRate() : 0.0;
}

}  // namespace framework::ui
