// The program's help window: the help pages (HTML in a folder beside the
// program) shown by the program itself, so that help works on a desktop
// without a web browser. One top-level window per process, as a browser's
// would be: built on first use, kept in its place like the dialogs, and
// usable while a modal dialog is up.
#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <string>

class QAction;
class QTextBrowser;

namespace framework::ui {

class HelpWindow : public QWidget {
 public:
  // Where the window's place is kept (under the dialogs' program key).
  static constexpr const char* kPositionName = "HelpWindow";
  // The contents page of every help folder, and where Home goes.
  static constexpr const char* kContentsPage = "index.htm";

  // The open help window, or null.
  static HelpWindow* Instance();

  explicit HelpWindow(const QString& folder);
  ~HelpWindow() override;

  // Shows the page, a path below the help folder with an optional
  // "#anchor" (empty: the contents page). False, after a message naming the
  // page, when the page is not there; the page shown stays.
  bool Open(const std::string& page);
  // What a click on a link does: a page of the help is shown, a web address
  // goes to the desktop's browser, anything else is refused with a message.
  void FollowLink(const QUrl& link);
  void Home();
  // A modal dialog blocks every window but its own: help asked for from one
  // belongs to it while it is up (null: to no window).
  void BelongTo(QWidget* modal);

  const QString& Folder() const { return folder_; }
  // The page shown, as a file address with its anchor.
  QUrl Source() const;
  QTextBrowser* Browser() const { return browser_; }
  QAction* BackAction() const { return back_; }
  QAction* ForwardAction() const { return forward_; }
  QAction* HomeAction() const { return home_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The page's file when it is a file of the help folder, else empty.
  QString PageFile(const QUrl& url) const;
  void ShowUrl(const QUrl& url);
  void RememberPlace();

  QString folder_;  // canonical, without a trailing '/'
  QTextBrowser* browser_ = nullptr;
  QAction* back_ = nullptr;
  QAction* forward_ = nullptr;
  QAction* home_ = nullptr;
};

// Shows the page (as HelpWindow::Open) of the help in folder, in the help
// window, built on first use or brought to the front. When the window shows
// another folder's help, it is closed and built anew. A folder or page that
// is not there is said so ("The help page '<path>' could not be found.", in
// a message over owner) and false returned.
bool ShowHelpPage(const std::string& folder, const std::string& page, QWidget* owner);

// Closes the help window, remembering its place; nothing when none is open.
// Called at exit: the window belongs to no other window.
void CloseHelpWindow();

}  // namespace framework::ui
