#include "app/shell/CZephonApp.h"

#include <QDialog>
#include <QDir>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include "app/CZephonDoc.h"
#include "app/CalculatorHandOver.h"
#include "app/Commands.h"
#include "app/ExploredView.h"
#include "app/PaletteEditorRoute.h"
#include "app/shell/CAboutDlg.h"
#include "app/shell/CChildFrame.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/NewProj.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StartupState.h"
#include "app/shell/ToolBarIcons.h"
#include "app/shell/ZoomHandOver.h"
#include "app/tools/FavouriteSpots.h"
#include "app/tools/MovieWindows.h"
#include "app/tools/TipOfTheDay.h"
#include "app/tools/ToolCommands.h"
#include "app/view/PrintSetup.h"
#include "engine/VariousSettings.h"
#include "framework/FileHelpers.h"
#include "framework/ui/CommandActions.h"
#include "framework/ui/CommandIds.h"
#include "framework/ui/CommandRouter.h"
#include "framework/ui/Document.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/HelpWindow.h"
#include "framework/ui/RecentFileList.h"
#include "framework/ui/ShellHelpers.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/VarlowDialog.h"
#include "framework/ui/View.h"
#include "platform/ProcessIdentity.h"

namespace app::shell {

using namespace app::tools;
using namespace app::view;

namespace {

CZephonApp* theApp = nullptr;

constexpr int kRecentFiles = 8;

constexpr framework::ui::DialogHelpEntry kDialogHelp[] = {
    {"html/AdvancedSettingsdialogbox.htm", "ProjectSettings"},
    {"html/AutoExplorerwindow.htm", "AutoExploreWindow"},
    {"html/ColourMappingwindow.htm", "ColourMappingWindow"},
    {"html/ColourPalettewindow.htm", "PaletteEditor"},
    {"html/FavouriteSpotswindow.htm", "FavouriteSpots"},
    {"html/FractalSizedialogbox.htm", "SetWindowSize"},
    {"html/IterationControlwindow.htm", "IterationsDialog"},
    {"html/IterationMovieCreatorwindow.htm", "IterationMovieDialog"},
    {"html/NewFractaldialogbox.htm", "FractalSelector"},
    {"html/PrintSetupdialogbox.htm", "PrintSetupDialog"},
    {"html/SetJuliaSeedwindow.htm", "JuliaSeedWindow"},
    {"html/SetLocationwindow.htm", "SetLocationDialog"},
    {"html/PosterRenderingdialogbox.htm", "PosterDialog"},
    {nullptr, nullptr},
};

void HelpCallback(const char* topic) {
  ShowHelpTopic(topic);
}

// The program's icon in every size drawn (scripts/make_icons.py).
QIcon ProgramIcon() {
  QIcon icon;
  const QDir sizes(QStringLiteral(":/icons"));
  for (const QString& file : sizes.entryList({QStringLiteral("kelvane-*.png")}))
    icon.addFile(sizes.filePath(file));
  return icon;
}

}  // namespace

void ShowHelpTopic(const char* topic) {
  const std::string folder = framework::GetProgramFolder();
  QWidget* owner = theApp ? static_cast<QWidget*>(theApp->MainFrame()) : nullptr;
  framework::ui::ShowHelpPage(folder.empty() ? std::string() : folder + "help", topic ? topic : "",
                              owner);
}

CZephonApp::CZephonApp(int& argc, char** argv) : framework::ui::Application(argc, argv) {
  theApp = this;
  // Message boxes take their title from the display name, and every window
  // its icon from the application's. The display name comes from the
  // application's name: set on its own, the desktop would append it to every
  // window title, doubling it in "Kel Vane - <document>".
  setApplicationName(QStringLiteral("Kel Vane"));
  setWindowIcon(ProgramIcon());
  // Lets the desktop match the windows to the installed desktop entry.
  setDesktopFileName(QStringLiteral("kelvane"));
  AddCommands();
  // Every view carries the tool windows' commands in its own table.
  SetViewCommandInstaller(&AddToolCommands);
}

CZephonApp::~CZephonApp() {
  ExitInstance();
  if (GetViewCommandInstaller() == &AddToolCommands) SetViewCommandInstaller(nullptr);
  if (framework::ui::DialogHelpCallback == &HelpCallback) {
    framework::ui::DialogHelpCallback = nullptr;
    framework::ui::DialogHelpTable = nullptr;
  }
  if (theApp == this) theApp = nullptr;
}

CZephonApp* CZephonApp::Instance() {
  return theApp;
}

void CZephonApp::SetDocumentFactories(framework::ui::DocTemplate::DocumentFactory makeDocument,
                                      framework::ui::DocTemplate::ViewFactory makeView) {
  makeDocument_ = std::move(makeDocument);
  makeView_ = std::move(makeView);
}

void CZephonApp::AddCommands() {
  OnCommand(+Cmd::kFileNew, [this] { FileNew(); });
  OnCommand(+Cmd::kFileOpen, [this] { OnFileOpen(); });
  // Without an active document Duplicate and View Location make a plain new
  // one (no chooser); a Julia duplicate needs a formula with a Julia form.
  for (Cmd command : {Cmd::kDuplicate, Cmd::kDuplicateAsJulia, Cmd::kViewLocation})
    OnCommand(+command, [this, command] { NewFromActive(command); });
  OnUpdate(+Cmd::kDuplicateAsJulia, [this](framework::ui::CommandState& state) {
    CZephonDoc* active = ActiveZephonDoc();
    const engine::PluginInfo* info = active ? active->GetCalculator().info.get() : nullptr;
    state.Enable(info && active->IsReady() && info->HasJulia());
    if (info)
      state.SetText((info->mode & 1) ? "Duplicate as Not &Julia\tCtrl+Shift+D"
                                     : "Duplicate as &Julia\tCtrl+Shift+D");
  });
  OnCommand(+Cmd::kShowLocationsAll, [this] { ShowAllLocations(true); });
  OnCommand(+Cmd::kShowLocationsNone, [this] { ShowAllLocations(false); });
  OnCommand(+Cmd::kAppAbout, [this] { CAboutDlg(mainFrame_).DoModal(); });
  OnCommand(+Cmd::kPrintSetup, [this] {
    PrintSetup dialog(mainFrame_);
    dialog.LoadSettings();
    dialog.DoModal();
  });
  OnCommand(+Cmd::kPlayZoomMovie, [] {
    const MovieWindows* movies = MovieWindows::Instance();
    LaunchMoviePlayer(movies ? movies->dialog.action.moviePath : std::string());
  });
  OnCommand(+Cmd::kPlayIterationMovie, [] {
    MovieWindows* movies = MovieWindows::Instance();
    if (movies && !IterMovie::LastMoviePath().empty())
      movies->iterMovie.playMovie(IterMovie::LastMoviePath());
  });
  OnUpdate(+Cmd::kPlayIterationMovie, [](framework::ui::CommandState& state) {
    state.Enable(MovieWindows::Instance() && !IterMovie::LastMoviePath().empty());
  });
  OnCommand(+Cmd::kHelpTopics, [] { ShowHelpTopic(""); });
  OnCommand(+Cmd::kTipOfTheDay, [this] { ShowTipOfTheDay(); });
  OnCommand(+Cmd::kFavouriteSpots, [this] { ShowFavouriteSpots(); });
  OnCommand(+Cmd::kCheckForNewVersion, [this] {
    if (versionCheck_) versionCheck_(true);
  });
  // The main frame's help commands. Help (F1's command in other programs)
  // and Default Help have no item and show the contents.
  OnCommand(+Cmd::kHelpIndex, [] { ShowHelpTopic(kHelpIndexTopic); });
  OnCommand(+Cmd::kHelpUsing, [] { ShowHelpTopic(kUsingHelpTopic); });
  OnCommand(+Cmd::kContextHelp,
            [this] { ShowHelpTopic(ActiveZephonDoc() ? kFractalWindowTopic : ""); });
  for (Cmd help : {Cmd::kHelp, Cmd::kDefaultHelp}) OnCommand(+help, [] { ShowHelpTopic(""); });
}

bool CZephonApp::HandleCommand(int id) {
  return framework::ui::Application::HandleCommand(id) || OfferCommandToPaletteEditor(id);
}

bool CZephonApp::HandleUpdate(int id, framework::ui::CommandState& state) {
  if (framework::ui::Application::HandleUpdate(id, state)) return true;
  // A command of the application's own never reaches the editor, so the
  // editor's rule cannot be the one that counts for it.
  if (framework::ui::Application::HasHandler(id)) return false;
  return OfferUpdateToPaletteEditor(id, state);
}

bool CZephonApp::HasHandler(int id) const {
  return framework::ui::Application::HasHandler(id) || PaletteEditorHandles(id);
}

bool CZephonApp::InitInstance(const CommandLine& commandLine) {
  commandLine_ = commandLine;
  platform::RestrictProcess();
  framework::ui::DialogHelpTable = kDialogHelp;
  framework::ui::DialogHelpCallback = &HelpCallback;

  StartupState& state = Startup();
  state.splashAllowed = commandLine.splashWish && engine::ProgramSettings().showSplash;

  CZephonDoc::SetActiveDocumentSource([this] { return ActiveZephonDoc(); });

  recentFiles_ =
      std::make_unique<framework::ui::RecentFileList>("Kel Vane", "Recent File List", kRecentFiles);
  recentFiles_->ReadList();

  auto makeDocument =
      makeDocument_ ? makeDocument_ : [] { return std::make_unique<framework::ui::Document>(); };
  auto makeView = makeView_ ? makeView_ : [](framework::ui::Document* document) {
    return new framework::ui::View(document);
  };
  template_ = std::make_unique<framework::ui::DocTemplate>(
      "Untitled", std::move(makeDocument), [] { return new CChildFrame; }, std::move(makeView));
  template_->SetRecentFileList(recentFiles_.get());

  mainFrame_ = new CMainFrame;
  mainFrame_->SetDocTemplate(template_.get());
  mainFrame_->SetApplicationTarget(this);
  mainFrame_->SetOpenDocumentHandler(
      [this](const std::string& path) { return OpenDocumentFile(path); });
  template_->SetMainFrame(mainFrame_);
  mainFrame_->SetProgressSource([](framework::ui::Document* document) {
    const auto* doc = dynamic_cast<CZephonDoc*>(document);
    return doc && doc->Grid() ? doc->Grid()->FractionDone() : -1.0;
  });
  mainFrame_->SetDropHandler([this](const std::string& path) { OpenDocumentFile(path); });
  BuildMenusAndToolBar();
  mainFrame_->RestorePlacement();
  mainFrame_->show();

  state.splashShowing = state.splashAllowed && hooks_.showSplash && hooks_.showSplash();
  if (engine::ProgramSettings().checkForUpdates && versionCheck_) versionCheck_(false);

  bool opened = false;
  for (const std::string& path : commandLine.paths)
    if (OpenDocumentFile(path, ReadZoomHandOver(path))) opened = true;
  // When every document named failed (each said why), the start goes on as
  // one without documents, so that the user is not left with an empty window.
  if (!opened) {
    if (state.splashShowing) {
      state.deferredStartup = true;
    } else {
      FileNew();
    }
  }
  ResetZoomMagic();
  if (!state.deferredStartup) ShowStartupTip();
  // Shown normally first so that the normal place is known, then maximised.
  if (mainFrame_->WasMaximised()) mainFrame_->showMaximized();
  // Opens handed over before the main window existed.
  CarryOutWaitingOpens();
  return true;
}

void CZephonApp::ExitInstance() {
  framework::ui::CloseHelpWindow();
  tipDialog_.reset();
  favourites_.reset();
  delete openServer_;
  openServer_ = nullptr;
  ForgetOpenBlocker();
  waitingOpens_.clear();
  if (mainFrame_) {
    if (recentFiles_) recentFiles_->WriteList();
    // No worker may still be inside a document's calculation when it goes.
    mainFrame_->ShutDownCalcPool();
    // The frames and views go with the main frame, before their documents.
    delete mainFrame_;
    mainFrame_ = nullptr;
    actions_ = nullptr;
  }
  if (template_) template_->CloseAllDocuments();
  template_.reset();
  router_.reset();
  CZephonDoc::SetActiveDocumentSource(nullptr);
  DiscardHandedOverCalculator();
}

framework::ui::Document* CZephonApp::OpenDocumentFile(const std::string& path,
                                                      const ZoomHandOver& handOver) {
  if (!template_) return nullptr;
  const std::string file = StripPathQuotes(path);
  const double zoomChange = handOver.zoomChange;
  framework::ui::Document* document;
  if (handOver.handedOver) {
    auto start = [&](framework::ui::Document& made) {
      auto* ours = dynamic_cast<ShellDocument*>(&made);
      return ours ? ours->OpenHandedOver(file, zoomChange, handOver.movieName)
                  : made.OnOpenDocument(file);
    };
    // Without the movie's name it is titled as a new document is.
    document = handOver.movieName.empty()
                   ? template_->OpenDocumentFile("", true, start)
                   : template_->OpenDocumentWithoutFile(handOver.movieName, start);
  } else {
    document = template_->OpenDocumentFile(file, true, [&](framework::ui::Document& made) {
      auto* ours = dynamic_cast<ShellDocument*>(&made);
      return ours ? ours->OpenDocument(file, zoomChange) : made.OnOpenDocument(file);
    });
  }
  // After the template has named the document after its file.
  if (const auto* ours = dynamic_cast<ShellDocument*>(document)) {
    const std::string title = ours->OpenedTitle();
    if (!title.empty()) document->SetTitle(title);
  }
  return document;
}

void CZephonApp::OnOpenRequest(const std::string& path) {
  waitingOpens_.push_back(path);
  CarryOutWaitingOpens();
  // The user is shown what holds the document back.
  if (QWidget* blocker = openBlocker_) {
    if (blocker->isMinimized()) blocker->showNormal();
    blocker->raise();
    blocker->activateWindow();
  }
}

QWidget* CZephonApp::OpenBlocker() const {
  if (QWidget* modal = activeModalWidget()) return modal;
  if (mainFrame_ && !mainFrame_->isEnabled()) return mainFrame_;
  return nullptr;
}

void CZephonApp::CarryOutWaitingOpens() {
  // An open that runs a dialog lets later requests in; the loop below takes
  // them in their turn.
  if (carryingOutOpens_ || !mainFrame_) return;
  carryingOutOpens_ = true;
  while (!waitingOpens_.empty()) {
    if (QWidget* blocker = OpenBlocker()) {
      if (blocker != openBlocker_) WatchOpenBlocker(blocker);
      break;
    }
    const std::string path = std::move(waitingOpens_.front());
    waitingOpens_.pop_front();
    OpenHandedOver(path);
  }
  carryingOutOpens_ = false;
}

void CZephonApp::OpenHandedOver(const std::string& path) {
  OpenDocumentFile(path, ReadZoomHandOver(path));
  if (!mainFrame_) return;
  if (mainFrame_->isMinimized()) mainFrame_->showNormal();
  mainFrame_->raise();
  mainFrame_->activateWindow();
}

void CZephonApp::WatchOpenBlocker(QWidget* blocker) {
  ForgetOpenBlocker();
  openBlocker_ = blocker;
  blocker->installEventFilter(this);
  // A window deleted while shown never hides.
  blockerGone_ = connect(blocker, &QObject::destroyed, this, [this] { OpenBlockerGone(); });
}

void CZephonApp::ForgetOpenBlocker() {
  if (openBlocker_) openBlocker_->removeEventFilter(this);
  disconnect(blockerGone_);
  openBlocker_ = nullptr;
}

void CZephonApp::OpenBlockerGone() {
  ForgetOpenBlocker();
  // Once the window's own handling has finished: a modal loop ends only
  // after its window has hidden.
  QTimer::singleShot(0, this, [this] { CarryOutWaitingOpens(); });
}

bool CZephonApp::eventFilter(QObject* watched, QEvent* event) {
  // A minimised window still blocks.
  if (watched == openBlocker_ &&
      ((event->type() == QEvent::Hide && !openBlocker_->isMinimized()) ||
       (event->type() == QEvent::EnabledChange && openBlocker_->isEnabled())))
    OpenBlockerGone();
  return framework::ui::Application::eventFilter(watched, event);
}

bool CZephonApp::ListenForOpens(const QString& name) {
  if (!openServer_)
    openServer_ =
        new SingleInstanceServer([this](const std::string& path) { OnOpenRequest(path); });
  return openServer_->Listen(name);
}

framework::ui::Document* CZephonApp::FileNew() {
  if (hooks_.chooseNewFractal && !hooks_.chooseNewFractal(mainFrame_)) return nullptr;
  return template_ ? template_->OpenDocumentFile("", true) : nullptr;
}

CZephonDoc* CZephonApp::ActiveZephonDoc() const {
  return mainFrame_ ? dynamic_cast<CZephonDoc*>(mainFrame_->GetActiveDocument()) : nullptr;
}

void CZephonApp::ShowAllLocations(bool show) {
  if (!template_) return;
  for (framework::ui::Document* document : template_->GetDocuments())
    if (auto* doc = dynamic_cast<CZephonDoc*>(document)) doc->SetShowLocation(show);
  if (mainFrame_) mainFrame_->InvalidateAllChildren();
}

framework::ui::Document* CZephonApp::NewFromActive(Cmd command) {
  if (!template_) return nullptr;
  // A Julia duplicate needs a document to start from; the others are a
  // plain new document without one.
  if (command == Cmd::kDuplicateAsJulia && !ActiveZephonDoc()) return nullptr;
  NewDocumentKind kind = NewDocumentKind::kNew;
  if (command == Cmd::kViewLocation)
    kind = NewDocumentKind::kViewLocation;
  else if (command == Cmd::kDuplicate)
    kind = NewDocumentKind::kDuplicate;
  else if (command == Cmd::kDuplicateAsJulia)
    kind = NewDocumentKind::kDuplicateAsJulia;
  return template_->OpenDocumentFile("", true, [kind](framework::ui::Document& made) {
    auto* ours = dynamic_cast<ShellDocument*>(&made);
    return ours ? ours->NewDocument(kind) : made.OnNewDocument();
  });
}

bool CZephonApp::RunNewFractalChooser(QWidget* parent) {
  CZephonApp* app = Instance();
  CZephonDoc* active = app ? app->ActiveZephonDoc() : nullptr;
  CMainFrame* frame = app ? app->MainFrame() : nullptr;
  NewProj chooser(parent, active ? &active->GetCalculator() : nullptr);
  if (frame) frame->SetOpenChooser(&chooser);
  const bool chosen = chooser.DoModal() == framework::ui::IDOK;
  if (frame) frame->SetOpenChooser(nullptr);
  return chosen;
}

void CZephonApp::RunDeferredStartup() {
  StartupState& state = Startup();
  state.splashShowing = false;
  if (!state.deferredStartup) return;
  state.deferredStartup = false;
  FileNew();
  ShowStartupTip();
}

void CZephonApp::ShowTipOfTheDay() {
  if (!tipDialog_) tipDialog_ = std::make_unique<CTipDlg>(mainFrame_);
  tipDialog_->modeless = true;
  tipDialog_->Create();
}

void CZephonApp::ShowFavouriteSpots() {
  if (!favourites_) {
    favourites_ = std::make_unique<FavouriteSpots>(
        mainFrame_, [this](const std::string& path) { OpenDocumentFile(path); });
  }
  favourites_->DoModal();
}

void CZephonApp::ShowStartupTip() {
  if (commandLine_.splashWish && hooks_.showStartupTip) hooks_.showStartupTip();
}

void CZephonApp::OnFileOpen() {
  framework::ui::FileDialogRequest request;
  request.open = true;
  request.owner = mainFrame_;
  request.defaultExtension = "kv";
  request.flags = framework::ui::kFileMustExist;
  request.filter = "Kel Vane Files (*.kv;*.kvz)|*.kv;*.kvz|All Files (*.*)|*.*||";
  const std::optional<std::string> path =
      framework::ui::RunFileDialog(framework::ui::DefaultFileDialogs(), request);
  if (path) OpenDocumentFile(*path);
}

void CZephonApp::BuildMenusAndToolBar() {
  router_ = std::make_unique<framework::ui::CommandRouter>([this] {
    return mainFrame_ ? mainFrame_->Route() : std::vector<framework::ui::CommandTarget*>{this};
  });
  actions_ = new framework::ui::CommandActions(*router_, mainFrame_);
  for (const CommandText& entry : CommandTexts()) {
    const QString text = QString::fromUtf8(entry.text);
    QAction* action = actions_->Add(+entry.id, text);
    action->setStatusTip(QString::fromUtf8(entry.prompt));
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    // A button's tip is the item's name without its key and underline.
    action->setToolTip(QString(text.left(tab < 0 ? text.size() : tab)).remove(QLatin1Char('&')));
    if (tab < 0) continue;
    const QKeySequence key(text.mid(tab + 1));
    // A bare key ("=", "P") belongs to the view that has the focus, which
    // adds it itself; here it would take the key from every text field.
    const QKeyCombination first = key[0];
    const bool functionKey = first.key() >= Qt::Key_F1 && first.key() <= Qt::Key_F35;
    if (first.keyboardModifiers() == Qt::NoModifier && !functionKey) continue;
    actions_->AddShortcut(+entry.id, key, mainFrame_);
  }
  for (int i = 0; i < kRecentFiles; ++i)
    actions_->Add(framework::ui::kCmdFileRecentFirst + i, QString())
        ->setStatusTip(QStringLiteral("Open this fractal."));

  QMenuBar* bar = mainFrame_->menuBar();
  auto item = [this](QMenu* menu, Cmd id) { menu->addAction(actions_->Action(+id)); };

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  for (Cmd id : {Cmd::kFileNew, Cmd::kFileOpen, Cmd::kFileClose, Cmd::kFileSave, Cmd::kFileSaveAs})
    item(file, id);
  file->addSeparator();
  item(file, Cmd::kDuplicate);
  item(file, Cmd::kDuplicateAsJulia);
  item(file, Cmd::kViewLocation);
  QMenu* locations = file->addMenu(QStringLiteral("Show &Locations"));
  item(locations, Cmd::kShowLocation);
  item(locations, Cmd::kShowLocationsAll);
  item(locations, Cmd::kShowLocationsNone);
  actions_->WatchMenu(locations);
  file->addSeparator();
  item(file, Cmd::kSaveBitmapOnly);
  item(file, Cmd::kSaveAsWallpaper);
  item(file, Cmd::kMakePoster);
  file->addSeparator();
  item(file, Cmd::kFilePrint);
  item(file, Cmd::kPrintPreview);
  item(file, Cmd::kPrintSetup);
  file->addSeparator();
  for (int i = 0; i < kRecentFiles; ++i)
    file->addAction(actions_->Action(framework::ui::kCmdFileRecentFirst + i));
  file->addSeparator();
  item(file, Cmd::kAppExit);
  actions_->WatchMenu(file);

  QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
  item(edit, Cmd::kEditUndo);
  item(edit, Cmd::kEditRedo);
  edit->addSeparator();
  item(edit, Cmd::kEditCopy);
  item(edit, Cmd::kImageComments);
  actions_->WatchMenu(edit);

  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  for (Cmd id : {Cmd::kZoomIn, Cmd::kZoomOut, Cmd::kResetZoom}) item(view, id);
  view->addSeparator();
  item(view, Cmd::kPause);
  item(view, Cmd::kAntialiased);
  item(view, Cmd::kEdges);
  item(view, Cmd::kCoordinateGrid);
  view->addSeparator();
  item(view, Cmd::kPluginSetup);
  item(view, Cmd::kPluginAbout);
  item(view, Cmd::kAdvancedSettings);
  actions_->WatchMenu(view);

  QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
  for (Cmd id : {Cmd::kStatusWindow, Cmd::kIterationControl, Cmd::kSetLocation, Cmd::kSetJuliaSeed,
                 Cmd::kFractalSize})
    item(tools, id);
  tools->addSeparator();
  for (Cmd id : {Cmd::kFavouriteSpots, Cmd::kAutoExplorer, Cmd::kMakeZoomMovie, Cmd::kPlayZoomMovie,
                 Cmd::kMakeIterationMovie, Cmd::kPlayIterationMovie})
    item(tools, id);
  tools->addSeparator();
  item(tools, Cmd::kColourPalette);
  item(tools, Cmd::kColourMapping);
  tools->addSeparator();
  item(tools, Cmd::kPreferences);
  actions_->WatchMenu(tools);

  QMenu* window = bar->addMenu(QStringLiteral("&Window"));
  item(window, Cmd::kWindowCascade);
  item(window, Cmd::kWindowTile);
  actions_->WatchMenu(window);
  mainFrame_->AddWindowList(window);

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  for (Cmd id : {Cmd::kHelpTopics, Cmd::kHelpIndex, Cmd::kContextHelp, Cmd::kHelpUsing})
    item(help, id);
  help->addSeparator();
  for (Cmd id : {Cmd::kTipOfTheDay, Cmd::kCheckForNewVersion, Cmd::kOnTheWeb}) item(help, id);
  help->addSeparator();
  item(help, Cmd::kAppAbout);
  actions_->WatchMenu(help);

  QToolBar* toolBar = mainFrame_->ToolBar();
  QStyle* style = mainFrame_->style();
  auto button = [&](Cmd id, const QIcon& icon) {
    QAction* action = actions_->Action(+id);
    action->setIcon(icon);
    toolBar->addAction(action);
  };
  button(Cmd::kFileNew, style->standardIcon(QStyle::SP_FileIcon));
  button(Cmd::kFileOpen, style->standardIcon(QStyle::SP_DialogOpenButton));
  button(Cmd::kFileSave, style->standardIcon(QStyle::SP_DialogSaveButton));
  toolBar->addSeparator();
  button(Cmd::kEditCopy, CopyIcon());
  toolBar->addSeparator();
  button(Cmd::kFilePrint, PrintIcon());
  button(Cmd::kAppAbout, style->standardIcon(QStyle::SP_MessageBoxInformation));
  actions_->UpdateAll();
}

}  // namespace app::shell
