/*
 * Builds document, frame and view together and owns the documents through documents_. New, opened
 * and fileless documents all go through MakeDocument, which lists the document, joins it to its
 * view, loads it and only then hands the frame to the work area. A document leaves the list
 * through RemoveDocument, which also deletes it, so loops that may close documents run over the
 * copy GetDocuments returns.
 */
#include "framework/ui/DocTemplate.h"

#include <QMdiArea>
#include <algorithm>

#include "framework/ui/ChildFrame.h"
#include "framework/ui/Document.h"
#include "framework/ui/MainFrame.h"
#include "framework/ui/RecentFileList.h"
#include "framework/ui/View.h"
#include "framework/ui/WaitCursor.h"

namespace framework::ui {

DocTemplate::DocTemplate(std::string untitledBase, DocumentFactory makeDocument,
                         FrameFactory makeFrame, ViewFactory makeView)
    : untitledBase_(std::move(untitledBase)),
      makeDocument_(std::move(makeDocument)),
      makeFrame_(std::move(makeFrame)),
      makeView_(std::move(makeView)) {}

DocTemplate::~DocTemplate() {
  // Views outliving the template forget their documents as these go.
  documents_.clear();
}

Document* DocTemplate::OpenDocumentFile(const std::string& path, bool makeVisible,
                                        const DocumentStart& start) {
  return MakeDocument(path, "", makeVisible, start);
}

Document* DocTemplate::OpenDocumentWithoutFile(const std::string& title,
                                               const DocumentStart& start) {
  return MakeDocument("", title, true, start);
}

Document* DocTemplate::MakeDocument(const std::string& path, const std::string& title,
                                    bool makeVisible, const DocumentStart& start) {
  std::unique_ptr<Document> owned = makeDocument_ ? makeDocument_() : nullptr;
  if (!owned) return nullptr;
  Document* document = owned.get();
  document->docTemplate_ = this;
  // Listed before loading, so that the failure paths below can delete it through RemoveDocument.
  // The template pointer is set first because titles and paths set while loading reach the main
  // frame and the recent-file list through it.
  documents_.push_back(std::move(owned));

  ChildFrame* frame = makeFrame_ ? makeFrame_() : new ChildFrame;
  View* view = frame && makeView_ ? makeView_(document) : nullptr;
  if (!view) {
    // The frame may be null here, when its factory gave none; deleting null does nothing.
    delete frame;
    RemoveDocument(document);
    return nullptr;
  }
  frame->SetView(view);

  bool ready;
  if (!title.empty()) {
    document->SetTitle(title);
    {
      const WaitCursor wait;
      ready = start(*document);
    }
    // Filling the document may have marked it modified, so the flag is cleared afterwards.
    if (ready) document->SetModifiedFlag(false);
  } else if (path.empty()) {
    // The count rises only on success, so a failed attempt leaves its number free: with a count of
    // 2, number 3 is tried again next time.
    document->SetTitle(untitledBase_ + std::to_string(untitledCount_ + 1));
    ready = start ? start(*document) : document->OnNewDocument();
    if (ready) ++untitledCount_;
  } else {
    {
      const WaitCursor wait;
      ready = start ? start(*document) : document->OnOpenDocument(path);
    }
    if (ready) {
      document->SetModifiedFlag(false);
      // Only after a successful read, so a file that could not be opened does not join the
      // recent-file list.
      document->SetPathName(path);
    }
  }
  if (!ready) {
    // The frame deletes the view; the view must not reach the document.
    document->DetachView(view);
    delete frame;
    RemoveDocument(document);
    return nullptr;
  }

  view->OnInitialUpdate();
  if (mainFrame_) mainFrame_->GetMdiArea()->addSubWindow(frame);
  if (makeVisible) {
    frame->show();
    if (mainFrame_) mainFrame_->GetMdiArea()->setActiveSubWindow(frame);
  }
  return document;
}

std::vector<Document*> DocTemplate::GetDocuments() const {
  std::vector<Document*> documents;
  for (const auto& document : documents_) documents.push_back(document.get());
  return documents;
}

Document* DocTemplate::FirstDocument() const {
  return documents_.empty() ? nullptr : documents_.front().get();
}

bool DocTemplate::SaveAllModified() {
  for (Document* document : GetDocuments()) {
    if (!document->SaveModified()) return false;
  }
  return true;
}

void DocTemplate::CloseAllDocuments() {
  for (Document* document : GetDocuments()) document->OnCloseDocument();
}

void DocTemplate::RemoveDocument(Document* document) {
  const auto it = std::find_if(documents_.begin(), documents_.end(),
                               [document](const auto& d) { return d.get() == document; });
  if (it == documents_.end()) return;
  // Out of the list before it is deleted, so the list is sound meanwhile.
  std::unique_ptr<Document> owned = std::move(*it);
  documents_.erase(it);
}

}  // namespace framework::ui
