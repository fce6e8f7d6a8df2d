// The explorer's application object: start-up in its fixed order, the
// documents named on the command line or handed over by a later start, the
// commands that need no document, and the main frame's end before the rest.
#pragma once

#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/CommandLine.h"
#include "app/shell/ZoomHandOver.h"
#include "framework/ui/Application.h"
#include "framework/ui/DocTemplate.h"

class QMenu;

namespace framework::ui {
class CommandActions;
class CommandRouter;
class Document;
class RecentFileList;
}  // namespace framework::ui

namespace app {
class CZephonDoc;
enum class Cmd : int;
}  // namespace app

namespace app::tools {
class CTipDlg;
class FavouriteSpots;
}  // namespace app::tools

namespace app::shell {

class CMainFrame;
class SingleInstanceServer;

class CZephonApp : public framework::ui::Application {
 public:
  // The windows and tools that later parts of the program supply. Each
  // default does nothing and lets start-up go on.
  struct Hooks {
    // Shows the splash window when allowed; true when it now shows (its
    // closing then calls RunDeferredStartup).
    std::function<bool()> showSplash;
    // The new-fractal chooser: false when the user cancelled. Without one a
    // new document takes its default formula.
    std::function<bool(QWidget* parent)> chooseNewFractal;
    // The tip of the day at start-up.
    std::function<void()> showStartupTip;
  };

  CZephonApp(int& argc, char** argv);
  ~CZephonApp() override;

  static CZephonApp* Instance();

  // Before InitInstance: what documents and views are made of. Without them
  // documents are the framework's plain ones.
  void SetDocumentFactories(framework::ui::DocTemplate::DocumentFactory makeDocument,
                            framework::ui::DocTemplate::ViewFactory makeView);
  void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  // Asks the maker's server for a newer version: interactive on "&Check for
  // New Version", quietly at start-up when "CheckForUpdates" is on. Without
  // one nothing is asked.
  void SetVersionCheck(std::function<void(bool interactive)> check) {
    versionCheck_ = std::move(check);
  }

  // Builds the template and the main frame, shows it and opens the named
  // documents or a new one. False when the main window cannot be made.
  bool InitInstance(const CommandLine& commandLine);
  // Destroys the main frame (and with it every window) and the documents.
  void ExitInstance();

  // Opens a document from path (a quoted path loses its quotes); the same
  // file opened twice gives two documents. Null when it did not open. A copy
  // the player handed over is zoomed by its zoom change and titled after its
  // movie; it never becomes the document's file.
  framework::ui::Document* OpenDocumentFile(const std::string& path,
                                            const ZoomHandOver& handOver = {});
  // An open handed over by a later start: taken with the player's zoom
  // change, which goes with that open alone. While
  // a modal window is up, or the main window is disabled, no document may
  // open under it: the open waits, and the waiting opens are carried out in
  // the order they came once it has gone.
  void OnOpenRequest(const std::string& path);
  // Listens for opens from later starts on name; false when it cannot.
  bool ListenForOpens(const QString& name);

  // The new-fractal chooser, then a new document; null when cancelled.
  framework::ui::Document* FileNew();
  // A new document started from the active one as Duplicate, Duplicate As
  // Julia or View Location asks; no chooser.
  framework::ui::Document* NewFromActive(Cmd command);
  // "&All" and "&None" under Show Locations: every document's windows show
  // the others' locations, or none does.
  void ShowAllLocations(bool show);
  // The active window's document when it is the explorer's own.
  CZephonDoc* ActiveZephonDoc() const;
  // The new-fractal chooser over parent, offering the active document's
  // formula first; true unless cancelled. The chosen formula waits in the
  // hand-over; with none listed the next document takes the default one.
  static bool RunNewFractalChooser(QWidget* parent);
  // When the splash closes: what start-up left for it.
  void RunDeferredStartup();
  // "&Tip of the Day...": the tip dialog, built on first use, shown
  // modelessly or brought forward.
  void ShowTipOfTheDay();
  // "&Favourite Spots...": the browser, built on first use, run modally.
  void ShowFavouriteSpots();

  // The application's own commands first; what it does not handle goes to
  // the palette editor while its window exists.
  bool HandleCommand(int id) override;
  bool HandleUpdate(int id, framework::ui::CommandState& state) override;
  bool HasHandler(int id) const override;

  CMainFrame* MainFrame() const { return mainFrame_; }
  framework::ui::DocTemplate* Template() const { return template_.get(); }
  framework::ui::CommandActions* Actions() const { return actions_; }
  framework::ui::RecentFileList* RecentFiles() const { return recentFiles_.get(); }

 private:
  void AddCommands();
  void BuildMenusAndToolBar();
  void ShowStartupTip();
  void OnFileOpen();
  // The window that keeps handed-over opens waiting now, or null.
  QWidget* OpenBlocker() const;
  // Opens what waits, in order, until a window blocks them again; then
  // waits for that window to go.
  void CarryOutWaitingOpens();
  void OpenHandedOver(const std::string& path);
  void WatchOpenBlocker(QWidget* blocker);
  void ForgetOpenBlocker();
  void OpenBlockerGone();
  bool eventFilter(QObject* watched, QEvent* event) override;

  Hooks hooks_;
  std::function<void(bool interactive)> versionCheck_;
  CommandLine commandLine_;
  framework::ui::DocTemplate::DocumentFactory makeDocument_;
  framework::ui::DocTemplate::ViewFactory makeView_;
  std::unique_ptr<framework::ui::RecentFileList> recentFiles_;
  std::unique_ptr<framework::ui::DocTemplate> template_;
  std::unique_ptr<framework::ui::CommandRouter> router_;
  CMainFrame* mainFrame_ = nullptr;
  framework::ui::CommandActions* actions_ = nullptr;
  SingleInstanceServer* openServer_ = nullptr;
  std::unique_ptr<tools::CTipDlg> tipDialog_;
  std::unique_ptr<tools::FavouriteSpots> favourites_;
  // Handed-over opens not yet carried out, oldest first, and the window
  // they wait for.
  std::deque<std::string> waitingOpens_;
  QPointer<QWidget> openBlocker_;
  QMetaObject::Connection blockerGone_;
  bool carryingOutOpens_ = false;
};

// The help's pages that commands open by name.
inline constexpr const char* kFractalWindowTopic = "html/Fractalwindow.htm";
inline constexpr const char* kUsingHelpTopic = "html/UsingHelp.htm";
inline constexpr const char* kHelpIndexTopic = "index.htm#index";

// Shows a help page ("html/SetLocationwindow.htm") of the help folder beside
// the program in the help window; an empty topic shows the contents page.
void ShowHelpTopic(const char* topic);

}  // namespace app::shell
