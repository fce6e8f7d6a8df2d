// Waits for the X server to show what a window paints.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

// Runs the event loop until the screen shows the window as it paints itself
// now, or the deadline passes; false when it does. A window is exposed before
// its first paints have reached the server, later still on a loaded machine,
// so a screenshot taken at once or after a fixed pause may show it blank.
inline bool WaitUntilShownOnScreen(QWidget* window, int ms = 30000) {
  QDeadlineTimer deadline(ms);
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    const QImage shown =
        window->screen()
            ->grabWindow(0, origin.x(), origin.y(), window->width(), window->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const QImage painted = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown == painted) return true;
    if (deadline.hasExpired()) return false;
  }
}
