/*
 * Holds a document's path, title, modified flag and views, and runs the steps of saving and
 * closing. Changes of title or flag reach the windows through UpdateFrameTitles. SaveModified
 * leads to DoFileSave and on to DoSave, which chooses a path, writes, and then updates flag and
 * path. When a template owns the document, OnCloseDocument deletes it, so callers must not touch
 * it afterwards.
 */
#include "framework/ui/Document.h"

#include <algorithm>
#include <filesystem>

#include "framework/ui/ChildFrame.h"
#include "framework/ui/CommandIds.h"
#include "framework/ui/DocTemplate.h"
#include "framework/ui/MainFrame.h"
#include "framework/ui/RecentFileList.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/View.h"
#include "framework/ui/WaitCursor.h"

namespace framework::ui {

Document::Document() {
  OnCommand(kCmdFileClose, [this] {
    // A cancelled question or a failed save keeps the document open. HandleCommand runs a copy of
    // this handler, so it outlives the document it may delete.
    if (SaveModified()) OnCloseDocument();
  });
  OnCommand(kCmdFileSave, [this] { DoFileSave(); });
  OnCommand(kCmdFileSaveAs, [this] { DoSave(""); });
}

Document::~Document() {
  for (View* view : views_) view->document_ = nullptr;
}

void Document::SetPathName(const std::string& path, bool addToRecent) {
  pathName_ = path;
  // The working folder may differ in the next session, where the recent-file
  // list must still name this file.
  if (!path.empty() && path.front() != '/') {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    if (!error) pathName_ = full.string();
  }
  // With the working folder /work, notes/a.txt becomes /work/notes/a.txt and the title a.txt.
  const size_t slash = pathName_.find_last_of('/');
  SetTitle(slash == std::string::npos ? pathName_ : pathName_.substr(slash + 1));
  if (addToRecent && docTemplate_ && docTemplate_->GetRecentFileList()) {
    docTemplate_->GetRecentFileList()->Add(pathName_);
  }
}

void Document::SetTitle(const std::string& title) {
  title_ = title;
  UpdateFrameTitles();
}

void Document::SetModifiedFlag(bool modified) {
  if (modified == modified_) return;
  modified_ = modified;
  UpdateFrameTitles();
}

bool Document::OnNewDocument() {
  SetModifiedFlag(false);
  return true;
}

bool Document::OnOpenDocument(const std::string& /*path*/) {
  return false;
}

bool Document::OnSaveDocument(const std::string& /*path*/) {
  return false;
}

void Document::OnCloseDocument() {
  std::vector<View*> views = views_;
  // Links are cut before the frames close, so that closeEvent finds no document and neither asks
  // again nor detaches views.
  for (View* view : views) view->document_ = nullptr;
  views_.clear();
  for (View* view : views) {
    if (ChildFrame* frame = view->GetParentFrame()) {
      frame->closingWithDocument_ = true;
      frame->close();
    }
  }
  if (docTemplate_) {
    docTemplate_->RemoveDocument(this);  // deletes this document
    return;
  }
}

bool Document::SaveModified() {
  if (!IsModified()) return true;
  const std::string name = pathName_.empty() ? title_ : pathName_;
  switch (AskYesNoCancel("Save changes to " + name + "?")) {
    case MessageAnswer::kYes:
      // A failed save counts as a cancel, so the caller does not go on to discard the changes.
      return DoFileSave();
    case MessageAnswer::kNo:
      return true;
    default:
      return false;
  }
}

bool Document::DoFileSave() {
  return DoSave(MaySaveOverItsFile() ? pathName_ : std::string());
}

bool Document::DoSave(std::string path) {
  if (path.empty()) path = ChooseSavePath();
  if (path.empty()) return false;
  bool saved;
  {
    const WaitCursor wait;
    saved = OnSaveDocument(path);
  }
  // After a failed write the document keeps its old path and stays modified.
  if (!saved) return false;
  SetModifiedFlag(false);
  SetPathName(path);
  return true;
}

std::string Document::ChooseSavePath() {
  return {};
}

void Document::AddView(View* view) {
  // A view listed twice would mislead ChildFrame::closeEvent, which counts views to recognise the
  // last frame.
  if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void Document::RemoveView(View* view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void Document::DetachView(View* view) {
  RemoveView(view);
  view->document_ = nullptr;
}

void Document::UpdateFrameTitles() {
  for (View* view : views_) {
    if (ChildFrame* frame = view->GetParentFrame()) frame->OnUpdateFrameTitle();
  }
  if (docTemplate_ && docTemplate_->GetMainFrame())
    docTemplate_->GetMainFrame()->OnUpdateFrameTitle();
}

}  // namespace framework::ui
