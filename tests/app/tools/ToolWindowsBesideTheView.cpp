// Starts the explorer on a real X server, opens each tool window the way a
// user does (the status window and the iteration control with their keys,
// the location window from the menu, the Julia-seed window with its key on a
// Julia duplicate, the size dialog and the automatic explorer from the
// menu), places them beside the view and reads back the screen. Writes the
// screenshots to the folder given and exits 0 when every window is on the
// screen, every label and button shows its whole text, and the status window
// shows the point under the mouse.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "app/CZephonDoc.h"
#include "app/Commands.h"
#include "app/ToolWindows.h"
#include "app/shell/AppContext.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CZephonApp.h"
#include "app/tools/AutoExplore.h"
#include "app/tools/IterDialog.h"
#include "app/tools/JuliaSeed.h"
#include "app/tools/ProgramTools.h"
#include "app/tools/SetLocationDialog.h"
#include "app/tools/StatusDialog.h"
#include "app/view/CZephonView.h"
#include "engine/IterDataBase.h"
#include "framework/ui/CommandActions.h"

using namespace app::shell;
using namespace app::tools;
using namespace app::view;

namespace {

bool WaitComplete(app::view::CZephonView* view) {
  QElapsedTimer clock;
  clock.start();
  while (!view->GetDocument()->Grid()->IsComplete() && clock.elapsed() < 60000) QTest::qWait(50);
  QTest::qWait(300);
  return view->GetDocument()->Grid()->IsComplete();
}

app::view::CZephonView* ActiveView(app::shell::CMainFrame* frame) {
  QMdiSubWindow* active = frame->GetMdiArea()->activeSubWindow();
  return active ? dynamic_cast<app::view::CZephonView*>(active->widget()) : nullptr;
}

// Texts cut off by their control: a label narrower than its text, a button
// narrower than its text and its margins (push buttons ask for a minimum
// width of the style's beyond that, which is not text cut off).
int Clipped(const QWidget* window, const char* name) {
  int clipped = 0;
  const auto check = [&](const QWidget* control, const QString& text, int needed) {
    if (needed <= control->width() + 1) return;
    std::fprintf(stderr, "%s: \"%s\" needs %d pixels, has %d\n", name, text.toUtf8().constData(),
                 needed, control->width());
    ++clipped;
  };
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    if (label->wordWrap() || label->text().isEmpty()) continue;
    check(label, label->text(), label->sizeHint().width());
  }
  for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (button->text().isEmpty()) continue;
    QString shown = button->text();
    shown.remove('&');
    const int textWidth = button->fontMetrics().horizontalAdvance(shown);
    if (qobject_cast<const QPushButton*>(button)) {
      check(button, button->text(), textWidth + 8);
    } else {
      check(button, button->text(), button->sizeHint().width());
    }
  }
  return clipped;
}

// Brings the window forward as a user's click would: a window manager may
// refuse a program's own request while a tool window has the focus.
void Activate(QWidget* window, QWidget* focus) {
  window->activateWindow();
  QTest::qWait(100);
  if (QApplication::activeWindow() != window)
    QProcess::execute("xdotool", {"windowactivate", "--sync", QString::number(window->winId())});
  QElapsedTimer clock;
  clock.start();
  while (QApplication::activeWindow() != window && clock.elapsed() < 5000) QTest::qWait(20);
  if (QApplication::activeWindow() != window) std::fprintf(stderr, "the window is not active\n");
  focus->setFocus();
}

// The window is shown and lies on the screen.
bool OnScreen(const QWidget* window, const char* name) {
  // The client area: a window manager may let a border stand a pixel off.
  const bool shown = window && window->isVisible() &&
                     window->screen()->geometry().contains(
                         QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
  if (!shown) std::fprintf(stderr, "%s is not on the screen\n", name);
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s screenshot-folder\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  app::shell::CZephonApp application(argc, argv);
  app::shell::AppContext context;
  application.SetDocumentFactories(
      [] { return std::make_unique<app::CZephonDoc>(); },
      [](framework::ui::Document* document) { return new app::view::CZephonView(document); });
  if (!application.InitInstance(app::shell::CommandLine{})) return 1;
  app::shell::CMainFrame* frame = application.MainFrame();
  frame->setGeometry(0, 0, 820, 640);
  if (!QTest::qWaitForWindowExposed(frame)) return 1;
  app::view::CZephonView* view = ActiveView(frame);
  if (!view || !WaitComplete(view)) {
    std::fprintf(stderr, "the new document's picture did not come\n");
    return 1;
  }
  auto* tools = dynamic_cast<app::tools::ProgramTools*>(&app::Tools());
  if (!tools) return 1;
  framework::ui::CommandActions* actions = application.Actions();
  int failures = 0;

  // Keys through the main window's shortcuts.
  Activate(frame, view);
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  QTest::qWait(200);
  QDialog* status = tools->Status().GetWindow();
  if (status) {
    status->move(840, 0);
    QTest::mouseClick(tools->Status().GetItem(app::tools::StatusDialog::kInfoButtonId),
                      Qt::LeftButton);
  }
  Activate(frame, view);
  QTest::keyClick(view, Qt::Key_I, Qt::ControlModifier);
  QTest::qWait(200);
  QDialog* iterations = tools->Iterations().GetWindow();
  if (iterations) iterations->move(10, 660);
  actions->Action(+app::Cmd::kSetLocation)->trigger();
  QTest::qWait(200);
  QDialog* location = tools->Location().GetWindow();
  if (location) location->move(520, 660);

  // The point under the mouse, read by the status window's timer.
  QTest::mouseMove(view, QPoint(view->width() / 2, view->height() / 4));
  QTest::qWait(100);
  QTest::mouseMove(view, QPoint(view->width() / 3, view->height() / 2));
  QTest::qWait(600);
  const std::string count =
      status ? static_cast<QLabel*>(tools->Status().GetItem(app::tools::StatusDialog::kCountId))
                   ->text()
                   .toStdString()
             : "";
  std::printf("under the mouse: count \"%s\"\n", count.c_str());
  if (count.empty()) {
    std::fprintf(stderr, "the status window shows no count under the mouse\n");
    ++failures;
  }
  QTest::qWait(300);
  frame->screen()->grabWindow(0).toImage().save(QString::fromStdString(folder + "/tools.png"));
  failures += !OnScreen(status, "status") + !OnScreen(iterations, "iteration control") +
              !OnScreen(location, "location");
  if (status) failures += Clipped(status, "status");
  if (iterations) failures += Clipped(iterations, "iteration control");
  if (location) failures += Clipped(location, "location");

  // A Julia duplicate and its seed window.
  Activate(frame, view);
  QTest::keyClick(view, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::qWait(300);
  app::view::CZephonView* julia = ActiveView(frame);
  if (julia && julia != view) {
    WaitComplete(julia);
    julia->setFocus();
    QTest::keyClick(julia, Qt::Key_J, Qt::ControlModifier);
    QTest::qWait(200);
  }
  QDialog* seed = tools->Seed().GetWindow();
  if (seed) seed->move(840, 540);
  // The size dialog, modal: read back while it runs, then cancelled.
  QTimer::singleShot(500, [&] {
    auto* size = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!size) {
      std::fprintf(stderr, "the size dialog did not open\n");
      ++failures;
      return;
    }
    size->move(10, 560);
    QTest::qWait(300);
    frame->screen()->grabWindow(0).toImage().save(
        QString::fromStdString(folder + "/seed_size.png"));
    failures += !OnScreen(size, "fractal size") + Clipped(size, "fractal size");
    size->reject();
  });
  actions->Action(+app::Cmd::kFractalSize)->trigger();
  failures += !OnScreen(seed, "Julia seed");
  if (seed) failures += Clipped(seed, "Julia seed");

  // The automatic explorer, modal outside advanced mode: read back while it
  // runs with its saving controls on, then closed.
  QTimer::singleShot(500, [&] {
    app::tools::AutoExplore& explorer = tools->Explorer();
    QDialog* window = explorer.GetWindow();
    if (!window || QApplication::activeModalWidget() != window) {
      std::fprintf(stderr, "the automatic explorer did not open\n");
      ++failures;
      return;
    }
    window->move(10, 560);
    QTest::mouseClick(explorer.GetItem(app::tools::AutoExplore::kAutosave), Qt::LeftButton);
    QTest::qWait(300);
    frame->screen()->grabWindow(0).toImage().save(
        QString::fromStdString(folder + "/auto_explorer.png"));
    failures += !OnScreen(window, "auto explorer") + Clipped(window, "auto explorer");
    window->reject();
  });
  actions->Action(+app::Cmd::kAutoExplorer)->trigger();
  std::printf("%d failures; screenshots in %s\n", failures, folder.c_str());
  application.ExitInstance();
  return failures == 0 ? 0 : 1;
}
