// Makes a document, its child frame and its view as one unit, keeps the
// documents it made, and the recent-file list they add to.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace framework::ui {

class ChildFrame;
class Document;
class MainFrame;
class RecentFileList;
class View;

class DocTemplate {
 public:
  using DocumentFactory = std::function<std::unique_ptr<Document>()>;
  using FrameFactory = std::function<ChildFrame*()>;
  using ViewFactory = std::function<View*(Document*)>;
  // Reads or makes the document in place of its OnOpenDocument or
  // OnNewDocument, for a caller with more to pass than the path.
  using DocumentStart = std::function<bool(Document&)>;

  // New documents are titled untitledBase followed by a count from 1. A null
  // frame factory makes plain child frames.
  DocTemplate(std::string untitledBase, DocumentFactory makeDocument, FrameFactory makeFrame,
              ViewFactory makeView);
  ~DocTemplate();
  DocTemplate(const DocTemplate&) = delete;
  DocTemplate& operator=(const DocTemplate&) = delete;

  // The window whose work area holds the frames (not owned).
  void SetMainFrame(MainFrame* mainFrame) { mainFrame_ = mainFrame; }
  MainFrame* GetMainFrame() const { return mainFrame_; }
  // The list that saved and opened files join (not owned), or null.
  void SetRecentFileList(RecentFileList* list) { recentFiles_ = list; }
  RecentFileList* GetRecentFileList() const { return recentFiles_; }

  // Makes a document with its frame and view: a new one when path is empty,
  // otherwise read from path. On failure everything made is removed again
  // and the result is null. An open file joins the recent-file list.
  Document* OpenDocumentFile(const std::string& path, bool makeVisible = true,
                             const DocumentStart& start = {});
  // Makes a document that start reads from a file which does not become its
  // own, a temporary copy say: titled title, without a path, so that Save
  // asks for a name, and kept out of the recent-file list.
  Document* OpenDocumentWithoutFile(const std::string& title, const DocumentStart& start);

  // The documents, oldest first.
  std::vector<Document*> GetDocuments() const;
  Document* FirstDocument() const;

  // Asks each modified document whether to save it; false when the user
  // cancels at one of them (those asked before stay as they were answered).
  bool SaveAllModified();
  // Closes every document without asking.
  void CloseAllDocuments();

 private:
  friend class Document;
  void RemoveDocument(Document* document);
  // A new document when path and title are empty; one titled title without a
  // file when title is not; else one read from path.
  Document* MakeDocument(const std::string& path, const std::string& title, bool makeVisible,
                         const DocumentStart& start);

  std::string untitledBase_;
  int untitledCount_ = 0;
  DocumentFactory makeDocument_;
  FrameFactory makeFrame_;
  ViewFactory makeView_;
  MainFrame* mainFrame_ = nullptr;
  RecentFileList* recentFiles_ = nullptr;
  std::vector<std::unique_ptr<Document>> documents_;
};

}  // namespace framework::ui
