// The explorer's shell on the offscreen platform: start-up, documents in the
// work area, commands and their update rules, the close order and the frames'
// messages to their views.
#include "app/shell/CZephonApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>

#include "DocumentTestSupport.h"
#include "ScriptedFileDialogs.h"
#include "ScriptedUserMessages.h"
#include "ShellTestFixture.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "app/AppEvents.h"
#include "app/CZephonDoc.h"
#include "app/CalculatorHandOver.h"
#include "app/Commands.h"
#include "app/PaletteEditorRoute.h"
#include "app/ParameterFile.h"
#include "app/ViewNotices.h"
#include "app/shell/CAboutDlg.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/NewProj.h"
#include "app/shell/SingleInstance.h"
#include "app/tools/PaletteEditor.h"
#include "app/tools/StatusDialog.h"
#include "app/view/ViewLogic.h"
#include "engine/CalcThreadPool.h"
#include "engine/VariousSettings.h"
#include "framework/BmpFile.h"
#include "framework/ChunkList.h"
#include "framework/FileHelpers.h"
#include "framework/MemIOFile.h"
#include "framework/SettingsKeys.h"
#include "framework/ui/ChildFrame.h"
#include "framework/ui/CommandActions.h"
#include "framework/ui/DisplayPalette.h"
#include "framework/ui/Document.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/HelpWindow.h"
#include "framework/ui/RecentFileList.h"
#include "framework/ui/VarlowDialog.h"
#include "framework/ui/View.h"
#include "platform/StandardPaths.h"
#include "player/ui/CReelviewDlg.h"
#include "player/ui/PlayerResources.h"

using namespace app::shell;
using namespace app::tools;

namespace app {
namespace {

using framework::ui::Document;
using framework::ui::MessageAnswer;

TEST_F(ShellTest, StartWithoutDocumentsMakesANewOneAndClearsTheHandOver) {
  {
    auto key = framework::CreateSettingsKey("VariousSettings");
    framework::WriteSettingText(key.get(), "ZoomMagic", "-4.000000");
  }
  Start();
  ASSERT_EQ(FrameCount(), 1);
  EXPECT_EQ(frame_->GetActiveDocument()->GetTitle(), "Untitled1");
  EXPECT_EQ(frame_->windowTitle().toStdString(), "Kel Vane - Untitled1");
  auto key = framework::OpenSettingsKey("VariousSettings");
  EXPECT_EQ(framework::ReadSettingText(key.get(), "ZoomMagic", 30, "?"), "0.000000");
}

TEST_F(ShellTest, SplashDefersTheNewDocumentAndTheTip) {
  int tips = 0;
  bool chooserAnswer = true;
  App().SetHooks({.showSplash = [] { return true; },
                  .chooseNewFractal = [&](QWidget*) { return chooserAnswer; },
                  .showStartupTip = [&] { ++tips; }});
  Start();
  EXPECT_EQ(FrameCount(), 0);
  EXPECT_EQ(tips, 0);
  App().RunDeferredStartup();
  EXPECT_EQ(FrameCount(), 1);
  EXPECT_EQ(tips, 1);
  App().RunDeferredStartup();  // only once
  EXPECT_EQ(FrameCount(), 1);
  chooserAnswer = false;
  EXPECT_EQ(App().FileNew(), nullptr);
  EXPECT_EQ(FrameCount(), 1);
  App().SetHooks({});
}

TEST_F(ShellTest, EmbeddingStartShowsNeitherSplashNorTip) {
  int splashes = 0, tips = 0;
  App().SetHooks({.showSplash = [&] { return ++splashes > 0; },
                  .chooseNewFractal = {},
                  .showStartupTip = [&] { ++tips; }});
  Start(ParseCommandLine({"-Embedding"}, "/"));
  EXPECT_EQ(splashes, 0);
  EXPECT_EQ(tips, 0);
  EXPECT_EQ(FrameCount(), 1);
  App().SetHooks({});
}

TEST_F(ShellTest, VersionCheckRunsQuietlyAtStartWhenOnAndAnswersFromItsCommand) {
  std::vector<bool> checks;
  App().SetVersionCheck([&](bool interactive) { checks.push_back(interactive); });
  Start();
  EXPECT_EQ(checks, std::vector<bool>{false});
  App().Actions()->Action(+Cmd::kCheckForNewVersion)->trigger();
  EXPECT_EQ(checks, (std::vector<bool>{false, true}));
  App().ExitInstance();

  checks.clear();
  engine::ProgramSettings().checkForUpdates = false;
  Start();
  EXPECT_TRUE(checks.empty());
  engine::ProgramSettings() = engine::VariousSettings{};
  App().SetVersionCheck({});
}

TEST_F(ShellTest, AboutBoxShowsVersionAndBuildDate) {
  Start();
  CAboutDlg about(frame_);
  about.modeless = true;
  ASSERT_TRUE(about.Create());
  EXPECT_EQ(about.GetItemText(CAboutDlg::kVersionText), "Kel Vane 64-bit - Version 2.25");
  EXPECT_EQ(about.GetItemText(CAboutDlg::kBuildDateText).rfind("Build date: ", 0), 0u);
  EXPECT_GT(about.GetItemText(CAboutDlg::kBuildDateText).size(), 12u);
  about.DestroyWindow();
}

TEST_F(ShellTest, SharedPaletteLivesAsLongAsTheMainFrame) {
  Start();
  ASSERT_NE(framework::ui::SharedPalette, nullptr);
  EXPECT_EQ(framework::ui::SharedPalette->size(), 256);
  App().ExitInstance();
  EXPECT_EQ(framework::ui::SharedPalette, nullptr);
}

TEST_F(ShellTest, CommandLineDocumentsOpenWithTheirHandOverAndTheSameFileTwice) {
  const std::string movie = MakeFile("tempkvdoc.kv");
  {
    auto key = framework::CreateSettingsKey("VariousSettings");
    framework::WriteSettingText(key.get(), "ZoomMagic", "-7.250000");
    framework::WriteSettingText(key.get(), "ZoomName", movie);
  }
  CommandLine line;
  line.paths = {movie, movie, folder_.Path() + "/missing.kv"};
  Start(line);
  // Both opens of the same file give documents; the missing one none and no
  // new document in its place.
  ASSERT_EQ(FrameCount(), 2);
  const auto documents = App().Template()->GetDocuments();
  EXPECT_EQ(static_cast<TestDocument*>(documents[0])->seenZoomChange, -7.25);
}

// A start whose documents all fail to open goes on as a start without
// documents: after the open's message, the chooser (after the splash when
// it shows) and the tip, never an empty main window.
TEST_F(ShellTest, FailedCommandLineOpensGoOnAsAPlainStart) {
  for (const bool splash : {false, true}) {
    SCOPED_TRACE(splash ? "with the splash" : "without the splash");
    int choosers = 0, tips = 0;
    App().SetHooks({.showSplash = [&] { return splash; },
                    .chooseNewFractal = [&](QWidget*) { return ++choosers > 0; },
                    .showStartupTip = [&] { ++tips; }});
    CommandLine line;
    line.paths = {folder_.Path() + "/missing.kv", folder_.Path() + "/gone.kv"};
    Start(line);
    if (splash) {
      EXPECT_EQ(choosers, 0);
      App().RunDeferredStartup();
    }
    EXPECT_EQ(choosers, 1);
    EXPECT_EQ(FrameCount(), 1);
    EXPECT_EQ(tips, 1);
    App().ExitInstance();
    Startup() = StartupState{};
  }
  App().SetHooks({});
}

TEST_F(ShellTest, HandedOverOpenDropsTheZoomChangeEvenWhenItFails) {
  Start();
  const std::string movie = folder_.Path() + "/gone.kv";
  {
    auto key = framework::CreateSettingsKey("VariousSettings");
    framework::WriteSettingText(key.get(), "ZoomMagic", "-2.000000");
    framework::WriteSettingText(key.get(), "ZoomName", movie);
  }
  App().OnOpenRequest(movie);
  EXPECT_EQ(FrameCount(), 1);

  const std::string other = MakeFile("other.kv");
  App().OnOpenRequest(other);
  ASSERT_EQ(FrameCount(), 2);
  EXPECT_EQ(static_cast<TestDocument*>(frame_->GetActiveDocument())->seenZoomChange, 0.0);
  EXPECT_EQ(App().RecentFiles()->Entries().front(), other);
}

// A second start hands two documents over while the chooser (or any modal
// window) is up: they wait for it and then open in the order they came.
TEST_F(ShellTest, OpensHandedOverUnderAModalWindowWaitAndKeepTheirOrder) {
  Start();
  const std::string run = folder_.Path() + "/run";
  std::filesystem::create_directories(run + "/kelvane");
  std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  std::filesystem::permissions(run + "/kelvane", std::filesystem::perms::owner_all);
  ASSERT_TRUE(App().ListenForOpens(QString::fromStdString(run + "/kelvane/instance")));
  const std::string first = MakeFile("first.kv"), second = MakeFile("second.kv");

  QProcess secondStart;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(run));
  secondStart.setProcessEnvironment(environment);
  QDialog modal(frame_);
  int framesWhileModal = -1;
  QTimer::singleShot(0, &modal, [&] {
    secondStart.start(KELVANE_PROGRAM,
                      {"-nologo", QString::fromStdString(first), QString::fromStdString(second)});
    SpinUntil([&] { return secondStart.state() == QProcess::NotRunning; }, 30000);
    // Whatever the event loop had for this window has run.
    QCoreApplication::processEvents();
    framesWhileModal = FrameCount();
    modal.reject();
  });
  modal.exec();
  EXPECT_EQ(secondStart.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(secondStart.exitCode(), 0) << secondStart.readAllStandardError().toStdString();
  EXPECT_EQ(framesWhileModal, 1);
  ASSERT_TRUE(SpinUntil([&] { return FrameCount() == 3; }));
  const auto documents = App().Template()->GetDocuments();
  EXPECT_EQ(documents[1]->GetPathName(), first);
  EXPECT_EQ(documents[2]->GetPathName(), second);
}

// The player's "Explore From Here" with the real explorer as the second
// start, as a user has it: the running explorer opens the player's private
// copy with the zoom change the player wrote (zoom 1.5 of a movie of 5
// frames: -2.5).
TEST_F(ShellTest, ThePlayersExploreFromHereReachesTheRunningExplorer) {
  Start();
  const std::string run = folder_.Path() + "/run";
  std::filesystem::create_directories(run);
  std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedRuntime = saved ? saved : "";
  // The player, the explorer it starts and this explorer share the user's
  // private folder: the copy and the explorer's socket.
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  ASSERT_TRUE(App().ListenForOpens(SingleInstanceName()));

  player::ui::CReelviewDlg player;
  player.explorerPath = KELVANE_PROGRAM;
  // The play that opening starts ends at once.
  player.clock = [&player] {
    player.Model().PlayDirection = player::Direction::kStopped;
    return 0.0;
  };
  ASSERT_TRUE(player.Start(""));
  player.OpenMovie(std::string(MOVIE_FIXTURES) + "/enc7-rgb24.kvz");
  QCoreApplication::processEvents();
  ASSERT_EQ(player.Movie().loadedCount, 5);
  player.Model().ZoomToPosition(1.5);
  player.RenderPosition(0, 0);
  QTest::mouseClick(player.GetItem(player::ui::kExploreButton), Qt::LeftButton);

  const bool opened = SpinUntil([&] { return FrameCount() == 2; }, 30000);
  setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
  ASSERT_TRUE(opened);
  auto* document = static_cast<TestDocument*>(App().Template()->GetDocuments()[1]);
  // The copy is the player's, never the document's file.
  EXPECT_EQ(document->GetPathName(), "");
  EXPECT_EQ(document->GetTitle(), "enc7-rgb24.kvz");
  EXPECT_EQ(document->seenZoomChange, -2.5);
}

// The steps of a user who saves what the player handed over and then
// explores from the movie again: Ctrl+S proposes the movie's name in the
// documents folder, refuses the private folder, and the next hand-over
// leaves the saved document as it was, in a window titled after the movie.
TEST_F(ExplorerTest, ASavedHandOverSurvivesTheNextOne) {
  realViews_ = true;
  StartExplorer();
  const std::string run = folder_.Path() + "/run";
  std::filesystem::create_directories(run);
  std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedRuntime = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  struct RestoreRuntime {
    std::string value;
    ~RestoreRuntime() { setenv("XDG_RUNTIME_DIR", value.c_str(), 1); }
  } restore{savedRuntime};
  ASSERT_TRUE(App().ListenForOpens(SingleInstanceName()));
  const std::string documents = platform::DocumentsFolder();
  std::filesystem::create_directories(documents);
  const std::string movie = folder_.Path() + "/deep dive.kvz";
  std::filesystem::copy_file(std::string(MOVIE_FIXTURES) + "/enc7-rgb24.kvz", movie);

  player::ui::CReelviewDlg player;
  player.explorerPath = KELVANE_PROGRAM;
  player.clock = [&player] {
    player.Model().PlayDirection = player::Direction::kStopped;
    return 0.0;
  };
  ASSERT_TRUE(player.Start(""));
  player.OpenMovie(movie);
  QCoreApplication::processEvents();
  ASSERT_EQ(player.Movie().loadedCount, 5);
  const auto exploreAt = [&](double zoom, int frames) {
    player.Model().ZoomToPosition(zoom);
    player.RenderPosition(0, 0);
    QTest::mouseClick(player.GetItem(player::ui::kExploreButton), Qt::LeftButton);
    return SpinUntil([&] { return FrameCount() == frames; }, 30000);
  };
  const int before = FrameCount();
  ASSERT_TRUE(exploreAt(1.5, before + 1));
  Document* first = frame_->GetActiveDocument();
  EXPECT_EQ(first->GetTitle(), "deep dive.kvz");
  EXPECT_EQ(first->GetPathName(), "");

  // The user looks for the copy's folder, is refused, and saves where
  // proposed.
  framework::ui::ScriptedFileDialogs dialogs;
  framework::ui::SetDefaultFileDialogs(&dialogs);
  const std::string copy = run + "/kelvane/tempkvdoc.kv";
  const std::string chosen = documents + "/deep dive.kv";
  dialogs.Answer(run + "/kelvane/../kelvane/tempkvdoc.kv");
  dialogs.Answer(chosen);
  // (The fixture's movie holds no location: the default one stands in.)
  messages_.shown.clear();
  frame_->activateWindow();
  QApplication::setActiveWindow(frame_);
  QTest::keyClick(frame_, Qt::Key_S, Qt::ControlModifier);
  framework::ui::SetDefaultFileDialogs(nullptr);
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].initialFolder, documents);
  EXPECT_EQ(dialogs.requests[0].fileName, "deep dive.kv");
  EXPECT_EQ(dialogs.refused.size(), 1u);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_NE(messages_.shown[0].text.find("Please choose another folder."), std::string::npos);
  EXPECT_EQ(first->GetPathName(), chosen);
  const std::string userFile = ReadFileText(chosen);
  ASSERT_GT(userFile.size(), 1000u);
  EXPECT_EQ(userFile.substr(0, 2), "BM");
  EXPECT_EQ(ReadFileText(copy).substr(0, 4), "ZOOM");

  ASSERT_TRUE(exploreAt(0.5, before + 2));
  EXPECT_EQ(ReadFileText(chosen), userFile);
  EXPECT_EQ(first->GetTitle(), "deep dive.kv");
  EXPECT_EQ(frame_->GetActiveDocument()->GetTitle(), "deep dive.kvz");
  for (const QMdiSubWindow* window : frame_->GetMdiArea()->subWindowList())
    EXPECT_FALSE(window->windowTitle().contains("tempkvdoc"))
        << window->windowTitle().toStdString();
  for (const std::string& entry : App().RecentFiles()->Entries()) EXPECT_NE(entry, copy);
}

// A disabled main window (a meter runs) keeps opens waiting as well.
TEST_F(ShellTest, OpensHandedOverWaitWhileTheMainWindowIsDisabled) {
  Start();
  const std::string first = MakeFile("first.kv"), second = MakeFile("second.kv");
  frame_->setEnabled(false);
  App().OnOpenRequest(first);
  App().OnOpenRequest(second);
  QCoreApplication::processEvents();
  EXPECT_EQ(FrameCount(), 1);
  frame_->setEnabled(true);
  ASSERT_TRUE(SpinUntil([&] { return FrameCount() == 3; }));
  EXPECT_EQ(App().Template()->GetDocuments()[1]->GetPathName(), first);
  EXPECT_EQ(App().Template()->GetDocuments()[2]->GetPathName(), second);
}

TEST_F(ShellTest, DroppedFilesOpenAsDocuments) {
  Start();
  const std::string picture = MakeFile("dropped.kv");
  QMimeData data;
  data.setUrls(
      {QUrl::fromLocalFile(QString::fromStdString(picture)), QUrl("https://example.org/x.kv")});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(frame_, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(frame_, &drop);
  ASSERT_EQ(FrameCount(), 2);
  EXPECT_EQ(frame_->GetActiveDocument()->GetPathName(), picture);
}

TEST_F(ShellTest, OpenCommandAsksForAKelVaneFile) {
  Start();
  framework::ui::ScriptedFileDialogs dialogs;
  framework::ui::SetDefaultFileDialogs(&dialogs);
  const std::string picture = MakeFile("chosen.kv");
  dialogs.Answer(std::nullopt);
  dialogs.Answer(picture);
  App().Actions()->Execute(+Cmd::kFileOpen);  // cancelled
  EXPECT_EQ(FrameCount(), 1);
  App().Actions()->Execute(+Cmd::kFileOpen);
  framework::ui::SetDefaultFileDialogs(nullptr);
  ASSERT_EQ(FrameCount(), 2);
  EXPECT_EQ(frame_->GetActiveDocument()->GetPathName(), picture);
  ASSERT_EQ(dialogs.requests.size(), 2u);
  const auto& request = dialogs.requests.front();
  EXPECT_TRUE(request.open);
  EXPECT_EQ(request.defaultExtension, "kv");
  EXPECT_EQ(request.filter, "Kel Vane Files (*.kv;*.kvz)|*.kv;*.kvz|All Files (*.*)|*.*||");
  EXPECT_NE(request.flags & framework::ui::kFileMustExist, 0u);
}

TEST_F(ShellTest, UpdateRulesFollowWhatExists) {
  Start();
  EXPECT_TRUE(Enabled(Cmd::kFileNew));
  EXPECT_TRUE(Enabled(Cmd::kFileOpen));
  EXPECT_TRUE(Enabled(Cmd::kFileSave));
  EXPECT_TRUE(Enabled(Cmd::kAppAbout));
  // Says so when the player is not installed.
  EXPECT_TRUE(Enabled(Cmd::kPlayZoomMovie));
  EXPECT_TRUE(Enabled(Cmd::kPreferences));
  for (Cmd id :
       {Cmd::kCheckForNewVersion, Cmd::kTipOfTheDay, Cmd::kFavouriteSpots, Cmd::kPrintSetup})
    EXPECT_TRUE(Enabled(id)) << CommandTextOf(id);
  // A plain new document when there is nothing to copy.
  for (Cmd id :
       {Cmd::kDuplicate, Cmd::kViewLocation, Cmd::kShowLocationsAll, Cmd::kShowLocationsNone})
    EXPECT_TRUE(Enabled(id)) << CommandTextOf(id);
  // No document of the explorer's own is active to take a Julia form from.
  EXPECT_FALSE(Enabled(Cmd::kDuplicateAsJulia));
  // Commands whose windows and tools are not part of the program yet.
  for (Cmd id : {Cmd::kPlayIterationMovie, Cmd::kOnTheWeb})
    EXPECT_FALSE(Enabled(id)) << CommandTextOf(id);

  frame_->GetActiveFrame()->close();
  EXPECT_EQ(FrameCount(), 0);
  EXPECT_FALSE(Enabled(Cmd::kFileSave));
  EXPECT_TRUE(Enabled(Cmd::kFileNew));
}

// The palette editor's commands as its window offers them.
class PaletteEditorStandIn : public framework::ui::CommandTarget {
 public:
  PaletteEditorStandIn() {
    OnCommand(kEditorCommand, [this] { ++runs; });
    OnUpdate(kEditorCommand, [](framework::ui::CommandState& state) { state.SetCheck(1); });
    // The application's own: never reaches the editor.
    OnUpdate(+Cmd::kFileNew, [](framework::ui::CommandState& state) { state.Enable(false); });
  }
  static constexpr int kEditorCommand = 45002;
  int runs = 0;
};

TEST_F(ShellTest, CommandsNobodyHandlesGoToThePaletteEditorWhileItIsOpen) {
  Start();
  PaletteEditorStandIn editor;
  EXPECT_FALSE(App().HasHandler(PaletteEditorStandIn::kEditorCommand));
  EXPECT_FALSE(App().HandleCommand(PaletteEditorStandIn::kEditorCommand));
  // Its window opens.
  SetPaletteEditorCommands(&editor);
  EXPECT_TRUE(App().HasHandler(PaletteEditorStandIn::kEditorCommand));
  framework::ui::CommandState state;
  EXPECT_TRUE(App().HandleUpdate(PaletteEditorStandIn::kEditorCommand, state));
  EXPECT_EQ(state.checked, 1);
  EXPECT_TRUE(App().HandleCommand(PaletteEditorStandIn::kEditorCommand));
  EXPECT_EQ(editor.runs, 1);
  // The application's own update rule stays its own.
  EXPECT_TRUE(Enabled(Cmd::kFileNew));
  SetPaletteEditorCommands(nullptr);
}

TEST_F(ShellTest, ShortcutsRunOnlyAvailableCommands) {
  Start();
  frame_->activateWindow();
  QApplication::setActiveWindow(frame_);
  QTest::keyClick(frame_, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(FrameCount(), 2);
  // Duplicate As Julia is not available: its key does nothing.
  QTest::keyClick(frame_, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(FrameCount(), 2);
}

TEST_F(ShellTest, DocumentsOpenAndSaveUnderTheWaitCursor) {
  Start();
  frame_->activateWindow();
  QApplication::setActiveWindow(frame_);
  framework::ui::ScriptedFileDialogs dialogs;
  framework::ui::SetDefaultFileDialogs(&dialogs);
  const std::string picture = MakeFile("waited.kv");
  dialogs.Answer(picture);
  QTest::keyClick(frame_, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(FrameCount(), 2);
  auto* opened = static_cast<TestDocument*>(frame_->GetActiveDocument());
  EXPECT_EQ(opened->openCursor, Qt::WaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  QTest::keyClick(frame_, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(opened->saveCursor, Qt::WaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  framework::ui::SetDefaultFileDialogs(nullptr);
}

TEST_F(ShellTest, ExitAsksAboutModifiedDocumentsAndCancelKeepsThem) {
  Start();
  App().FileNew();
  ASSERT_EQ(FrameCount(), 2);
  App().Template()->GetDocuments()[1]->SetModifiedFlag(true);
  {
    ScriptedUserMessages messages({MessageAnswer::kCancel});
    EXPECT_FALSE(frame_->close());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Save changes to Untitled2?"});
    EXPECT_EQ(FrameCount(), 2);
  }
  {
    ScriptedUserMessages messages({MessageAnswer::kNo});
    EXPECT_TRUE(frame_->close());
    EXPECT_EQ(messages.shown.size(), 1u);
  }
}

TEST_F(ShellTest, StatusPanesBlankWithoutCalculationAndShowTheirTexts) {
  Start();
  frame_->ShowSizePane(640, 480);
  frame_->ShowZoomsPane(12.344);
  EXPECT_EQ(frame_->PaneText(2), "12.34 Zooms");
  EXPECT_EQ(frame_->PaneText(3), "W: 640  H: 480");
  frame_->OnPercentTimer();
  EXPECT_EQ(frame_->PaneText(1), " ");
  EXPECT_EQ(frame_->PaneText(2), " ");
  EXPECT_EQ(frame_->PaneText(3), " ");

  frame_->SetProgressSource([](Document*) { return 0.75; });
  frame_->OnPercentTimer();
  EXPECT_EQ(frame_->PaneText(1), "75%");
  frame_->ShowAnglePane(-M_PI / 2);
  EXPECT_EQ(frame_->PaneText(3), "270.0 degrees");
}

TEST_F(ShellTest, ChildFrameTellsItsViewWhenSizingStartsAndEnds) {
  Start();
  auto* frame = frame_->GetActiveFrame();
  auto* view = static_cast<TestView*>(frame->GetActiveView());
  // A press on the frame's title bar, above the view.
  const QPoint title(frame->width() / 2, 4);
  QTest::mousePress(frame, Qt::LeftButton, {}, title);
  EXPECT_EQ(view->enters, 1);
  EXPECT_EQ(view->exits, 0);
  QTest::mouseRelease(frame, Qt::LeftButton, {}, title);
  EXPECT_EQ(view->exits, 1);

  // The main window tells only a maximised child's view, before the first
  // resize of a burst reaches the view: the grid is resized once, at the end.
  frame_->resize(frame_->width() + 10, frame_->height());
  EXPECT_EQ(view->enters, 1);
  frame->showMaximized();
  const int outside = view->resizesOutsideSizing;
  for (int k = 0; k < 3; ++k) frame_->resize(frame_->width() + 10, frame_->height() + 5);
  EXPECT_EQ(view->enters, 2);
  EXPECT_EQ(view->resizesOutsideSizing, outside);
  ASSERT_TRUE(SpinUntil([&] { return view->exits == 2; }));
  EXPECT_EQ(view->enters, 2);
}

// A view computes what it shows, also when it and the main window are both
// maximised: nothing of its picture lies beyond the window.
TEST_F(ShellTest, CalculationAreaIsTheViewsOwnEvenWhenBothWindowsAreMaximised) {
  Start();
  auto* child = frame_->GetActiveFrame();
  const framework::ui::View* view = child->GetActiveView();
  EXPECT_EQ(frame_->GetCalcClientRect(view), view->rect());
  child->showMaximized();
  EXPECT_EQ(frame_->GetCalcClientRect(view), view->rect());
  frame_->showMaximized();
  QCoreApplication::processEvents();
  EXPECT_EQ(frame_->GetCalcClientRect(view), view->rect());
  EXPECT_EQ(view->size(), frame_->GetMdiArea()->viewport()->size());
  EXPECT_EQ(frame_->GetCalcClientRect(nullptr), QRect());
}

TEST_F(ShellTest, MainWindowPlaceIsKeptAcrossRuns) {
  Start();
  frame_->showNormal();
  frame_->resize(700, 500);
  App().ExitInstance();
  Start();
  EXPECT_EQ(frame_->size(), QSize(700, 500));
}

TEST_F(ShellTest, WindowsCarryTheProgramsNameAndIcon) {
  Start();
  EXPECT_EQ(QApplication::applicationDisplayName(), "Kel Vane");
  // Every size the icon is drawn in, and the windows show it.
  const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
  for (int size : {16, 32, 48, 256}) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
  EXPECT_EQ(frame_->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

// Takes what the desktop would be asked to open.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  UrlRecorder() { QDesktopServices::setUrlHandler("file", this, "Open"); }
  ~UrlRecorder() override { QDesktopServices::unsetUrlHandler("file"); }
  QList<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened.append(url); }
};

class HelpTest : public ShellTest {
 protected:
  // The page of the help folder beside the program (this test's program).
  static std::string Page(const std::string& topic) {
    return QFileInfo(QString::fromStdString(framework::GetProgramFolder() + "help/" + topic))
        .canonicalFilePath()
        .toStdString();
  }
  // The page the help window shows, with its anchor; empty without one.
  static std::string Shown() {
    const framework::ui::HelpWindow* help = framework::ui::HelpWindow::Instance();
    if (!help || !help->isVisible()) return {};
    const QUrl source = help->Source();
    return source.toLocalFile().toStdString() +
           (source.hasFragment() ? "#" + source.fragment().toStdString() : "");
  }
  void TearDown() override {
    framework::ui::CloseHelpWindow();
    ShellTest::TearDown();
  }
  // No web browser may be asked for a page of the help.
  UrlRecorder desktop_;
  ScriptedUserMessages messages_;
};

TEST_F(HelpTest, F1OpensTheContentsPageInTheHelpWindow) {
  Start();
  frame_->activateWindow();
  QApplication::setActiveWindow(frame_);
  QTest::keyClick(frame_, Qt::Key_F1);
  EXPECT_EQ(Shown(), Page("index.htm"));
  EXPECT_EQ(framework::ui::HelpWindow::Instance()->windowTitle(), "Kel Vane Help");
  EXPECT_TRUE(desktop_.opened.isEmpty());
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(HelpTest, EveryDialogsHelpButtonFindsItsPage) {
  Start();
  ASSERT_NE(framework::ui::DialogHelpTable, nullptr);
  int rows = 0;
  for (auto* entry = framework::ui::DialogHelpTable; entry->name; ++entry, ++rows) {
    framework::ui::ShowDialogHelp(entry->name, frame_);
    EXPECT_EQ(Shown(), Page(entry->topic)) << entry->name;
  }
  EXPECT_EQ(rows, 13);
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_TRUE(desktop_.opened.isEmpty());

  // A page that is not there is said so, and the page shown stays.
  const std::string before = Shown();
  ShowHelpTopic("html/NoSuchPage.htm");
  EXPECT_EQ(Shown(), before);
  EXPECT_EQ(messages_.Texts(),
            std::vector<std::string>{"The help page '" + Page("") +
                                     "/html/NoSuchPage.htm' could not be found."});
}

TEST_F(HelpTest, TheChoosersHelpButtonAndF1OpenItsPage) {
  Start();
  NewProj chooser(frame_, nullptr);
  chooser.modeless = true;
  ASSERT_TRUE(chooser.Create());
  QPushButton* help = nullptr;
  for (QPushButton* button : chooser.GetWindow()->findChildren<QPushButton*>())
    if (button->text() == "&Help") help = button;
  ASSERT_NE(help, nullptr);
  QTest::mouseClick(help, Qt::LeftButton);
  EXPECT_EQ(Shown(), Page("html/NewFractaldialogbox.htm"));

  framework::ui::CloseHelpWindow();
  QApplication::setActiveWindow(chooser.GetWindow());
  QTest::keyClick(
      chooser.GetWindow()->focusWidget() ? chooser.GetWindow()->focusWidget() : chooser.GetWindow(),
      Qt::Key_F1);
  EXPECT_EQ(Shown(), Page("html/NewFractaldialogbox.htm"));
  chooser.DestroyWindow();
}

// The Help menu's items, each chosen from the menu as the user does.
TEST_F(HelpTest, TheHelpMenusItemsOpenTheirPages) {
  Start();
  QMenu* menu = nullptr;
  for (QAction* action : frame_->menuBar()->actions())
    if (action->text() == "&Help") menu = action->menu();
  ASSERT_NE(menu, nullptr);
  const struct {
    Cmd id;
    std::string page;
  } items[] = {
      {Cmd::kHelpTopics, Page("index.htm")},
      {Cmd::kHelpIndex, Page("index.htm") + "#index"},
      {Cmd::kHelpUsing, Page("html/UsingHelp.htm")},
      // Without a fractal open, context help is the contents.
      {Cmd::kContextHelp, Page("index.htm")},
  };
  for (const auto& item : items) {
    QAction* action = App().Actions()->Action(+item.id);
    ASSERT_TRUE(action && menu->actions().contains(action)) << +item.id;
    emit menu->aboutToShow();
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    EXPECT_EQ(Shown(), item.page) << action->text().toStdString();
  }
  EXPECT_TRUE(messages_.shown.empty());
}

// Context help over a fractal is the page of its window.
TEST_F(ExplorerTest, ShiftF1ShowsTheFractalWindowsPage) {
  StartExplorer();
  ASSERT_NE(Active(), nullptr);
  QApplication::setActiveWindow(frame_);
  QTest::keyClick(frame_, Qt::Key_F1, Qt::ShiftModifier);
  const framework::ui::HelpWindow* help = framework::ui::HelpWindow::Instance();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(QFileInfo(help->Source().toLocalFile()).fileName(), "Fractalwindow.htm");
  framework::ui::CloseHelpWindow();
}

// The keys a user can look up on the fractal window's page: every key of the
// command table, every key the view takes itself (as shortcuts and as moves),
// each written as Qt writes the key.
TEST_F(ExplorerTest, TheFractalWindowsPageGivesEveryKey) {
  realViews_ = true;
  StartExplorer();
  CZephonView* view = dynamic_cast<CZephonView*>(frame_->GetActiveView());
  ASSERT_NE(view, nullptr);
  QFile page(QString::fromStdString(framework::GetProgramFolder() + "help/" + kFractalWindowTopic));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  QSet<QString> keys;
  for (const QRegularExpressionMatch& kbd :
       QRegularExpression(QStringLiteral("<kbd>([^<]*)</kbd>")).globalMatch(html))
    keys.insert(kbd.captured(1));

  std::vector<std::string> missing;
  for (const CommandText& command : CommandTexts()) {
    const QString text = QString::fromUtf8(command.text);
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0 && !keys.contains(text.mid(tab + 1))) missing.push_back(text.toStdString());
  }
  const QList<QShortcut*> shortcuts = view->findChildren<QShortcut*>();
  EXPECT_GE(shortcuts.size(), 10);
  for (const QShortcut* shortcut : shortcuts) {
    const QString key = shortcut->key().toString(QKeySequence::PortableText);
    if (!keys.contains(key)) missing.push_back(key.toStdString());
  }
  int moves = 0;
  for (int key = Qt::Key_Home; key <= Qt::Key_PageDown; ++key) {
    if (!KeyboardMove(key, false, 1, false, false)) continue;
    ++moves;
    const QString text = QKeySequence(key).toString(QKeySequence::PortableText);
    if (!keys.contains(text)) missing.push_back(text.toStdString());
  }
  EXPECT_EQ(moves, 8);
  EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
}

TEST_F(ExplorerTest, SavedDocumentOpensWithItsLocationAndFormula) {
  const std::string path = folder_.Path() + "/saved.kv";
  engine::FixedNumber x, y;
  std::string formula;
  int mode = -1;
  {
    Palette palette;
    CZephonDoc::SetSharedPalette(&palette);
    CZephonDoc saved;
    doctest::Calculate(saved, 40, 30);
    saved.Location().GetCentre(&x, &y);
    formula = saved.GetCalculator().info->displayName;
    mode = saved.GetCalculator().info->mode;
    ASSERT_TRUE(saved.OnSaveDocument(path));
    CZephonDoc::SetSharedPalette(nullptr);
  }
  CommandLine line;
  line.paths = {path};
  StartExplorer(line);
  ASSERT_EQ(FrameCount(), 1);
  CZephonDoc* doc = Active();
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(doc->GetPathName(), path);
  EXPECT_EQ(doc->GetCalculator().info->displayName, formula);
  EXPECT_EQ(doc->GetCalculator().info->mode, mode);
  // The file keeps more bits than a double; the last ones of the centre
  // depend on the precision the frame is rebuilt with.
  engine::FixedNumber openedX, openedY;
  doc->Location().GetCentre(&openedX, &openedY);
  EXPECT_EQ(openedX.ToDouble(), x.ToDouble());
  EXPECT_EQ(openedY.ToDouble(), y.ToDouble());
}

// A parameter file's entry names its window "path - entry"; the next file
// opened is named after itself.
TEST_F(ExplorerTest, ParameterEntriesTitleTheirOwnWindowOnly) {
  const std::string places = folder_.Path() + "/places.par";
  std::ofstream(places) << "Deep { center-mag=-0.75/0.1/4 maxiter=300 }\n";
  const std::string saved = folder_.Path() + "/saved.kv";
  {
    CZephonDoc document;
    doctest::Calculate(document, 40, 30);
    ASSERT_TRUE(document.OnSaveDocument(saved));
  }
  CZephonDoc::SetParEntryChooser(
      [](const std::string&, const std::vector<ParEntry>& entries) -> std::optional<ParEntry> {
        return entries.front();
      });
  struct Restore {
    ~Restore() { CZephonDoc::SetParEntryChooser(nullptr); }
  } restore;
  StartExplorer();
  ASSERT_TRUE(App().OpenDocumentFile(places));
  EXPECT_EQ(Active()->GetTitle(), places + " - Deep");
  ASSERT_TRUE(App().OpenDocumentFile(saved));
  EXPECT_EQ(Active()->GetTitle(), "saved.kv");
  EXPECT_TRUE(messages_.shown.empty());
}

// The main window's zoom pane follows the active document as it restarts,
// through its view; another document's restart leaves it alone.
TEST_F(ExplorerTest, RestartsShowTheActiveDocumentsZoomsInTheFrame) {
  realViews_ = true;
  StartExplorer();
  CZephonDoc* first = Active();
  ASSERT_TRUE(App().FileNew());
  CZephonDoc* second = Active();
  ASSERT_TRUE(first && second && first != second);
  second->ChangeZoomCount(12.344 - second->Location().zoomCount, true, true);
  second->RestartCalculation(true, 1.0);
  EXPECT_EQ(frame_->PaneText(2), "12.34 Zooms");
  first->ChangeZoomCount(150.0, true, true);
  first->RestartCalculation(true, 1.0);
  EXPECT_EQ(frame_->PaneText(2), "12.34 Zooms");
}

// The message comes first; then the start goes on as one without documents,
// with the chooser.
TEST_F(ExplorerTest, CorruptFileSaysSoAndOpensNoDocument) {
  const std::string path = folder_.Path() + "/corrupt.kv";
  std::ofstream(path, std::ios::binary) << "BM not really a picture";
  CommandLine line;
  line.paths = {path};
  size_t messagesAtChooser = 0;
  StartExplorer(line, {.showSplash = {},
                       .chooseNewFractal =
                           [&](QWidget*) {
                             messagesAtChooser = messages_.shown.size();
                             return false;
                           },
                       .showStartupTip = {}});
  EXPECT_EQ(FrameCount(), 0);
  EXPECT_EQ(messagesAtChooser, 1u);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_NE(messages_.shown[0].text.find("Couldn't load file '" + path + "'"), std::string::npos)
      << messages_.shown[0].text;
}

TEST_F(ExplorerTest, NewTakesTheChoosersFormulaAndOtherwiseTheDefault) {
  engine::Calculator* handed = nullptr;
  StartExplorer({}, {.showSplash = {},
                     .chooseNewFractal =
                         [&handed](QWidget*) {
                           auto calculator = std::make_unique<engine::Calculator>();
                           calculator->SelectDefault();
                           handed = calculator.get();
                           HandOverCalculator(std::move(calculator));
                           return true;
                         },
                     .showStartupTip = {}});
  ASSERT_EQ(FrameCount(), 1);
  ASSERT_NE(Active(), nullptr);
  EXPECT_EQ(&Active()->GetCalculator(), handed);
  EXPECT_FALSE(IsCalculatorWaiting());
  // With nothing handed over (no chooser), the document binds its own.
  App().SetHooks({});
  App().FileNew();
  ASSERT_EQ(FrameCount(), 2);
  EXPECT_NE(&Active()->GetCalculator(), handed);
  EXPECT_TRUE(Active()->GetCalculator().info->IsBound());
}

TEST_F(ExplorerTest, DuplicateCommandsStartFromTheActiveDocument) {
  StartExplorer();
  CZephonDoc* source = Active();
  ASSERT_NE(source, nullptr);
  source->ChangeZoomCount(2.0, true, true);
  engine::FixedNumber x, y;
  source->Location().GetCentre(&x, &y);
  const bool hasJulia = source->GetCalculator().info->HasJulia();
  EXPECT_TRUE(Enabled(Cmd::kDuplicate));
  EXPECT_TRUE(Enabled(Cmd::kViewLocation));
  EXPECT_EQ(Enabled(Cmd::kDuplicateAsJulia), hasJulia);

  App().Actions()->Action(+Cmd::kDuplicate)->trigger();
  ASSERT_EQ(FrameCount(), 2);
  CZephonDoc* copy = Active();
  ASSERT_NE(copy, source);
  EXPECT_TRUE(copy->Location().SameAs(source->Location()));
  EXPECT_FALSE(copy->ShowsLocation());

  App().NewFromActive(Cmd::kViewLocation);
  ASSERT_EQ(FrameCount(), 3);
  EXPECT_TRUE(Active()->ShowsLocation());

  if (hasJulia) {
    const int mode = Active()->GetCalculator().info->mode;
    App().NewFromActive(Cmd::kDuplicateAsJulia);
    ASSERT_EQ(FrameCount(), 4);
    EXPECT_EQ(Active()->GetCalculator().info->mode, mode ^ 1);
  }
  // The kind is used once: a plain new document is a fresh one, which
  // only takes the active window's show-location flag.
  const int frames = FrameCount();
  const bool showsLocation = Active()->ShowsLocation();
  App().FileNew();
  ASSERT_EQ(FrameCount(), frames + 1);
  EXPECT_EQ(Active()->ShowsLocation(), showsLocation);
  EXPECT_FALSE(Active()->Location().SameAs(source->Location()));
}

// Every document saves the program's palette, so an edit in the palette
// editor leaves each holding a change that Save would write; a palette a
// document brings along when it opens is no edit.
TEST_F(ExplorerTest, PaletteEditsMarkEveryOpenDocumentModified) {
  StartExplorer();
  CZephonDoc* first = Active();
  App().FileNew();
  CZephonDoc* second = Active();
  ASSERT_TRUE(first && second && first != second);
  EXPECT_FALSE(first->IsModified() || second->IsModified());
  PaletteEditor& editor = frame_->ToolWindowSet().Editor();
  frame_->ToolWindowSet().OpenPaletteEditor();
  ASSERT_TRUE(editor.GetWindow());
  EXPECT_EQ(editor.GetWindow()->parentWidget(), frame_);
  EXPECT_EQ(PaletteEditorCommands(), editor.Commands());
  editor.RunCommand(PaletteEditor::kPresets[1]);
  EXPECT_TRUE(first->IsModified());
  EXPECT_TRUE(second->IsModified());
  first->MarkSaved();
  second->MarkSaved();
  framework::MemIOFile stored;
  {
    framework::ChunkList list(&stored, framework::MakeTag("MAND"), false);
    frame_->ProgramPalette()->WritePaletteChunk(&list);
    ASSERT_TRUE(list.Write(framework::MakeTag("MAND")));
  }
  framework::MemIOFile reading(stored.GetBuffer(), stored.GetSize());
  framework::ChunkList list(&reading, framework::MakeTag("MAND"), true);
  ASSERT_TRUE(frame_->ProgramPalette()->ReadPaletteChunk(&list, false));
  EXPECT_FALSE(first->IsModified() || second->IsModified());

  // The last view to go closes the tool windows.
  frame_->ToolWindowSet().OpenColourMapping(nullptr);
  ASSERT_TRUE(frame_->ToolWindowSet().Mapping().GetWindow());
  Notices().Post({Notice::kViewClosing, nullptr, 1.0});
  EXPECT_FALSE(editor.GetWindow());
  EXPECT_FALSE(frame_->ToolWindowSet().Mapping().GetWindow());
}

// The status window's turned thumbnail is drawn in the program's colours,
// so a palette change must repaint it as it does the pictures.
TEST_F(ExplorerTest, PaletteChangesRepaintTheStatusWindowsThumbnail) {
  realViews_ = true;
  StartExplorer();
  frame_->show();
  frame_->activateWindow();
  QApplication::setActiveWindow(frame_);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_));
  QTest::keyClick(frame_, Qt::Key_A, Qt::ControlModifier);
  StatusDialog& status = frame_->ToolWindowSet().Status();
  ASSERT_TRUE(status.GetWindow() && status.GetWindow()->isVisible());
  QWidget* thumbnail = status.GetItem(StatusDialog::kRotationId);
  ASSERT_TRUE(thumbnail);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(status.GetWindow()));
  QCoreApplication::processEvents();

  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  thumbnail->installEventFilter(&counter);
  frame_->ToolWindowSet().Editor().RunCommand(PaletteEditor::kPresets[2]);
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 2000));
  thumbnail->removeEventFilter(&counter);
}

// Only our own documents are saved over. Save, and the close and exit
// question's Yes alike, ask for a name for anything else (a zoom movie, a
// location file, a photo) and leave that file as it was.
TEST_F(ExplorerTest, SavesNeverWriteOverFilesThatAreNotOurDocuments) {
  const std::string movie = folder_.Path() + "/flight.kvz";
  const std::string place = folder_.Path() + "/place.loc";
  const std::string photo = folder_.Path() + "/photo.bmp";
  {
    CZephonDoc source;
    doctest::Calculate(source, 40, 30);
    framework::MemIOFile block;
    ASSERT_TRUE(source.WriteChunks(&block, false));
    WriteFileText(movie, doctest::ZoomMovieBytes(std::string(
                             reinterpret_cast<const char*>(block.GetBuffer()), block.GetSize())));
    ASSERT_TRUE(framework::SaveBmpFile(photo.c_str(), source.DisplayBitmap(), nullptr, 0, false));
  }
  WriteFileText(place, doctest::LocationText("-1", "1", "1", "1", "1", "-1"));
  const std::string movieBytes = ReadFileText(movie), placeBytes = ReadFileText(place),
                    photoBytes = ReadFileText(photo);
  framework::ui::ScriptedFileDialogs dialogs;
  framework::ui::SetDefaultFileDialogs(&dialogs);
  CommandLine line;
  line.paths = {movie, place, photo};
  StartExplorer(line);
  ASSERT_EQ(FrameCount(), 3);
  auto activate = [this](const std::string& path) {
    for (QMdiSubWindow* window : frame_->GetMdiArea()->subWindowList()) {
      auto* frame = static_cast<framework::ui::ChildFrame*>(window);
      if (frame->GetActiveView()->GetDocument()->GetPathName() == path)
        frame_->GetMdiArea()->setActiveSubWindow(window);
    }
    CZephonDoc* doc = Active();
    EXPECT_EQ(doc->GetPathName(), path);
    // The stand-in view gives no picture: one to save.
    if (!doc->DisplayBitmap()->IsValid()) doc->DisplayBitmap()->Create(16, 12, 1);
    return doc;
  };
  auto unchanged = [&] {
    return ReadFileText(movie) == movieBytes && ReadFileText(place) == placeBytes &&
           ReadFileText(photo) == photoBytes;
  };

  // Ctrl+S on the photo proposes a document of its name; Cancel writes nothing.
  activate(photo);
  // (The fixture's movie holds no location: the default one stands in.)
  messages_.shown.clear();
  frame_->activateWindow();
  QApplication::setActiveWindow(frame_);
  QTest::keyClick(frame_, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].fileName, "photo.kv");
  EXPECT_TRUE(unchanged());

  // File > Close of the changed movie: Yes asks for a name; Cancel there keeps
  // the window, a name saves there and closes it.
  activate(movie)->NoteUnsavedChange();
  messages_.Answer(MessageAnswer::kYes);
  ASSERT_TRUE(Enabled(Cmd::kFileClose));
  App().Actions()->Action(+Cmd::kFileClose)->trigger();
  ASSERT_EQ(messages_.Texts(), std::vector<std::string>{"Save changes to " + movie + "?"});
  ASSERT_EQ(dialogs.requests.size(), 2u);
  EXPECT_EQ(dialogs.requests[1].fileName, "flight.kv");
  EXPECT_EQ(FrameCount(), 3);
  const std::string saved = folder_.Path() + "/flight.kv";
  dialogs.Answer(saved);
  messages_.Answer(MessageAnswer::kYes);
  App().Actions()->Action(+Cmd::kFileClose)->trigger();
  EXPECT_EQ(FrameCount(), 2);
  EXPECT_TRUE(std::filesystem::exists(saved));

  // Exit with the changed location file: the same question, the same care.
  activate(place)->NoteUnsavedChange();
  const std::string placed = folder_.Path() + "/placed.kv";
  dialogs.Answer(placed);
  messages_.Answer(MessageAnswer::kYes);
  EXPECT_TRUE(frame_->close());
  ASSERT_EQ(dialogs.requests.size(), 4u);
  EXPECT_EQ(dialogs.requests[3].fileName, "place.kv");
  EXPECT_TRUE(std::filesystem::exists(placed));
  EXPECT_TRUE(unchanged());
  framework::ui::SetDefaultFileDialogs(nullptr);
}

TEST_F(ExplorerTest, ExitStopsThePoolBeforeTheDocumentsConcurrent) {
  StartExplorer();
  ASSERT_NE(frame_->CalcPool(), nullptr);
  EXPECT_GT(frame_->CalcPool()->ThreadCount(), 0);
  for (int k = 0; k < 2; ++k) App().FileNew();
  ASSERT_EQ(FrameCount(), 3);
  // Deep enough that the workers are still busy when the program ends.
  for (QMdiSubWindow* window : frame_->GetMdiArea()->subWindowList()) {
    auto* doc = dynamic_cast<CZephonDoc*>(
        static_cast<framework::ui::ChildFrame*>(window)->GetActiveView()->GetDocument());
    ASSERT_NE(doc, nullptr);
    doc->SetGridSize(400, 300);
    doc->RestartCalculation(false, 1.0);
  }
  App().ExitInstance();
  EXPECT_EQ(App().MainFrame(), nullptr);
}

}  // namespace
}  // namespace app

#include "CZephonAppTest.moc"
