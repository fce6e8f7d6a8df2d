#include "framework/ui/ChildFrame.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include "framework/ui/Document.h"
#include "framework/ui/MainFrame.h"
#include "framework/ui/View.h"

namespace framework::ui {

ChildFrame::ChildFrame(QWidget* parent) : QMdiSubWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
}

void ChildFrame::SetView(View* view) {
  view_ = view;
  setWidget(view);
  OnUpdateFrameTitle();
}

void ChildFrame::OnUpdateFrameTitle() {
  const Document* document = view_ ? view_->GetDocument() : nullptr;
  const QString title = document ? QString::fromUtf8(document->GetFrameTitle()) : QString();
  if (windowTitle() != title) setWindowTitle(title);
}

void ChildFrame::SetFrameSize(QSize size) {
  sizeChosen_ = true;
  resize(size);
}

bool ChildFrame::IsCoveredByMaximised() const {
  const QMdiArea* area = mdiArea();
  if (!area || isMaximized()) return false;
  for (const QMdiSubWindow* other : area->subWindowList())
    if (other != this && other->isVisible() && other->isMaximized()) return true;
  return false;
}

QPoint NewWindowPlace(QSize area, std::optional<QPoint> previous, QSize size, int step) {
  if (!previous) return {0, 0};
  const QPoint place = *previous + QPoint(step, step);
  const bool fits = place.x() >= 0 && place.y() >= 0 && place.x() + size.width() <= area.width() &&
                    place.y() + size.height() <= area.height();
  return fits ? place : QPoint(0, 0);
}

void ChildFrame::showEvent(QShowEvent* event) {
  QMdiSubWindow::showEvent(event);
  if (placed_) return;
  placed_ = true;
  QMdiArea* area = mdiArea();
  if (!area || isMaximized() || isMinimized()) return;
  std::optional<QPoint> previous;
  const QList<QMdiSubWindow*> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    const QMdiSubWindow* other = *it;
    if (other == this || !other->isVisible()) continue;
    // A maximised or minimised window has no place of its own to step from.
    if (!other->isMaximized() && !other->isMinimized()) previous = other->pos();
    break;
  }
  QStyleOptionTitleBar options;
  options.initFrom(this);
  const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, &options, this);
  move(NewWindowPlace(area->viewport()->size(), previous, size(), step));
}

void ChildFrame::changeEvent(QEvent* event) {
  QMdiSubWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // Queued: on maximising and restoring, Qt puts its own combination of the
  // titles on the main window after this event; the main frame's comes last.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (auto* mainFrame = dynamic_cast<MainFrame*>(window())) mainFrame->OnUpdateFrameTitle();
      },
      Qt::QueuedConnection);
}

void ChildFrame::closeEvent(QCloseEvent* event) {
  Document* document = view_ ? view_->GetDocument() : nullptr;
  if (closingWithDocument_ || !document) {
    QMdiSubWindow::closeEvent(event);
    return;
  }
  if (document->GetViews().size() > 1) {
    QMdiSubWindow::closeEvent(event);
    // At once, not when the view is deleted later: closing the document's
    // other frame meanwhile must find it the last one.
    if (event->isAccepted()) document->DetachView(view_);
    return;
  }
  // The document's last frame: the document goes with it.
  if (!document->SaveModified()) {
    event->ignore();
    return;
  }
  closingWithDocument_ = true;
  QMdiSubWindow::closeEvent(event);
  if (event->isAccepted()) document->OnCloseDocument();
}

}  // namespace framework::ui
