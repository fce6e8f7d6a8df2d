/*
 * Lets the rules for remembered window places read and move a real Qt window. Rectangles pair the
 * frame's top-left corner with the client area's size, both when read and when set, so a saved
 * place comes back unchanged. The two free functions wrap a window in this adapter for the length
 * of one call and pass it on.
 */
#include "framework/ui/QtWindowGeometry.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace framework::ui {

namespace {

// Right and bottom lie one past the last pixel: x 10 and width 100 give 110, where QRect::right()
// would give 109.
WindowRect FromQt(const QRect& rect) {
  return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

// The frame's thickness on each side: what frameGeometry adds to geometry.
QMargins FrameMargins(const QWidget* window) {
  const QRect frame = window->frameGeometry(), client = window->geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

}  // namespace

WindowRect QtWindowGeometry::FrameRect() const {
  return FromQt(QRect(window_->frameGeometry().topLeft(), window_->size()));
}

WindowRect QtWindowGeometry::NormalRect() const {
  if (!(window_->isMaximized() || window_->isMinimized() || window_->isFullScreen()))
    return FrameRect();
  // Qt reports the normal place without the frame, so the margins are taken off: a client corner
  // at (108, 131) with margins 8 and 31 becomes (100, 100).
  const QRect normal = window_->normalGeometry();
  const QMargins margins = FrameMargins(window_);
  return FromQt(QRect(normal.topLeft() - QPoint(margins.left(), margins.top()), normal.size()));
}

bool QtWindowGeometry::IsMaximised() const {
  return window_->isMaximized();
}

bool QtWindowGeometry::IsMinimised() const {
  return window_->isMinimized();
}

bool QtWindowGeometry::IsResizable() const {
  return window_->minimumSize() != window_->maximumSize();
}

std::vector<WindowRect> QtWindowGeometry::WorkAreas() const {
  std::vector<WindowRect> areas;
  for (const QScreen* screen : QGuiApplication::screens())
    areas.push_back(FromQt(screen->availableGeometry()));
  return areas;
}

void QtWindowGeometry::SetFrameRect(const WindowRect& rect) {
  // move() places a top-level window by its frame; resize() sizes its client
  // area, which is what FrameRect measures.
  window_->move(rect.left, rect.top);
  // A rectangle whose edges are reversed gives a negative width or height, which is raised to 0.
  window_->resize(std::max(0, rect.Width()), std::max(0, rect.Height()));
}

bool RestoreWindowPosition(QWidget* window, const char* name, double widthScale, double heightScale,
                           const char* program) {
  // Without a window or a name nothing is moved, and false tells the caller to show the window
  // normally.
  if (!window || !name) return false;
  QtWindowGeometry geometry(window);
  return framework::RestoreWindowPosition(geometry, name, widthScale, heightScale, program);
}

void SaveWindowPosition(QWidget* window, const char* name, const char* program) {
  if (!window || !name) return;
  const QtWindowGeometry geometry(window);
  framework::SaveWindowPosition(geometry, name, program);
}

}  // namespace framework::ui
