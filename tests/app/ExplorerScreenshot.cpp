// Starts the explorer on a real X server and reads back what the server
// shows: the main window with its menus, tool bar, status bar and a new
// document's frame. Writes the screenshot to the path given and exits 0 when
// the screen shows what the windows drew and the document's frame is there.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <cstdio>

#include "app/shell/CMainFrame.h"
#include "app/shell/CZephonApp.h"

using namespace app::shell;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s screenshot.png\n", argv[0]);
    return 2;
  }
  app::shell::CZephonApp application(argc, argv);
  if (!application.InitInstance(app::shell::CommandLine{})) return 1;
  app::shell::CMainFrame* frame = application.MainFrame();
  // No window manager runs: the window lands where it is put.
  frame->setGeometry(0, 0, 800, 600);
  if (!QTest::qWaitForWindowExposed(frame)) return 1;
  QTest::qWait(300);

  const QList<QMdiSubWindow*> children = frame->GetMdiArea()->subWindowList();
  if (children.size() != 1 || !children.front()->isVisible()) {
    std::fprintf(stderr, "the new document's frame is missing\n");
    return 1;
  }
  const QRect where(frame->mapToGlobal(QPoint(0, 0)), frame->size());
  const QImage screen = frame->screen()->grabWindow(0).toImage().copy(where);
  screen.save(argv[1]);
  const QImage drawn = frame->grab().toImage().convertToFormat(screen.format());
  int wrong = 0;
  for (int y = 0; y < where.height(); ++y)
    for (int x = 0; x < where.width(); ++x)
      if ((screen.pixel(x, y) & 0xffffff) != (drawn.pixel(x, y) & 0xffffff)) ++wrong;
  // The document's frame stands out from the work area behind it.
  const QPoint title = children.front()->mapTo(frame, QPoint(children.front()->width() / 2, 2));
  const QPoint behind = frame->GetMdiArea()->mapTo(
      frame, QPoint(frame->GetMdiArea()->width() - 3, frame->GetMdiArea()->height() - 3));
  const bool frameShows = screen.pixel(title) != screen.pixel(behind);
  std::printf("%d of %d pixels differ from what was drawn; frame %s; screenshot in %s\n", wrong,
              where.width() * where.height(), frameShows ? "shows" : "missing", argv[1]);
  application.ExitInstance();
  return wrong == 0 && frameShows ? 0 : 1;
}
