#include "framework/ui/MainFrame.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "framework/ui/ChildFrame.h"
#include "framework/ui/DocTemplate.h"
#include "framework/ui/Document.h"
#include "framework/ui/ShellHelpers.h"
#include "framework/ui/View.h"

namespace framework::ui {

MainFrame::MainFrame(std::string appTitle, QWidget* parent)
    : QMainWindow(parent), appTitle_(std::move(appTitle)), mdiArea_(new QMdiArea(this)) {
  setCentralWidget(mdiArea_);
  connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] { OnUpdateFrameTitle(); });
  OnUpdateFrameTitle();
}

ChildFrame* MainFrame::GetActiveFrame() const {
  return dynamic_cast<ChildFrame*>(mdiArea_->activeSubWindow());
}

View* MainFrame::GetActiveView() const {
  const ChildFrame* frame = GetActiveFrame();
  return frame ? frame->GetActiveView() : nullptr;
}

Document* MainFrame::GetActiveDocument() const {
  const View* view = GetActiveView();
  return view ? view->GetDocument() : nullptr;
}

std::vector<CommandTarget*> MainFrame::Route() const {
  std::vector<CommandTarget*> route;
  ChildFrame* frame = GetActiveFrame();
  View* view = frame ? frame->GetActiveView() : nullptr;
  if (view) route.push_back(view);
  if (Document* document = view ? view->GetDocument() : nullptr) route.push_back(document);
  if (frame) route.push_back(frame);
  route.push_back(const_cast<MainFrame*>(this));
  if (application_) route.push_back(application_);
  return route;
}

void MainFrame::OnUpdateFrameTitle() {
  std::string title = appTitle_;
  if (const Document* document = GetActiveDocument()) {
    const ChildFrame* frame = GetActiveFrame();
    title += frame && frame->isMaximized() ? " - [" + document->GetTitle() + "]"
                                           : " - " + document->GetTitle();
  }
  const QString text = QString::fromUtf8(title);
  if (windowTitle() != text) setWindowTitle(text);
}

void MainFrame::closeEvent(QCloseEvent* event) {
  if (docTemplate_) {
    if (!docTemplate_->SaveAllModified()) {
      event->ignore();
      return;
    }
    docTemplate_->CloseAllDocuments();
  }
  NoteQuitRequested();
  QMainWindow::closeEvent(event);
}

}  // namespace framework::ui
