#include "app/shell/CChildFrame.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QResizeEvent>

#include "app/AppEvents.h"
#include "framework/ui/View.h"

namespace app::shell {

namespace {

void Tell(framework::ui::View* view, QEvent::Type type) {
  if (!view) return;
  QEvent event(type);
  QCoreApplication::sendEvent(view, &event);
}

}  // namespace

CChildFrame::CChildFrame(QWidget* parent) : framework::ui::ChildFrame(parent) {}

// Presses on the view itself go to the view: what reaches the frame is its
// title bar and border, where moving and sizing start.
void CChildFrame::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !isMinimized() && !sizing_) {
    sizing_ = true;
    Tell(GetActiveView(), kUwmEnterSizeMove);
  }
  framework::ui::ChildFrame::mousePressEvent(event);
}

bool CChildFrame::TakesWorkAreaSize() const {
  const QWidget* view = widget();
  return !normalSize_.isValid() && !HasChosenSize() && !(view && view->sizeHint().isValid()) &&
         mdiArea();
}

QSize CChildFrame::sizeHint() const {
  if (normalSize_.isValid()) return normalSize_;
  if (!TakesWorkAreaSize()) return framework::ui::ChildFrame::sizeHint();
  // A new window takes most of the work area, as new windows of the
  // desktop's own do.
  const QSize room = mdiArea()->viewport()->size();
  return QSize(room.width() * 3 / 4, room.height() * 3 / 4)
      .expandedTo(framework::ui::ChildFrame::minimumSizeHint());
}

void CChildFrame::showEvent(QShowEvent* event) {
  if (!shown_ && TakesWorkAreaSize() && !isMaximized() && !isMinimized()) resize(sizeHint());
  shown_ = true;
  // Placed in the work area with its size known.
  framework::ui::ChildFrame::showEvent(event);
}

void CChildFrame::resizeEvent(QResizeEvent* event) {
  framework::ui::ChildFrame::resizeEvent(event);
  // Only a size the user can see and give it is its own; a window made
  // maximised has none until it is restored.
  if (isVisible() && !isMaximized() && !isMinimized() && !isShaded()) normalSize_ = event->size();
}

void CChildFrame::mouseReleaseEvent(QMouseEvent* event) {
  framework::ui::ChildFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && sizing_) {
    sizing_ = false;
    Tell(GetActiveView(), kUwmExitSizeMove);
  }
}

}  // namespace app::shell
