/*
 * Builds the main window around an MDI work area and binds its own commands to handlers in the
 * constructor. The active child frame is the state the rest hangs on: frame, view and document are
 * each looked up from it on every call, so the title and the command route follow activation with
 * nothing cached. Recent files are opened through a settable handler or else the document
 * template, and the window list is rebuilt each time its menu opens. Closing goes through the
 * template first, which can refuse it.
 */
#include "framework/ui/MainFrame.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <algorithm>

#include "framework/ui/ChildFrame.h"
#include "framework/ui/CommandIds.h"
#include "framework/ui/DocTemplate.h"
#include "framework/ui/Document.h"
#include "framework/ui/RecentFileList.h"
#include "framework/ui/ShellHelpers.h"
#include "framework/ui/View.h"

namespace framework::ui {

namespace {

// The work area's Cascade steps each window down and right at the size it
// has, so a large window ends beyond the area's edges, where a part of its
// picture cannot be reached. Such a window takes the room left to it.
void KeepWindowsInWorkArea(QMdiArea& area) {
  // The viewport's size is the part of the area that shows windows, and child geometry is measured
  // from its top-left corner, so the two can be subtracted directly.
  const QSize room = area.viewport()->size();
  for (QMdiSubWindow* window : area.subWindowList()) {
    if (!window->isVisible() || window->isMinimized() || window->isMaximized() ||
        window->isShaded())
      continue;
    const QRect place = window->geometry();
    // In an area 800 wide, a window at x 60 that is 780 wide is cut to 740, while one 700 wide
    // keeps its size. A window starting beyond the edge gives a negative size here, which the
    // minimum size hint below raises again.
    const QSize fits(std::min(place.width(), room.width() - place.x()),
                     std::min(place.height(), room.height() - place.y()));
    if (fits != place.size()) window->resize(fits.expandedTo(window->minimumSizeHint()));
  }
}

}  // namespace

MainFrame::MainFrame(std::string appTitle, QWidget* parent)
    : QMainWindow(parent), appTitle_(std::move(appTitle)), mdiArea_(new QMdiArea(this)) {
  setCentralWidget(mdiArea_);
  // Qt also sends this signal, with a null window, when no child stays active, so the title falls
  // back to the bare application title.
  connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] { OnUpdateFrameTitle(); });
  OnUpdateFrameTitle();
  OnCommand(kCmdAppExit, [this] { close(); });
  // Command ids in this range are consecutive, so the id less the first one is the entry's index
  // in the list, from 0.
  OnCommandRange(kCmdFileRecentFirst, kCmdFileRecentLast,
                 [this](int id) { OpenRecentFile(id - kCmdFileRecentFirst); });
  OnUpdateRange(kCmdFileRecentFirst, kCmdFileRecentLast, [this](int id, CommandState& state) {
    UpdateRecentFile(id - kCmdFileRecentFirst, state);
  });
  OnCommand(kCmdWindowCascade, [this] {
    mdiArea_->cascadeSubWindows();
    KeepWindowsInWorkArea(*mdiArea_);
  });
  OnCommand(kCmdWindowTile, [this] { mdiArea_->tileSubWindows(); });
  const auto anyWindow = [this](CommandState& state) {
    state.Enable(!mdiArea_->subWindowList().isEmpty());
  };
  OnUpdate(kCmdWindowCascade, anyWindow);
  OnUpdate(kCmdWindowTile, anyWindow);
}

MainFrame::~MainFrame() {
  // The work area outlives this part of the object and reports the frames
  // going as activation changes; nothing of this class may answer them.
  disconnect(mdiArea_, nullptr, this, nullptr);
}

void MainFrame::OpenRecentFile(int index) {
  // A non-null list implies a template, which is why the fallback opening below uses docTemplate_
  // without another test.
  RecentFileList* list = docTemplate_ ? docTemplate_->GetRecentFileList() : nullptr;
  if (!list || index >= int(list->Entries().size())) return;
  // A copy: opening reorders the list.
  const std::string path = list->Entries()[size_t(index)];
  const Document* opened =
      openDocument_ ? openDocument_(path) : docTemplate_->OpenDocumentFile(path);
  if (!opened) {
    // The entry is searched for again by its path, because the attempt to open may have moved or
    // dropped it and index could now name another file.
    const auto& entries = list->Entries();
    const auto it = std::find(entries.begin(), entries.end(), path);
    if (it != entries.end()) list->Remove(int(it - entries.begin()));
  }
}

// With three entries, indexes 0 to 2 show their paths and the later ones are hidden. With none,
// index 0 stays as a disabled placeholder and the rest are hidden.
void MainFrame::UpdateRecentFile(int index, CommandState& state) const {
  const RecentFileList* list = docTemplate_ ? docTemplate_->GetRecentFileList() : nullptr;
  const int count = list ? int(list->Entries().size()) : 0;
  if (index < count) {
    state.SetText(list->MenuText(index));
  } else if (index == 0) {
    // An empty list still shows where recent files will appear.
    state.SetText("Recent File");
    state.Enable(false);
  } else {
    state.Show(false);
    state.Enable(false);
  }
}

ChildFrame* MainFrame::GetActiveFrame() const {
  // The cast gives null both when no child is active and when the active one is not a ChildFrame;
  // the callers test for it.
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
  // This window is on the route even when no child is open. The cast is needed because Route is
  // const while the targets are handed out as modifiable.
  route.push_back(const_cast<MainFrame*>(this));
  if (application_) route.push_back(application_);
  return route;
}

void MainFrame::OnUpdateFrameTitle() {
  std::string title = appTitle_;
  if (const Document* document = GetActiveDocument()) {
    // The conditional picks the whole suffix: a document titled "Plan" adds " - [Plan]" when its
    // frame is maximised and " - Plan" otherwise.
    const ChildFrame* frame = GetActiveFrame();
    title += frame && frame->isMaximized() ? " - [" + document->GetFrameTitle() + "]"
                                           : " - " + document->GetFrameTitle();
  }
  const QString text = QString::fromUtf8(title);
  if (windowTitle() != text) setWindowTitle(text);
}

void MainFrame::AddWindowList(QMenu* menu) {
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(menu); });
}

void MainFrame::FillWindowList(QMenu* menu) {
  // Deleting an action also takes it out of the menu, so the old separator and entries go before
  // new ones are added at the end.
  for (QAction* entry : windowEntries_) delete entry;
  windowEntries_.clear();
  const QList<QMdiSubWindow*> frames = mdiArea_->subWindowList(QMdiArea::CreationOrder);
  if (frames.isEmpty()) return;
  windowEntries_.push_back(menu->addSeparator());
  const QMdiSubWindow* active = mdiArea_->activeSubWindow();
  for (qsizetype i = 0; i < frames.size(); ++i) {
    QMdiSubWindow* frame = frames[i];
    QString title = frame->windowTitle();
    // A single ampersand would mark a shortcut key and vanish from the text; "R&D" becomes "R&&D"
    // and is shown as "R&D".
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // Only one digit can be an entry's key.
    const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QString::number(i + 1);
    QAction* entry = menu->addAction(number + QLatin1Char(' ') + title);
    entry->setCheckable(true);
    entry->setChecked(frame == active);
    entry->setStatusTip(QStringLiteral("Bring this window to the front."));
    // The window may be destroyed while its entry still exists; the guarded pointer then turns
    // null and the choice does nothing.
    const QPointer<QMdiSubWindow> target(frame);
    connect(entry, &QAction::triggered, this, [this, target] {
      if (!target) return;
      if (target->isMinimized()) target->showNormal();
      mdiArea_->setActiveSubWindow(target);
    });
    windowEntries_.push_back(entry);
  }
}

void MainFrame::closeEvent(QCloseEvent* event) {
  if (docTemplate_) {
    // Asked before any document is closed, so a refusal leaves them all open and the window in
    // place.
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
