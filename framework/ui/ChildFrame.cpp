#include "framework/ui/ChildFrame.h"

#include <QCloseEvent>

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
