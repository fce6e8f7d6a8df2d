// The program's main window: child frames of the documents in its work
// area, the title with the active document's, and the close that asks about
// every modified document first. It knows the route a command takes, and
// carries out "E&xit", the recent-file entries of the File menu and the
// Window menu (arranging the frames, the list of open windows).
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "framework/ui/CommandTarget.h"

class QAction;
class QMdiArea;
class QMenu;

namespace framework::ui {

class ChildFrame;
class DocTemplate;
class Document;
class View;

class MainFrame : public QMainWindow, public CommandTarget {
 public:
  // appTitle is the title with no document active.
  explicit MainFrame(std::string appTitle, QWidget* parent = nullptr);
  ~MainFrame() override;

  QMdiArea* GetMdiArea() const { return mdiArea_; }
  // The template whose documents are asked about at close (not owned).
  void SetDocTemplate(DocTemplate* docTemplate) { docTemplate_ = docTemplate; }
  // The application, last on the command route (not owned).
  void SetApplicationTarget(CommandTarget* application) { application_ = application; }
  // How a recent file is opened (the program's own opening, with what it
  // does around the template's); by default the template's. Returns the
  // document, or null when the file could not be opened.
  using OpenDocumentHandler = std::function<Document*(const std::string& path)>;
  void SetOpenDocumentHandler(OpenDocumentHandler handler) { openDocument_ = std::move(handler); }

  ChildFrame* GetActiveFrame() const;
  View* GetActiveView() const;
  Document* GetActiveDocument() const;

  // Active view, its document, its child frame, this window, the
  // application; missing ones left out.
  std::vector<CommandTarget*> Route() const;

  // "<app>" with no active document, "<app> - <title>" with one, and
  // "<app> - [<title>]" while its frame is maximised; the title marked as
  // the document's frames mark it.
  void OnUpdateFrameTitle();

  // Ends menu with the list of the open windows, brought up to date each
  // time it opens: "&1 <title>" and so on in the order they were opened,
  // the active one checked; choosing one activates it.
  void AddWindowList(QMenu* menu);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::string appTitle_;
  QMdiArea* mdiArea_;
  // Opens entry index of the recent-file list; an entry that no longer opens
  // leaves the list.
  void OpenRecentFile(int index);
  void UpdateRecentFile(int index, CommandState& state) const;
  void FillWindowList(QMenu* menu);

  DocTemplate* docTemplate_ = nullptr;
  CommandTarget* application_ = nullptr;
  OpenDocumentHandler openDocument_;
  // The window list's entries in the menu, replaced each time it opens.
  std::vector<QAction*> windowEntries_;
};

}  // namespace framework::ui
