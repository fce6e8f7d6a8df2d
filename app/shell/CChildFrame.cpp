#include "app/shell/CChildFrame.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMouseEvent>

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

// A new window takes most of the work area, as new windows of the desktop's
// own do, unless its document or view asks for a size.
void CChildFrame::showEvent(QShowEvent* event) {
  const QMdiArea* area = mdiArea();
  const QWidget* view = widget();
  if (!shown_ && area && !HasChosenSize() && !(view && view->sizeHint().isValid()) &&
      !isMaximized()) {
    const QSize room = area->viewport()->size();
    resize(room.width() * 3 / 4, room.height() * 3 / 4);
  }
  shown_ = true;
  // Placed in the work area with its size known.
  framework::ui::ChildFrame::showEvent(event);
}

void CChildFrame::mouseReleaseEvent(QMouseEvent* event) {
  framework::ui::ChildFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && sizing_) {
    sizing_ = false;
    Tell(GetActiveView(), kUwmExitSizeMove);
  }
}

}  // namespace app::shell
