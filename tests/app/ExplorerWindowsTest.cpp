// The explorer's windows as the user works them, on the offscreen platform,
// with keys through the main window's shortcuts and menus: where new windows
// go, the Window menu, the Show Locations commands, the Julia duplicate's
// text and the prompts of the status bar.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "ScriptedFileDialogs.h"
#include "ShellTestFixture.h"
#include "TempFolder.h"
#include "app/SaveBitmapOnly.h"
#include "app/tools/JuliaSeed.h"
#include "app/tools/PosterDialog.h"
#include "app/tools/ProgramTools.h"
#include "app/view/PrintSetup.h"
#include "app/view/ViewPrinting.h"
#include "engine/PluginInfo.h"
#include "framework/ui/ChildFrame.h"
#include "framework/ui/UpDownArrows.h"

using namespace app::view;

namespace app {
namespace {

// Keys go to the main window, where the shortcuts and the menu bar see them
// as they see the user's.
void Press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(window, key, modifiers);
}

void Activate(QWidget* window) {
  window->activateWindow();
  QApplication::setActiveWindow(window);
}

// Shows the main window with room for several windows, on the screen.
void ShowMainWindow(QWidget* frame) {
  frame->resize(900, 700);
  frame->show();
  Activate(frame);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
}

// The menu that the last key opened, or null.
QMenu* OpenMenu() {
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QAction* ActionTitled(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}

// Notes which of the widgets it watches have painted.
class PaintWatcher : public QObject {
 public:
  std::set<QObject*> painted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted.insert(watched);
    return false;
  }
};

QRect WorkArea(const CMainFrame* frame) {
  return QRect(QPoint(0, 0), frame->GetMdiArea()->viewport()->size());
}

TEST_F(ExplorerTest, NewWindowsOpenInsideTheWorkAreaOneStepFromTheLast) {
  StartExplorer();
  // Room for a few steps, not for all.
  frame_->resize(640, 520);
  Activate(frame_);
  ASSERT_TRUE(Active()->GetCalculator().info->HasJulia());
  const QRect area = WorkArea(frame_);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{Qt::Key_N, Qt::ControlModifier},
              {Qt::Key_D, Qt::ControlModifier},
              {Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier},
              {Qt::Key_N, Qt::ControlModifier},
              {Qt::Key_D, Qt::ControlModifier},
              {Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier},
              {Qt::Key_D, Qt::ControlModifier},
              {Qt::Key_N, Qt::ControlModifier},
              {Qt::Key_D, Qt::ControlModifier}};
  int wrapped = 0;
  for (const auto& k : keys) {
    SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString());
    const QMdiSubWindow* before = frame_->GetMdiArea()->activeSubWindow();
    const int frames = FrameCount();
    Press(frame_, k.key, k.modifiers);
    ASSERT_EQ(FrameCount(), frames + 1);
    const QMdiSubWindow* made = frame_->GetMdiArea()->activeSubWindow();
    ASSERT_NE(made, before);
    EXPECT_TRUE(area.contains(made->geometry()))
        << made->geometry().x() << "," << made->geometry().y() << " " << made->geometry().width()
        << "x" << made->geometry().height();
    // A title bar's height on from the window before, or back at the corner
    // once the next step would leave the area.
    const QPoint step = made->pos() - before->pos();
    if (made->pos() == QPoint(0, 0)) {
      ++wrapped;
    } else {
      EXPECT_EQ(step.x(), step.y());
      EXPECT_GT(step.x(), 0);
    }
  }
  EXPECT_GE(wrapped, 1);
}

TEST(NewWindowPlace, StepsFromThePreviousWindowAndStaysInside) {
  const QSize area(800, 600), size(400, 300);
  const struct {
    std::optional<QPoint> previous;
    QPoint expected;
  } cases[] = {
      {std::nullopt, {0, 0}},         {QPoint(0, 0), {20, 20}},
      {QPoint(380, 280), {400, 300}},  // just fits
      {QPoint(381, 100), {0, 0}},      // the right edge would leave
      {QPoint(100, 281), {0, 0}},      // the bottom edge would leave
      {QPoint(-50, -50), {0, 0}},      // dragged partly outside
  };
  for (const auto& c : cases)
    EXPECT_EQ(framework::ui::NewWindowPlace(area, c.previous, size, 20), c.expected)
        << (c.previous ? c.previous->x() : -1);
  // Larger than the area: its title bar at the corner.
  EXPECT_EQ(framework::ui::NewWindowPlace(area, QPoint(0, 0), QSize(900, 700), 20), QPoint(0, 0));
}

TEST_F(ShellTest, WindowMenuListsTheWindowsAndArrangesThem) {
  Start();
  App().FileNew();
  App().FileNew();
  ASSERT_EQ(FrameCount(), 3);
  frame_->resize(900, 700);
  Activate(frame_);
  const QList<QMdiSubWindow*> frames = frame_->GetMdiArea()->subWindowList(QMdiArea::CreationOrder);

  Press(frame_, Qt::Key_W, Qt::AltModifier);
  QMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  for (int i = 0; i < 3; ++i) {
    QAction* entry = ActionTitled(menu, QString("&%1 Untitled%1").arg(i + 1));
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(entry->isChecked(), frames[i] == frame_->GetMdiArea()->activeSubWindow()) << i;
  }
  Press(menu, Qt::Key_1);
  EXPECT_EQ(frame_->GetMdiArea()->activeSubWindow(), frames[0]);
  Press(frame_, Qt::Key_W, Qt::AltModifier);
  ASSERT_NE(OpenMenu(), nullptr);
  EXPECT_TRUE(ActionTitled(OpenMenu(), "&1 Untitled1")->isChecked());
  EXPECT_FALSE(ActionTitled(OpenMenu(), "&3 Untitled3")->isChecked());

  // Cascade: every window inside the area, each title below the one before.
  Press(OpenMenu(), Qt::Key_C);
  const QRect area = WorkArea(frame_);
  std::set<int> tops;
  for (const QMdiSubWindow* frame : frames) {
    EXPECT_TRUE(area.intersects(frame->geometry()));
    tops.insert(frame->y());
  }
  EXPECT_EQ(tops.size(), 3u);

  // Tile: side by side, none over another.
  Press(frame_, Qt::Key_W, Qt::AltModifier);
  ASSERT_NE(OpenMenu(), nullptr);
  Press(OpenMenu(), Qt::Key_T);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(area.contains(frames[i]->geometry())) << i;
    for (int j = i + 1; j < 3; ++j)
      EXPECT_FALSE(frames[i]->geometry().intersects(frames[j]->geometry())) << i << " " << j;
  }

  // With no window the arranging commands have nothing to do.
  for (QMdiSubWindow* frame : frames) frame->close();
  EXPECT_FALSE(Enabled(Cmd::kWindowCascade));
  EXPECT_FALSE(Enabled(Cmd::kWindowTile));
}

// Every document's flag changes and every window shows it: a frame's
// repaint alone does not reach the view inside, which paints its whole area.
TEST_F(ExplorerTest, ShowLocationsAllAndNoneReachEveryDocument) {
  realViews_ = true;
  StartExplorer();
  App().FileNew();
  App().FileNew();
  ASSERT_NO_FATAL_FAILURE(ShowMainWindow(frame_));
  PaintWatcher watcher;
  const QList<QMdiSubWindow*> frames = frame_->GetMdiArea()->subWindowList();
  for (QMdiSubWindow* frame : frames) frame->widget()->installEventFilter(&watcher);
  const auto documents = App().Template()->GetDocuments();
  ASSERT_EQ(documents.size(), 3u);
  const auto showing = [&] {
    int count = 0;
    for (Document* document : documents)
      count += static_cast<CZephonDoc*>(document)->ShowsLocation();
    return count;
  };
  ASSERT_EQ(showing(), 0);
  const struct {
    Qt::Key key;
    int expected;
  } choices[] = {{Qt::Key_A, 3}, {Qt::Key_N, 0}};
  for (const auto& choice : choices) {
    Press(frame_, Qt::Key_F, Qt::AltModifier);
    ASSERT_NE(OpenMenu(), nullptr);
    Press(OpenMenu(), Qt::Key_L);  // Show &Locations
    ASSERT_NE(OpenMenu(), nullptr);
    // The pictures are complete: nothing else repaints the windows.
    ASSERT_TRUE(SpinUntil([&] {
      for (Document* document : documents)
        if (!static_cast<CZephonDoc*>(document)->Grid()->IsComplete()) return false;
      return true;
    }));
    QCoreApplication::processEvents();
    watcher.painted.clear();
    Press(OpenMenu(), choice.key);
    EXPECT_EQ(showing(), choice.expected);
    EXPECT_TRUE(SpinUntil([&] { return watcher.painted.size() == size_t(frames.size()); }, 2000))
        << watcher.painted.size() << " of " << frames.size() << " windows repainted";
  }
}

TEST_F(ExplorerTest, DuplicateAsJuliaNamesTheFormItMakes) {
  StartExplorer();
  Activate(frame_);
  ASSERT_TRUE(Active()->GetCalculator().info->HasJulia());
  const auto menuText = [&] {
    Press(frame_, Qt::Key_F, Qt::AltModifier);
    QAction* action = App().Actions()->Action(+Cmd::kDuplicateAsJulia);
    const QString text = action->text();
    const bool enabled = action->isEnabled();
    if (QMenu* menu = OpenMenu()) menu->close();
    return std::make_pair(text.toStdString(), enabled);
  };
  EXPECT_EQ(menuText(), std::make_pair(std::string("Duplicate as &Julia\tCtrl+Shift+D"), true));
  Press(frame_, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(FrameCount(), 2);
  ASSERT_EQ(Active()->GetCalculator().info->mode, 1);
  EXPECT_EQ(menuText(), std::make_pair(std::string("Duplicate as Not &Julia\tCtrl+Shift+D"), true));
  for (QMdiSubWindow* frame : frame_->GetMdiArea()->subWindowList()) frame->close();
  EXPECT_FALSE(menuText().second);
}

// A new Julia set opens the Julia-seed window, bound to its own view, and a
// new point picture leaves it alone.
TEST_F(ExplorerTest, ANewJuliaSetOpensTheSeedWindowForItsView) {
  realViews_ = true;
  StartExplorer();
  Activate(frame_);
  tools::JuliaSeed& seed = tools::ProgramTools::Instance()->Seed();
  EXPECT_FALSE(seed.GetWindow() && seed.GetWindow()->isVisible());
  Press(frame_, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(FrameCount(), 2);
  ASSERT_EQ(Active()->GetCalculator().info->mode, 1);
  ASSERT_NE(seed.GetWindow(), nullptr);
  EXPECT_TRUE(seed.GetWindow()->isVisible());
  EXPECT_EQ(seed.BoundDocument(), Active());
  EXPECT_EQ(seed.BoundView(), dynamic_cast<ExploredView*>(frame_->GetActiveView()));
}

// Where the window manager takes Alt with a click to move the window, the
// middle button on the classic set's window sets the Julia seed as Alt-click
// does: both give the Julia window the seed under the mouse.
TEST_F(ExplorerTest, TheMiddleButtonSetsTheJuliaSeedAsAltClickDoes) {
  realViews_ = true;
  StartExplorer();
  ASSERT_NO_FATAL_FAILURE(ShowMainWindow(frame_));
  QWidget* classicView = frame_->GetActiveView();
  Press(frame_, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(FrameCount(), 2);
  CZephonDoc* julia = Active();
  ASSERT_EQ(julia->GetCalculator().info->mode, 1);
  const auto seedAfterClick = [&](Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                  QPoint at) {
    QTest::mousePress(classicView, button, modifiers, at);
    QTest::mouseRelease(classicView, button, modifiers, at);
    return std::make_pair(julia->Location().juliaX.ToDouble(), julia->Location().juliaY.ToDouble());
  };
  const QPoint a(40, 30), b(90, 70);
  const auto altA = seedAfterClick(Qt::LeftButton, Qt::AltModifier, a);
  const auto altB = seedAfterClick(Qt::LeftButton, Qt::AltModifier, b);
  ASSERT_NE(altA, altB);
  EXPECT_EQ(seedAfterClick(Qt::MiddleButton, Qt::NoModifier, a), altA);
  EXPECT_EQ(seedAfterClick(Qt::MiddleButton, Qt::NoModifier, b), altB);
  // A plain click away from the seed's crosshair is a move of the picture
  // that went nowhere: the seed stays.
  EXPECT_EQ(seedAfterClick(Qt::LeftButton, Qt::NoModifier, QPoint(120, 20)), altB);
}

// File > Save As Wallpaper on a desktop that says how (its settings
// program a recording stand-in on PATH) sets it there; on one that does not
// the picture is saved and the message names the desktop.
TEST_F(ExplorerTest, SaveAsWallpaperSetsPlasmasAndNamesADesktopItCannotSet) {
  realViews_ = true;
  StartExplorer();
  ASSERT_NO_FATAL_FAILURE(ShowMainWindow(frame_));
  TempFolder programs("wallpaper-programs");
  const std::string log = programs / "log";
  const std::string plasma = programs / "plasma-apply-wallpaperimage";
  WriteFileText(plasma, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log + "'\n");
  chmod(plasma.c_str(), 0700);
  struct Environment {
    std::map<std::string, std::optional<std::string>> saved;
    void Set(const char* name, const std::string& value) {
      if (!saved.count(name)) {
        const char* old = std::getenv(name);
        saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
      }
      setenv(name, value.c_str(), 1);
    }
    ~Environment() {
      for (const auto& [name, value] : saved)
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
  } environment;
  const char* path = std::getenv("PATH");
  environment.Set("PATH", programs.Path() + ":" + (path ? path : ""));
  const auto saveAsWallpaper = [&] {
    Press(frame_, Qt::Key_F, Qt::AltModifier);
    ASSERT_NE(OpenMenu(), nullptr);
    Press(OpenMenu(), Qt::Key_W);
  };

  environment.Set("XDG_CURRENT_DESKTOP", "KDE");
  ASSERT_NO_FATAL_FAILURE(saveAsWallpaper());
  EXPECT_EQ(ReadFileText(log), WallpaperPath() + "\n");
  EXPECT_TRUE(messages_.shown.empty());
  std::filesystem::remove(WallpaperPath());

  environment.Set("XDG_CURRENT_DESKTOP", "sway");
  ASSERT_NO_FATAL_FAILURE(saveAsWallpaper());
  EXPECT_EQ(ReadFileText(log), WallpaperPath() + "\n");
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(
      messages_.shown[0].text,
      "Kel Vane cannot set the wallpaper of the desktop \"sway\". The picture was saved as '" +
          WallpaperPath() + "'.");
  EXPECT_EQ(ReadFileText(WallpaperPath()).substr(0, 2), "BM");
}

// The tip of the day at start-up tells the user to press "="; once it is
// closed, "=" zooms the picture at once.
TEST_F(ExplorerTest, KeysReachThePictureOnceTheStartupTipCloses) {
  realViews_ = true;
  StartExplorer({}, {.showSplash = {}, .chooseNewFractal = {}, .showStartupTip = [] {
                       App().ShowTipOfTheDay();
                     }});
  QApplication::processEvents();
  // The tip's window goes once closed.
  QPointer<QWidget> tip = QApplication::activeWindow();
  ASSERT_NE(tip, nullptr);
  ASSERT_EQ(tip->windowTitle().toStdString(), "Tip of the Day");
  QTest::keyClick(tip->windowHandle(), Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_TRUE(!tip || !tip->isVisible());
  // The main window has the keys again, and in it the picture.
  ASSERT_EQ(QApplication::activeWindow(), frame_);
  const double zoom = Active()->Location().zoomCount;
  QTest::keyClick(frame_->windowHandle(), Qt::Key_Equal);
  EXPECT_NEAR(Active()->Location().zoomCount, zoom + 1, 1e-9);
}

// A poster made from the active window leaves that window active, with the
// keys going to its picture, although the meter shut the main window off
// while it ran.
TEST_F(ExplorerTest, APosterLeavesItsWindowActive) {
  realViews_ = true;
  StartExplorer();
  frame_->resize(800, 600);
  Activate(frame_);
  Press(frame_, Qt::Key_N, Qt::ControlModifier);
  Press(frame_, Qt::Key_N, Qt::ControlModifier);
  ASSERT_EQ(FrameCount(), 3);
  CZephonDoc* const posterDoc = Active();
  ASSERT_TRUE(SpinUntil([&] { return posterDoc->Grid()->IsComplete(); }));
  const std::string path = folder_.Path() + "/poster.bmp";
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    QApplication::setActiveWindow(dialog);
    const auto type = [&](int id, const QString& text) {
      auto* edit = dialog->findChild<QLineEdit*>(QString::number(id));
      edit->setFocus();
      edit->selectAll();
      QTest::keyClicks(edit, text);
      QTest::keyClick(edit, Qt::Key_Tab);
    };
    type(tools::PosterDialog::kFileName, QString::fromStdString(path));
    type(tools::PosterDialog::kWidth, "120");
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
  });
  // Its state as the menu shows it once the picture is complete.
  App().Actions()->UpdateAll();
  App().Actions()->Action(+Cmd::kMakePoster)->trigger();
  for (const auto& shown : messages_.shown) ADD_FAILURE() << shown.text;
  ASSERT_TRUE(std::filesystem::exists(path));
  // As the window manager does once the meter has gone.
  Activate(frame_);
  QApplication::processEvents();
  EXPECT_EQ(Active(), posterDoc);
  QWidget* focus = QApplication::focusWidget();
  EXPECT_TRUE(focus &&
              (focus == frame_->GetActiveView() || frame_->GetActiveView()->isAncestorOf(focus)));
}

// With no document to start from, Duplicate and View Location make a plain
// new one (no chooser): the default formula on the default frame.
TEST_F(ExplorerTest, DuplicateAndViewLocationWithoutADocumentMakeAPlainOne) {
  int choosers = 0;
  StartExplorer({}, {.showSplash = {},
                     .chooseNewFractal = [&](QWidget*) { return ++choosers > 0; },
                     .showStartupTip = {}});
  ASSERT_EQ(FrameCount(), 1);
  Active()->ChangeZoomCount(3.0, true, true);
  frame_->GetActiveFrame()->close();
  ASSERT_EQ(FrameCount(), 0);
  Activate(frame_);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } plainNew[] = {{Qt::Key_D, Qt::ControlModifier},
                  {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier}};
  for (const auto& k : plainNew) {
    Press(frame_, k.key, k.modifiers);
    ASSERT_EQ(FrameCount(), 1);
    const engine::PluginInfo& formula = *Active()->GetCalculator().info;
    EXPECT_EQ(formula.pluginName, engine::PluginInfo::kBuiltInName);
    EXPECT_EQ(formula.label, engine::PluginInfo::kBuiltInName);
    EXPECT_EQ(formula.mode, 0);
    EXPECT_FALSE(Active()->ShowsLocation());
    EXPECT_LT(Active()->Location().zoomCount, 0.5);
    frame_->GetActiveFrame()->close();
  }
  EXPECT_EQ(choosers, 1);  // only the start-up's
  // A Julia duplicate needs a formula to take the form from.
  Press(frame_, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(FrameCount(), 0);
}

// A new window takes the size the user gave the active one (dragging its
// corner), so that a duplicate can take over its picture at once; not while
// the active window is maximised.
TEST_F(ExplorerTest, NewWindowsTakeTheActiveWindowsSize) {
  realViews_ = true;
  StartExplorer();
  ASSERT_NO_FATAL_FAILURE(ShowMainWindow(frame_));
  QMdiSubWindow* first = frame_->GetMdiArea()->activeSubWindow();
  ASSERT_NE(first, nullptr);
  const QSize before = first->size();
  const QPoint corner(first->width() - 2, first->height() - 2);
  // The pointer comes to the corner first: the frame picks its sizing
  // there.
  QTest::mouseMove(first, corner);
  QTest::mousePress(first, Qt::LeftButton, {}, corner);
  QTest::mouseMove(first, corner - QPoint(90, 60));
  QTest::mouseRelease(first, Qt::LeftButton, {}, corner - QPoint(90, 60));
  const QSize sized = first->size();
  ASSERT_NE(sized, before) << "the drag did not size the window";

  for (Qt::Key key : {Qt::Key_D, Qt::Key_L}) {
    Press(frame_, key,
          key == Qt::Key_D ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
    QMdiSubWindow* made = frame_->GetMdiArea()->activeSubWindow();
    ASSERT_NE(made, first);
    EXPECT_EQ(made->size(), sized) << QKeySequence(key).toString().toStdString();
    EXPECT_EQ(made->widget()->size(), first->widget()->size());
    EXPECT_TRUE(WorkArea(frame_).contains(made->geometry()));
    made->close();
    frame_->GetMdiArea()->setActiveSubWindow(first);
  }
  first->showMaximized();
  Press(frame_, Qt::Key_D, Qt::ControlModifier);
  EXPECT_TRUE(frame_->GetMdiArea()->activeSubWindow()->isMaximized());
}

// The size of the picture a saved document holds.
QSize SavedPictureSize(const std::string& path) {
  const QImage image(QString::fromStdString(path), "BMP");
  return image.size();
}

// A document made while the windows are maximised, saved, then arranged and
// saved again: the arrangement gives its window a sound size, and Save never
// puts a smaller picture in place of the one the file holds unasked.
TEST_F(ExplorerTest, ArrangingWindowsMadeMaximisedKeepsTheirPicturesAndFiles) {
  realViews_ = true;
  StartExplorer();
  framework::ui::ScriptedFileDialogs dialogs;
  framework::ui::SetDefaultFileDialogs(&dialogs);
  ASSERT_NO_FATAL_FAILURE(ShowMainWindow(frame_));
  const QSize area = WorkArea(frame_).size();
  frame_->GetMdiArea()->activeSubWindow()->showMaximized();
  Press(frame_, Qt::Key_N, Qt::ControlModifier);
  ASSERT_EQ(FrameCount(), 2);
  QMdiSubWindow* made = frame_->GetMdiArea()->activeSubWindow();
  ASSERT_TRUE(made->isMaximized());
  CZephonDoc* doc = Active();
  const auto complete = [&] { return doc->Grid()->IsComplete(); };
  ASSERT_TRUE(SpinUntil(complete));
  const std::string path = folder_.Path() + "/g.kv";
  dialogs.Answer(path);
  Press(frame_, Qt::Key_S, Qt::ControlModifier);
  const QSize saved = SavedPictureSize(path);
  ASSERT_EQ(saved, made->widget()->size());
  const auto fileBytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string savedBytes = fileBytes();

  // Minimised, the window shows no picture: its grid and its finished
  // picture stay as they were.
  const int fullWidth = doc->Location().gridWidth;
  made->showMinimized();
  QCoreApplication::processEvents();
  EXPECT_EQ(doc->Location().gridWidth, fullWidth);
  EXPECT_TRUE(complete());

  for (const auto& arrange :
       {std::function<void()>([&] { made->showNormal(); }), std::function<void()>([&] {
          Press(frame_, Qt::Key_W, Qt::AltModifier);
          ASSERT_NE(OpenMenu(), nullptr);
          Press(OpenMenu(), Qt::Key_C);
        })}) {
    made->showMaximized();
    ASSERT_TRUE(SpinUntil(complete));
    arrange();
    QCoreApplication::processEvents();
    ASSERT_TRUE(SpinUntil(complete));
    // The window's own size, not a title bar over a view of a pixel.
    const QSize view = made->widget()->size();
    EXPECT_GE(view.width(), area.width() / 2) << view.width() << "x" << view.height();
    EXPECT_GE(view.height(), area.height() / 2) << view.width() << "x" << view.height();
    EXPECT_EQ(doc->Location().gridWidth, view.width());
    // The picture is now smaller than the file's: Save asks, and No leaves
    // the file as it was.
    messages_.Answer(MessageAnswer::kNo);
    Press(frame_, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(SavedPictureSize(path), saved);
    EXPECT_TRUE(fileBytes() == savedBytes);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown.back().defaultButton, MessageAnswer::kNo);
    messages_.shown.clear();
  }
  // A later new window is no title bar either.
  Press(frame_, Qt::Key_N, Qt::ControlModifier);
  const QSize later = frame_->GetMdiArea()->activeSubWindow()->widget()->size();
  EXPECT_GE(later.width(), area.width() / 2);
  EXPECT_GE(later.height(), area.height() / 2);
  framework::ui::SetDefaultFileDialogs(nullptr);
}

// Window > Cascade steps each window down and right: a window as large as
// the work area, such as a saved picture of that size opened again, must not
// end beyond the area's edges, where a part of its picture cannot be seen.
// It takes the room left to it, as the window of a new picture does.
TEST_F(ExplorerTest, CascadedWindowsStayInsideTheWorkArea) {
  realViews_ = true;
  StartExplorer();
  framework::ui::ScriptedFileDialogs dialogs;
  framework::ui::SetDefaultFileDialogs(&dialogs);
  ASSERT_NO_FATAL_FAILURE(ShowMainWindow(frame_));
  const QRect area = WorkArea(frame_);
  QMdiSubWindow* first = frame_->GetMdiArea()->activeSubWindow();
  first->setGeometry(area);
  CZephonDoc* doc = Active();
  ASSERT_TRUE(SpinUntil([&] { return doc->Grid()->IsComplete(); }));
  const std::string path = folder_.Path() + "/whole.kv";
  dialogs.Answer(path);
  Press(frame_, Qt::Key_S, Qt::ControlModifier);
  const QSize saved = SavedPictureSize(path);
  ASSERT_EQ(saved, first->widget()->size());
  first->close();
  ASSERT_TRUE(SpinUntil([&] { return FrameCount() == 0; }));

  Press(frame_, Qt::Key_N, Qt::ControlModifier);
  Press(frame_, Qt::Key_N, Qt::ControlModifier);
  Press(frame_, Qt::Key_W, Qt::AltModifier);
  ASSERT_NE(OpenMenu(), nullptr);
  Press(OpenMenu(), Qt::Key_T);
  dialogs.Answer(path);
  Press(frame_, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(FrameCount(), 3);
  // The new window settles, as it does before a person's next key.
  QCoreApplication::processEvents();
  Activate(frame_);
  Press(frame_, Qt::Key_W, Qt::AltModifier);
  ASSERT_NE(OpenMenu(), nullptr);
  Press(OpenMenu(), Qt::Key_C);
  QCoreApplication::processEvents();
  for (QMdiSubWindow* window : frame_->GetMdiArea()->subWindowList()) {
    SCOPED_TRACE(window->windowTitle().toStdString());
    const QRect place = window->geometry();
    EXPECT_TRUE(area.contains(place))
        << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
  }
  // The picture follows its window, as on any resize, and is seen whole.
  ASSERT_TRUE(SpinUntil([&] { return Active()->Grid()->IsComplete(); }));
  EXPECT_EQ(QSize(Active()->Location().gridWidth, Active()->Location().gridHeight),
            frame_->GetMdiArea()->activeSubWindow()->widget()->size());
  framework::ui::SetDefaultFileDialogs(nullptr);
}

// The bounding box of the pure red pixels of an image: the inner lines of a
// location outline.
QRect RedBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(255, 0, 0)) box |= QRect(x, y, 1, 1);
  return box;
}

// View Location from a maximised window opens maximised over it: the window
// behind is restored by the work area, unseen, and keeps the picture the
// user saw, so the new view outlines what the user saw. Once uncovered, the
// window's picture takes the size it shows.
TEST_F(ExplorerTest, AWindowCoveredByAMaximisedOneKeepsItsPicture) {
  realViews_ = true;
  StartExplorer();
  ASSERT_NO_FATAL_FAILURE(ShowMainWindow(frame_));
  QMdiSubWindow* first = frame_->GetMdiArea()->activeSubWindow();
  CZephonDoc* shown = Active();
  const auto gridSize = [](CZephonDoc* doc) {
    return QSize(doc->Location().gridWidth, doc->Location().gridHeight);
  };
  const struct {
    const char* name;
    std::function<void(QMdiSubWindow*)> uncover;
  } ways[] = {{"restored", [](QMdiSubWindow* w) { w->showNormal(); }},
              {"minimised", [](QMdiSubWindow* w) { w->showMinimized(); }},
              {"closed", [](QMdiSubWindow* w) { w->close(); }}};
  bool outlineChecked = false;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    frame_->GetMdiArea()->setActiveSubWindow(first);
    first->showMaximized();
    QCoreApplication::processEvents();
    const QSize seen = first->widget()->size();
    ASSERT_EQ(gridSize(shown), seen);
    ASSERT_TRUE(SpinUntil([&] { return shown->Grid()->IsComplete(); }));

    Press(frame_, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    QMdiSubWindow* viewer = frame_->GetMdiArea()->activeSubWindow();
    ASSERT_NE(viewer, first);
    ASSERT_TRUE(viewer->isMaximized());
    QCoreApplication::processEvents();
    EXPECT_EQ(gridSize(shown), seen);
    EXPECT_TRUE(shown->Grid()->IsComplete());

    if (!outlineChecked) {
      outlineChecked = true;
      // Zoomed out, the new view outlines the first one's picture at the
      // aspect the user saw.
      CZephonDoc* viewerDoc = Active();
      Press(frame_, Qt::Key_Minus);
      ASSERT_TRUE(SpinUntil([&] { return viewerDoc->Grid()->IsComplete(); }));
      QCoreApplication::processEvents();
      const QRect box = RedBox(viewer->widget()->grab().toImage());
      ASSERT_FALSE(box.isEmpty());
      // The red lines lie one and two pixels outside the region.
      const double aspect = double(box.width() - 4) / (box.height() - 4);
      EXPECT_NEAR(aspect, double(seen.width()) / seen.height(), 0.02)
          << box.width() << "x" << box.height() << " for " << seen.width() << "x" << seen.height();
    }

    // The zoomed viewer is not saved.
    const auto* viewerDoc = dynamic_cast<framework::ui::View*>(viewer->widget())->GetDocument();
    if (viewerDoc->IsModified()) messages_.Answer(MessageAnswer::kNo);
    way.uncover(viewer);
    QCoreApplication::processEvents();
    EXPECT_EQ(gridSize(shown), first->widget()->size());
    if (viewer->isVisible()) viewer->close();
    ASSERT_TRUE(SpinUntil([&] { return FrameCount() == 1; }));
  }
}

TEST_F(ShellTest, StatusBarShowsThePromptOfWhatThePointerIsOn) {
  Start();
  Activate(frame_);
  const QString idle = QString::fromUtf8(kIdlePrompt);
  EXPECT_EQ(frame_->PaneText(0), idle);

  Press(frame_, Qt::Key_F, Qt::AltModifier);
  QMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  QAction* duplicate = App().Actions()->Action(+Cmd::kDuplicate);
  QTest::mouseMove(menu, menu->actionGeometry(duplicate).center());
  EXPECT_EQ(frame_->PaneText(0).toStdString(),
            "Open a copy of the active fractal in a new window.");
  Press(menu, Qt::Key_Escape);
  EXPECT_EQ(frame_->PaneText(0), idle);

  QWidget* button = frame_->ToolBar()->widgetForAction(App().Actions()->Action(+Cmd::kFileOpen));
  ASSERT_NE(button, nullptr);
  QTest::mouseMove(button, button->rect().center());
  EXPECT_EQ(frame_->PaneText(0).toStdString(), "Open a saved fractal or zoom movie.");
  EXPECT_EQ(button->toolTip().toStdString(), "Open...");
  QTest::mouseMove(frame_->GetMdiArea()->viewport(), QPoint(5, 5));
  EXPECT_EQ(frame_->PaneText(0), idle);
}

// Copy and Print on the tool bar show pictures of their own, not the
// style's magnifier over a page and computer, which said something else:
// each drawn, different from the other, and sharp at the bar's size.
TEST_F(ShellTest, ToolBarCopyAndPrintShowTheirOwnPictures) {
  Start();
  QStyle* style = frame_->style();
  const QSize size = frame_->ToolBar()->iconSize();
  const auto picture = [&](const QIcon& icon) { return icon.pixmap(size).toImage(); };
  const QImage copy = picture(App().Actions()->Action(+Cmd::kEditCopy)->icon());
  const QImage print = picture(App().Actions()->Action(+Cmd::kFilePrint)->icon());
  for (const QImage& image : {copy, print}) {
    ASSERT_FALSE(image.isNull());
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_GT(drawn, image.width() * image.height() / 3);
  }
  EXPECT_NE(copy, print);
  EXPECT_NE(copy, picture(style->standardIcon(QStyle::SP_FileDialogContentsView)));
  EXPECT_NE(print, picture(style->standardIcon(QStyle::SP_ComputerIcon)));
  // A picture drawn for the size, not one scaled from another.
  EXPECT_TRUE(App().Actions()->Action(+Cmd::kFilePrint)->icon().availableSizes().contains(size));
}

// The room the status bar leaves its message, left of the panes that stay.
int MessageRoom(CMainFrame* frame) {
  QStatusBar* bar = frame->statusBar();
  int room = bar->width();
  for (QLabel* pane : bar->findChildren<QLabel*>())
    if (pane->isVisible() && pane->parentWidget() == bar) room = std::min(room, pane->x());
  return room;
}

// A greyed Edges or Antialiased says in the status bar why it is off, in a
// sentence that a small main window shows whole.
TEST_F(ExplorerTest, GreyedEdgesAndAntialiasedSayWhy) {
  realViews_ = true;
  StartExplorer();
  frame_->resize(640, 480);
  Activate(frame_);
  CZephonDoc* doc = Active();
  const auto promptOf = [&](Cmd id) {
    Press(frame_, Qt::Key_V, Qt::AltModifier);
    QMenu* menu = OpenMenu();
    EXPECT_NE(menu, nullptr);
    if (!menu) return std::string();
    QAction* action = App().Actions()->Action(+id);
    // From off the menu, so that the pointer moves onto the item each time.
    QTest::mouseMove(frame_->GetMdiArea()->viewport(), QPoint(5, 5));
    QTest::mouseMove(menu, menu->actionGeometry(action).center());
    std::string prompt = frame_->PaneText(0).toStdString();
    // Why it is greyed, whole: some room left for the bar's own margin.
    if (!action->isEnabled() &&
        frame_->statusBar()->fontMetrics().horizontalAdvance(QString::fromStdString(prompt)) + 8 >
            MessageRoom(frame_)) {
      prompt = "(cut) " + prompt;
    }
    Press(menu, Qt::Key_Escape);
    return prompt;
  };
  EXPECT_EQ(promptOf(Cmd::kEdges), CommandPromptOf(Cmd::kEdges));
  EXPECT_EQ(promptOf(Cmd::kAntialiased), CommandPromptOf(Cmd::kAntialiased));

  // Antialiased: Edges is off, and says so.
  App().Actions()->Action(+Cmd::kAntialiased)->trigger();
  ASSERT_EQ(doc->Grid()->GetAntialias(), 3);
  EXPECT_EQ(promptOf(Cmd::kEdges), kEdgesOffWhenAntialiasedPrompt);
  App().Actions()->Action(+Cmd::kAntialiased)->trigger();
  ASSERT_EQ(doc->Grid()->GetAntialias(), 1);

  // On a virtual screen both are off.
  doc->StopCalculation();
  doc->Grid()->SetVirtualScreen(true, 160, 120, 80, 60);
  EXPECT_EQ(promptOf(Cmd::kEdges), kOffOnVirtualScreenPrompt);
  EXPECT_EQ(promptOf(Cmd::kAntialiased), kOffOnVirtualScreenPrompt);
  EXPECT_FALSE(Enabled(Cmd::kEdges));
  EXPECT_FALSE(Enabled(Cmd::kAntialiased));
}

// "P&rint Setup..." from the File menu's keys: what is typed and clicked is
// stored by OK and read by the printing code; Cancel leaves the settings.
TEST_F(ShellTest, PrintSetupStoresOnOkAndCancelLeavesTheSettings) {
  Start();
  Activate(frame_);
  ASSERT_TRUE(Enabled(Cmd::kPrintSetup));
  using P = PrintSetup;
  // Works the dialog once the menu has opened it, then ends it with the key.
  const auto runDialog = [&](const std::function<void(QDialog*)>& work, Qt::Key endKey) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      shown = dialog->windowTitle() == "Print Setup";
      Activate(dialog);
      work(dialog);
      Press(dialog, endKey);
      // A dialog the key did not end would hang the test.
      if (QApplication::activeModalWidget() == dialog) dialog->reject();
    });
    // The main window is active again once a dialog has gone.
    Activate(frame_);
    Press(frame_, Qt::Key_F, Qt::AltModifier);
    ASSERT_NE(OpenMenu(), nullptr);
    Press(OpenMenu(), Qt::Key_R);
    EXPECT_TRUE(shown);
  };
  const auto item = [](QDialog* dialog, int id) {
    return dialog->findChild<QWidget*>(QString::number(id));
  };
  const auto type = [&](QDialog* dialog, const char* text) {
    auto* edit = static_cast<QLineEdit*>(item(dialog, P::kMagnificationEdit));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
    return edit->text().toStdString();
  };
  const auto click = [&](QDialog* dialog, int id) {
    QWidget* control = item(dialog, id);
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
  };

  // The defaults shown; typed percentages clamped, text that is no number
  // gives way to the value kept; the arrows step by 10 percent.
  std::vector<std::string> shown;
  runDialog(
      [&](QDialog* dialog) {
        shown.push_back(
            static_cast<QLineEdit*>(item(dialog, P::kMagnificationEdit))->text().toStdString());
        shown.push_back(type(dialog, "5000"));
        shown.push_back(type(dialog, "2"));
        shown.push_back(type(dialog, "lots"));
        shown.push_back(type(dialog, "240%"));
        auto* arrows =
            static_cast<framework::ui::UpDownArrows*>(item(dialog, P::kMagnificationArrows));
        QTest::mouseClick(arrows->UpButton(), Qt::LeftButton);
        shown.push_back(
            static_cast<QLineEdit*>(item(dialog, P::kMagnificationEdit))->text().toStdString());
        click(dialog, P::kCenter);
      },
      Qt::Key_Return);
  EXPECT_EQ(shown,
            (std::vector<std::string>{"100.0%", "2000.0%", "10.0%", "10.0%", "240.0%", "250.0%"}));
  PrintSettings stored = LoadPrintSettings();
  EXPECT_FALSE(stored.center);
  EXPECT_FALSE(stored.fillPage);
  EXPECT_TRUE(stored.maintainAspect);
  EXPECT_DOUBLE_EQ(stored.magnification, 2.5);

  // "&Fit page" takes over the magnification and the centring; Cancel (by
  // Escape) keeps what OK stored.
  bool disabled = false;
  runDialog(
      [&](QDialog* dialog) {
        EXPECT_FALSE(static_cast<QCheckBox*>(item(dialog, P::kCenter))->isChecked());
        type(dialog, "400");
        click(dialog, P::kFillPage);
        disabled = true;
        for (int id :
             {P::kMagnificationLabel, P::kMagnificationEdit, P::kMagnificationArrows, P::kCenter})
          disabled = disabled && !item(dialog, id)->isEnabled();
      },
      Qt::Key_Escape);
  EXPECT_TRUE(disabled);
  stored = LoadPrintSettings();
  EXPECT_FALSE(stored.fillPage);
  EXPECT_DOUBLE_EQ(stored.magnification, 2.5);

  // The same, ended by OK: fitted to the page from now on.
  runDialog([&](QDialog* dialog) { click(dialog, P::kFillPage); }, Qt::Key_Return);
  stored = LoadPrintSettings();
  EXPECT_TRUE(stored.fillPage);
  EXPECT_FALSE(stored.center);
  EXPECT_DOUBLE_EQ(stored.magnification, 2.5);

  // OK with a settings file that cannot be written says so.
  ScriptedUserMessages messages;
  std::filesystem::remove(store_.FilePath());
  std::filesystem::create_directory(store_.FilePath());
  runDialog([&](QDialog* dialog) { click(dialog, P::kCenter); }, Qt::Key_Return);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Couldn't keep the print settings: the "
                                                       "settings file cannot be written."});
}

}  // namespace
}  // namespace app
