// The base of a program's documents: the file it was read from or saved to,
// its title, whether it changed since, reading and writing through the
// derived class, and the "save changes?" question before it closes. A
// document is shown by one or more views; its template owns it.
#pragma once

#include <string>
#include <vector>

#include "framework/ui/CommandTarget.h"

namespace framework::ui {

class DocTemplate;
class View;

class Document : public CommandTarget {
 public:
  Document();
  ~Document() override;

  // The file, empty for a document never saved or read.
  const std::string& GetPathName() const { return pathName_; }
  // Names the document after the file (its title becomes the file name),
  // made absolute against the working folder, and with addToRecent puts the
  // file at the top of the recent-file list.
  void SetPathName(const std::string& path, bool addToRecent = true);
  const std::string& GetTitle() const { return title_; }
  // Shown by every frame of the document.
  void SetTitle(const std::string& title);
  // The title as the frames show it: followed by "*" while the document has
  // changes that are not saved, as desktop programs mark them.
  std::string GetFrameTitle() const { return modified_ ? title_ + "*" : title_; }

  bool IsModified() const { return modified_; }
  // The frames' titles mark a modified document.
  void SetModifiedFlag(bool modified = true);

  // A new, empty document: true when it is ready. The base clears the
  // modified flag.
  virtual bool OnNewDocument();
  // Reads the file; true on success. The base reads nothing and fails.
  virtual bool OnOpenDocument(const std::string& path);
  // Writes the file; true on success. The base writes nothing and fails.
  // The derived class tells the user why a save failed.
  virtual bool OnSaveDocument(const std::string& path);
  // Closes every frame of the document without asking, then the template
  // deletes the document: an override does its own work first and calls
  // this last.
  virtual void OnCloseDocument();

  // Before the document closes: when it is modified, asks "Save changes to
  // <path or title>?". Yes saves (false when the save fails or is cancelled),
  // No goes on without saving, Cancel stops the close (false).
  virtual bool SaveModified();
  // Saves to the document's own file, or asks for one when it has none or
  // may not be saved over it.
  bool DoFileSave();
  // Saves to path, or to the file ChooseSavePath gives when path is empty. On
  // success the document takes the path as its name and is unmodified.
  bool DoSave(std::string path);
  // The file to save a document to that has none, or "Save As": empty when
  // the user cancels. The base offers none.
  virtual std::string ChooseSavePath();
  // Whether a save may write over the file the document came from: false for
  // a file that is not one of the program's documents, which every save (the
  // close prompt's too) must leave alone unless the user picks it by name.
  virtual bool MaySaveOverItsFile() const { return true; }

  const std::vector<View*>& GetViews() const { return views_; }
  DocTemplate* GetDocTemplate() const { return docTemplate_; }

 private:
  friend class ChildFrame;
  friend class DocTemplate;
  friend class View;

  void AddView(View* view);
  void RemoveView(View* view);
  // The view no longer shows this document.
  void DetachView(View* view);
  void UpdateFrameTitles();

  std::string pathName_;
  std::string title_;
  bool modified_ = false;
  std::vector<View*> views_;
  DocTemplate* docTemplate_ = nullptr;
};

}  // namespace framework::ui
