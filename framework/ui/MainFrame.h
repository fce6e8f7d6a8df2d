// The program's main window: child frames of the documents in its work
// area, the title with the active document's, and the close that asks about
// every modified document first. It knows the route a command takes.
#pragma once

#include <QMainWindow>
#include <string>
#include <vector>

#include "framework/ui/CommandTarget.h"

class QMdiArea;

namespace framework::ui {

class ChildFrame;
class DocTemplate;
class Document;
class View;

class MainFrame : public QMainWindow, public CommandTarget {
 public:
  // appTitle is the title with no document active.
  explicit MainFrame(std::string appTitle, QWidget* parent = nullptr);

  QMdiArea* GetMdiArea() const { return mdiArea_; }
  // The template whose documents are asked about at close (not owned).
  void SetDocTemplate(DocTemplate* docTemplate) { docTemplate_ = docTemplate; }
  // The application, last on the command route (not owned).
  void SetApplicationTarget(CommandTarget* application) { application_ = application; }

  ChildFrame* GetActiveFrame() const;
  View* GetActiveView() const;
  Document* GetActiveDocument() const;

  // Active view, its document, its child frame, this window, the
  // application; missing ones left out.
  std::vector<CommandTarget*> Route() const;

  // "<app>" with no active document, "<app> - <title>" with one, and
  // "<app> - [<title>]" while its frame is maximised.
  void OnUpdateFrameTitle();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::string appTitle_;
  QMdiArea* mdiArea_;
  DocTemplate* docTemplate_ = nullptr;
  CommandTarget* application_ = nullptr;
};

}  // namespace framework::ui
