// Every key of the explorer typed on a real X server (run by xvfb-run) as a
// person types it: xdotool presses the keys, the X server and the keyboard
// layout turn them into the events Qt reads, and the main window's shortcuts
// carry the commands out. A layout reads one press as several keys ("+" is
// also Shift+"="), so only a real server shows whether two shortcuts match
// one press and so cancel each other.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrintDialog>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleOptionComplex>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "ScriptedFileDialogs.h"
#include "ShellTestFixture.h"
#include "app/tools/JuliaSeed.h"
#include "app/tools/ProgramTools.h"
#include "app/view/CZephonView.h"
#include "engine/IterDataInterface.h"
#include "engine/PluginInfo.h"
#include "framework/ui/ChildFrame.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/HelpWindow.h"

using namespace app::view;

namespace app {
namespace {

// Where the desktop would be asked to open a help page.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  int opened = 0;
 public slots:
  void Open(const QUrl&) { ++opened; }
};

class KeysOnADesktop : public ShellTest {
 protected:
  void SetUp() override {
    const char* display = std::getenv("KELVANE_TEST_DISPLAY");
    if (!display || std::string(display) != "x11") GTEST_SKIP() << "needs an X server";
    xdotool_ = QStandardPaths::findExecutable("xdotool");
    ASSERT_FALSE(xdotool_.isEmpty()) << "xdotool types the keys";
    App().SetDocumentFactories([] { return std::make_unique<CZephonDoc>(); },
                               [](Document* document) { return new CZephonView(document); });
    ASSERT_TRUE(App().InitInstance({}));
    frame_ = App().MainFrame();
    frame_->resize(700, 560);
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    View()->setFocus();
    framework::ui::SetDefaultFileDialogs(&dialogs_);
    QDesktopServices::setUrlHandler("file", &urls_, "Open");
    // A modal dialog a key opens (the print dialog) is noted and closed, as
    // a person closes it: once it has come up and holds the keyboard, so the
    // keys after it show that the keyboard comes back to the main window.
    QObject::connect(&closer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal != shownModal_) {
        shownModal_ = modal;
        modalShown_.start();
      }
      if (!modal) return;
      // A dialog that never takes the focus is closed all the same, late, so
      // that the test fails at its next key and does not hang in the dialog.
      if (QApplication::activeWindow() != modal && !modalShown_.hasExpired(kDeadline)) return;
      if (qobject_cast<QPrintDialog*>(modal)) ++printDialogs_;
      modal->close();
    });
    closer_.start(20);
  }
  void TearDown() override {
    closer_.stop();
    QDesktopServices::unsetUrlHandler("file");
    framework::ui::SetDefaultFileDialogs(nullptr);
    if (frame_) ShellTest::TearDown();
  }

  CZephonDoc* Doc() const { return dynamic_cast<CZephonDoc*>(frame_->GetActiveDocument()); }
  CZephonView* View() const { return dynamic_cast<CZephonView*>(frame_->GetActiveView()); }
  double Zooms() const { return Doc()->Location().zoomCount; }
  double CentreX() const {
    engine::FixedNumber x, y;
    Doc()->Location().GetCentre(&x, &y);
    return x.ToDouble();
  }

  // Has xdotool do what a person does with the keyboard and the mouse.
  bool XDo(const QStringList& arguments) { return QProcess::execute(xdotool_, arguments) == 0; }
  // Types keys (xdotool's names) into the main window once it holds the
  // keyboard (the X server sends keys to the window with the focus, which a
  // dialog just closed may not have handed back yet), then lets the program
  // work until done() holds. The deadlines are generous: on a loaded machine
  // a command's picture or window can take seconds.
  bool Type(const char* keys, const std::function<bool()>& done) {
    if (!SpinUntil([&] { return QApplication::activeWindow() == frame_; }, kDeadline)) {
      ADD_FAILURE() << "the main window never got the keyboard for " << keys;
      return false;
    }
    return XDo({"key", QString::fromLatin1(keys)}) && SpinUntil(done, kDeadline);
  }

  static constexpr int kDeadline = 30000;

  QString xdotool_;
  framework::ui::ScriptedFileDialogs dialogs_;
  ScriptedUserMessages messages_;
  UrlRecorder urls_;
  QTimer closer_;
  QWidget* shownModal_ = nullptr;
  QElapsedTimer modalShown_;
  int printDialogs_ = 0;
};

TEST_F(KeysOnADesktop, EveryKeyRunsItsCommandOnce) {
  // The view's bare keys: the zooms (Shift doubles the step), Pause, the
  // moves and Esc.
  const struct {
    const char* keys;
    double zooms;
  } zoomKeys[] = {
      {"equal", 1},        {"shift+equal", 2},  {"KP_Add", 1}, {"shift+KP_Add", 2}, {"minus", -1},
      {"shift+minus", -2}, {"KP_Subtract", -1}, {"o", -1},     {"shift+o", -2},     {"i", 1},
      {"shift+i", 2},
  };
  for (const auto& k : zoomKeys) {
    const double before = Zooms();
    EXPECT_TRUE(Type(k.keys, [&] { return std::abs(Zooms() - (before + k.zooms)) < 1e-6; }))
        << k.keys << ": " << before << " became " << Zooms();
  }
  for (bool paused : {true, false})
    EXPECT_TRUE(Type("p", [&] { return Doc()->IsPaused() == paused; })) << paused;
  for (const char* move : {"Left", "Home", "Next", "KP_Left"}) {
    const double before = CentreX();
    EXPECT_TRUE(Type(move, [&] { return CentreX() != before; })) << move;
  }
  // Esc ends a drag: the button is held down on the view meanwhile.
  const QPoint middle = View()->mapToGlobal(View()->rect().center());
  ASSERT_TRUE(XDo(
      {"mousemove", QString::number(middle.x()), QString::number(middle.y()), "mousedown", "1"}));
  ASSERT_TRUE(
      SpinUntil([&] { return View()->CurrentMouseAction() == CZephonView::kMove; }, kDeadline));
  EXPECT_TRUE(Type("Escape", [&] { return View()->CurrentMouseAction() == CZephonView::kIdle; }));
  ASSERT_TRUE(XDo({"mouseup", "1"}));

  // The menus' keys.
  const auto step = [&] { return Doc()->Location().CurrentStep(); };
  const int32_t latest = step();
  EXPECT_TRUE(Type("ctrl+z", [&] { return step() == latest - 1; }));
  EXPECT_TRUE(Type("ctrl+shift+z", [&] { return step() == latest; }));
  EXPECT_TRUE(Type("ctrl+r", [&] { return std::abs(Zooms()) < 0.01; }));
  for (const char* toggle : {"ctrl+l", "ctrl+g", "ctrl+e"}) {
    const auto state = [&] {
      return std::string(toggle) == "ctrl+l"   ? Doc()->ShowsLocation()
             : std::string(toggle) == "ctrl+g" ? Doc()->ShowsCoordinateGrid()
                                               : Doc()->Grid()->IsEdges();
    };
    const bool before = state();
    EXPECT_TRUE(Type(toggle, [&] { return state() != before; })) << toggle;
  }
  QApplication::clipboard()->clear();
  EXPECT_TRUE(Type("ctrl+c", [&] { return !QApplication::clipboard()->image().isNull(); }));
  for (const char* save : {"ctrl+o", "ctrl+s"}) {
    const size_t asked = dialogs_.requests.size();
    EXPECT_TRUE(Type(save, [&] { return dialogs_.requests.size() == asked + 1; })) << save;
  }
  EXPECT_TRUE(Type("ctrl+p", [&] { return printDialogs_ == 1; }));
  // The help window shows the contents, and the desktop is asked for nothing;
  // closed, it gives the keyboard back to the main window.
  const auto helpShown = [] {
    const framework::ui::HelpWindow* help = framework::ui::HelpWindow::Instance();
    return help && help->isVisible() && help->Source().fileName() == "index.htm";
  };
  EXPECT_TRUE(Type("F1", helpShown));
  EXPECT_EQ(urls_.opened, 0);
  EXPECT_TRUE(messages_.shown.empty());
  framework::ui::CloseHelpWindow();
  frame_->activateWindow();

  const auto frames = [&] { return FrameCount(); };
  const int mode = Doc()->GetCalculator().info->mode;
  ASSERT_TRUE(Doc()->GetCalculator().info->HasJulia());
  EXPECT_TRUE(Type("ctrl+n", [&] { return frames() == 2; }));
  EXPECT_TRUE(Type("ctrl+d", [&] { return frames() == 3; }));
  EXPECT_TRUE(Type("ctrl+shift+d", [&] { return frames() == 4; }));
  EXPECT_EQ(Doc()->GetCalculator().info->mode, mode ^ 1);
  // A new Julia set opens its seed window, which takes the keyboard; Esc
  // closes it and hands the keyboard back to the main window.
  tools::JuliaSeed& seed = tools::ProgramTools::Instance()->Seed();
  ASSERT_TRUE(SpinUntil(
      [&] { return seed.GetWindow() && QApplication::activeWindow() == seed.GetWindow(); },
      kDeadline));
  ASSERT_TRUE(XDo({"key", "Escape"}));
  ASSERT_TRUE(SpinUntil([&] { return !seed.GetWindow(); }, kDeadline));
  EXPECT_TRUE(Type("ctrl+shift+l", [&] { return frames() == 5; }));
  EXPECT_TRUE(Doc()->ShowsLocation());
}

// Windows that shrink and move (the Window menu's Tile) leave nothing of
// their old places behind: the screen shows the work area as the windows
// paint it now.
TEST_F(KeysOnADesktop, TiledWindowsLeaveNoPiecesOfTheirOldPlacesBehind) {
  frame_->resize(900, 640);
  for (const char* keys : {"ctrl+d", "ctrl+d", "ctrl+d"}) {
    const int before = FrameCount();
    ASSERT_TRUE(Type(keys, [&] { return FrameCount() == before + 1; })) << keys;
  }
  QMdiArea* area = frame_->GetMdiArea();
  const QList<QMdiSubWindow*> frames = area->subWindowList();
  const auto tiled = [&] {
    for (const QMdiSubWindow* frame : frames)
      if (frame->pos() == QPoint(0, 0) && frame->width() < area->viewport()->width() / 2 + 10)
        return true;
    return false;
  };
  ASSERT_TRUE(XDo({"key", "alt+w"}));
  ASSERT_TRUE(SpinUntil([] { return QApplication::activePopupWidget() != nullptr; }, kDeadline));
  ASSERT_TRUE(Type("t", tiled));
  // Every window has finished its picture and shown it.
  ASSERT_TRUE(SpinUntil(
      [&] {
        for (Document* document : App().Template()->GetDocuments())
          if (!static_cast<CZephonDoc*>(document)->Grid()->IsComplete()) return false;
        return true;
      },
      kDeadline));
  // What the X server shows against what the windows paint now; the last
  // paints may still be on their way to the server.
  QWidget* viewport = area->viewport();
  QPoint first;
  const auto stalePixels = [&] {
    const QPoint origin = viewport->mapToGlobal(QPoint(0, 0));
    const QImage shown =
        QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x(), origin.y(), viewport->width(), viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const QImage painted = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != painted.size()) return -1;
    int stale = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (shown.pixel(x, y) != painted.pixel(x, y) && stale++ == 0) first = QPoint(x, y);
    return stale;
  };
  SpinUntil([&] { return stalePixels() == 0; }, kDeadline);
  const int stale = stalePixels();
  EXPECT_EQ(stale, 0) << stale << " pixels differ, the first at " << first.x() << "," << first.y();
}

// The steps as a person does them on a desktop: the first window
// maximised by a double-click on its title, Ctrl+N and Return in the chooser
// (the new window opens maximised), a save, then Cascade, Tile and the
// restore button, each followed by Ctrl+S; last the file opened again. No
// arrangement leaves a window collapsed to its title or its picture shrunk to
// a pixel, and the saved picture is never replaced unasked.
TEST_F(KeysOnADesktop, ArrangingMaximisedWindowsLosesNoPicture) {
  closer_.stop();
  App().SetHooks({.showSplash = {},
                  .chooseNewFractal = &CZephonApp::RunNewFractalChooser,
                  .showStartupTip = {}});
  frame_->resize(900, 640);
  QMdiArea* area = frame_->GetMdiArea();
  const QSize room = area->viewport()->size();
  const auto click = [&](const QPoint& at, int times) {
    return XDo({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
                QString::number(times), "--delay", "80", "1"});
  };
  const auto titleOf = [](QMdiSubWindow* window) {
    return window->mapToGlobal(QPoint(window->width() / 2, 10));
  };
  QMdiSubWindow* first = area->activeSubWindow();
  ASSERT_TRUE(click(titleOf(first), 2));
  ASSERT_TRUE(SpinUntil([&] { return first->isMaximized(); }, kDeadline));

  // The chooser runs its own loop: Return goes to it from a timer once it
  // holds the keyboard.
  QTimer chooser;
  QObject::connect(&chooser, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || QApplication::activeWindow() != modal) return;
    chooser.stop();
    XDo({"key", "Return"});
  });
  chooser.start(50);
  ASSERT_TRUE(Type("ctrl+n", [&] { return FrameCount() == 2; }));
  QMdiSubWindow* made = area->activeSubWindow();
  EXPECT_TRUE(made->isMaximized());
  CZephonDoc* doc = Doc();
  const auto complete = [&] { return doc->Grid()->IsComplete(); };
  ASSERT_TRUE(SpinUntil(complete, kDeadline));
  TempFolder folder("arranged");
  const std::string path = folder / "g.kv";
  dialogs_.Answer(path);
  ASSERT_TRUE(Type("ctrl+s", [&] { return std::filesystem::exists(path); }));
  const auto fileBytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string savedBytes = fileBytes();
  const QSize saved = QImage(QString::fromStdString(path), "BMP").size();
  ASSERT_GE(saved.width(), room.width() / 2);

  // The restore button in the menu bar of a maximised window.
  const auto restore = [&] {
    QWidget* controls = frame_->menuBar()->cornerWidget(Qt::TopRightCorner);
    if (!controls) return false;
    QStyleOptionComplex options;
    options.initFrom(controls);
    options.subControls =
        QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
    const QRect button = controls->style()->subControlRect(QStyle::CC_MdiControls, &options,
                                                           QStyle::SC_MdiNormalButton, controls);
    return click(controls->mapToGlobal(button.center()), 1);
  };
  const struct {
    const char* name;
    std::function<bool()> arrange;
  } arrangements[] = {
      {"cascade",
       [&] {
         return XDo({"key", "alt+w"}) && Type("c", [&] { return !made->isMaximized(); });
       }},
      {"tile",
       [&] {
         return XDo({"key", "alt+w"}) && Type("t", [&] { return !made->isMaximized(); });
       }},
      {"restore",
       [&] { return restore() && SpinUntil([&] { return !made->isMaximized(); }, kDeadline); }},
  };
  for (const auto& a : arrangements) {
    SCOPED_TRACE(a.name);
    if (!made->isMaximized()) {
      ASSERT_TRUE(click(titleOf(made), 2));
      ASSERT_TRUE(SpinUntil([&] { return made->isMaximized(); }, kDeadline));
    }
    ASSERT_TRUE(a.arrange());
    // The views follow their windows once the work area has finished.
    QCoreApplication::processEvents();
    ASSERT_TRUE(SpinUntil(complete, kDeadline));
    const QSize view = made->widget()->size();
    EXPECT_GE(view.width(), room.width() / 4) << view.width() << "x" << view.height();
    EXPECT_GE(view.height(), room.height() / 4) << view.width() << "x" << view.height();
    EXPECT_EQ(doc->Location().gridWidth, view.width());
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString::fromStdString(folder / (std::string(a.name) + ".png")));
    QFile::copy(QString::fromStdString(folder / (std::string(a.name) + ".png")),
                QString("arranged-%1.png").arg(a.name));
    // Smaller now than the file's: Save asks first, and No keeps the file.
    const size_t asked = messages_.shown.size();
    messages_.Answer(framework::ui::MessageAnswer::kNo);
    ASSERT_TRUE(Type("ctrl+s", [&] { return messages_.shown.size() == asked + 1; }));
    EXPECT_TRUE(fileBytes() == savedBytes);
  }

  // The file opens again with the picture it was saved with (shown scaled
  // into a window that fits).
  dialogs_.Answer(path);
  ASSERT_TRUE(Type("ctrl+o", [&] { return FrameCount() == 3; }));
  EXPECT_EQ(QSize(Doc()->Grid()->Width(), Doc()->Grid()->Height()), saved);
  EXPECT_TRUE(fileBytes() == savedBytes);
}

}  // namespace
}  // namespace app

#include "KeysOnADesktopTest.moc"
