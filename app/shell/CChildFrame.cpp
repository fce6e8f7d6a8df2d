#include "app/shell/CChildFrame.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QResizeEvent>

#include "app/AppEvents.h"
#include "app/view/CZephonView.h"
#include "framework/ui/View.h"

namespace app::shell {

namespace {

void Tell(framework::ui::View* view, QEvent::Type type) {
  if (!view) return;
  QEvent event(type);
  QCoreApplication::sendEvent(view, &event);
}

view::CZephonView* ViewOf(const QMdiSubWindow* frame) {
  return dynamic_cast<view::CZephonView*>(frame->widget());
}

// Once the work area has finished arranging, every view that changed size
// unseen and can now be seen takes its window's size.
void FollowArrangement(QMdiArea* area) {
  if (!area) return;
  QMetaObject::invokeMethod(
      area,
      [area] {
        for (const QMdiSubWindow* frame : area->subWindowList())
          if (view::CZephonView* view = ViewOf(frame)) view->FollowFrameSize();
      },
      Qt::QueuedConnection);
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

void CChildFrame::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) {
    // When another window is maximised, the work area first restores this
    // one behind it: its view must not take that size, which nobody sees.
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if ((change->oldState() & Qt::WindowMaximized) && !isMaximized())
      if (view::CZephonView* view = ViewOf(this)) view->HoldFrameSize();
  }
  ChildFrame::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) FollowArrangement(mdiArea());
}

void CChildFrame::closeEvent(QCloseEvent* event) {
  ChildFrame::closeEvent(event);
  // A maximised window closing may uncover the windows behind it.
  if (event->isAccepted()) FollowArrangement(mdiArea());
}

void CChildFrame::mouseReleaseEvent(QMouseEvent* event) {
  framework::ui::ChildFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && sizing_) {
    sizing_ = false;
    Tell(GetActiveView(), kUwmExitSizeMove);
  }
}

}  // namespace app::shell
