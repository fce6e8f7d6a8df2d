// The wait cursor while the object lives, where there is a screen to show it
// on (command-line and test programs without a graphical application have
// none).
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

namespace framework::ui {

class WaitCursor {
 public:
  WaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool shown_;
};

// The ordinary arrow while the object lives, when a wait cursor is on: a
// question or a dialog during a long job waits for the user, not the job.
class NormalCursor {
 public:
  NormalCursor()
      : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
               QGuiApplication::overrideCursor() != nullptr) {
    if (shown_) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~NormalCursor() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
  }
  NormalCursor(const NormalCursor&) = delete;
  NormalCursor& operator=(const NormalCursor&) = delete;

 private:
  bool shown_;
};

}  // namespace framework::ui
