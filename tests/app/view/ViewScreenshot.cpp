// Starts the explorer with its own documents and views on a real X server,
// waits for the new document's picture to complete, and reads back what the
// server shows. Writes the screenshot to the path given and exits 0 when the
// view on the screen shows the display bitmap pixel for pixel and that
// picture is the classic set (black inside, several colours outside).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>

#include "app/CZephonDoc.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CZephonApp.h"
#include "app/view/CZephonView.h"
#include "engine/IterDataBase.h"
#include "framework/ui/BitmapDrawing.h"

using namespace app::shell;
using namespace app::view;

namespace {

// Pixels of the screen that differ from the picture, and the colours shown.
int Differing(const QImage& screen, const QImage& picture, int w, int h, std::set<QRgb>* colours) {
  int wrong = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const QRgb shown = screen.pixel(x, y) & 0xffffff;
      if (shown != (picture.pixel(x, y) & 0xffffff)) ++wrong;
      if (colours) colours->insert(shown);
    }
  }
  return wrong;
}

bool WaitComplete(app::view::CZephonView* view) {
  QElapsedTimer clock;
  clock.start();
  while (!view->GetDocument()->Grid()->IsComplete() && clock.elapsed() < 60000) QTest::qWait(50);
  QTest::qWait(300);
  return view->GetDocument()->Grid()->IsComplete();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s screenshot.png\n", argv[0]);
    return 2;
  }
  app::shell::CZephonApp application(argc, argv);
  application.SetDocumentFactories(
      [] { return std::make_unique<app::CZephonDoc>(); },
      [](framework::ui::Document* document) { return new app::view::CZephonView(document); });
  if (!application.InitInstance(app::shell::CommandLine{})) return 1;
  app::shell::CMainFrame* frame = application.MainFrame();
  frame->setGeometry(0, 0, 800, 600);
  if (!QTest::qWaitForWindowExposed(frame)) return 1;

  const QList<QMdiSubWindow*> children = frame->GetMdiArea()->subWindowList();
  auto* view = children.size() == 1
                   ? dynamic_cast<app::view::CZephonView*>(children.front()->widget())
                   : nullptr;
  if (!view) {
    std::fprintf(stderr, "the new document's view is missing\n");
    return 1;
  }
  if (!WaitComplete(view)) {
    std::fprintf(stderr, "the picture did not complete\n");
    return 1;
  }

  const QRect where(view->mapToGlobal(QPoint(0, 0)), view->size());
  const QImage screen = view->screen()->grabWindow(0).toImage().copy(where);
  const QImage whole = frame->screen()->grabWindow(0).toImage().copy(
      QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size()));
  whole.save(argv[1]);
  const QImage picture = framework::ui::BitmapImage(view->DisplayBitmap());
  std::set<QRgb> colours;
  const int w = std::min(screen.width(), picture.width());
  const int h = std::min(screen.height(), picture.height());
  const int wrong = Differing(screen, picture, w, h, &colours);
  // The middle of the picture's left half lies inside the set on the
  // default frame; its corner lies outside.
  const bool insideBlack = (screen.pixel(w * 2 / 5, h / 2) & 0xffffff) == 0;
  const bool cornerColoured = (screen.pixel(0, 0) & 0xffffff) != 0;
  std::printf("%d of %d pixels differ; %zu colours; inside %s, corner %s; screenshot in %s\n",
              wrong, w * h, colours.size(), insideBlack ? "black" : "not black",
              cornerColoured ? "coloured" : "black", argv[1]);

  // A double-click zooms in by 2 through the animation; the finished picture
  // is again what the screen shows.
  QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(w / 3, h / 2));
  const bool zoomed = WaitComplete(view) && view->GetDocument()->Location().zoomCount > 0.9;
  const QImage after = view->screen()->grabWindow(0).toImage().copy(where);
  const int wrongAfter =
      Differing(after, framework::ui::BitmapImage(view->DisplayBitmap()), w, h, nullptr);
  std::printf("after a double-click: zoom count %.2f, %d pixels differ\n",
              view->GetDocument()->Location().zoomCount, wrongAfter);

  // The bare keys act while the view has the focus: "=" zooms in about the
  // centre, "-" out again, through the command route.
  frame->activateWindow();
  view->setFocus();
  if (!QTest::qWaitForWindowActive(frame)) std::fprintf(stderr, "the window is not active\n");
  QTest::qWait(100);
  const double before = view->GetDocument()->Location().zoomCount;
  QTest::keyClick(view, Qt::Key_Equal);
  const double afterIn = view->GetDocument()->Location().zoomCount;
  WaitComplete(view);
  QTest::keyClick(view, Qt::Key_Minus);
  const double afterOut = view->GetDocument()->Location().zoomCount;
  WaitComplete(view);
  const bool keysZoom =
      std::fabs(afterIn - before - 1) < 1e-6 && std::fabs(afterOut - before) < 1e-6;
  std::printf("keys: zoom count %.2f, then %.2f, then %.2f\n", before, afterIn, afterOut);

  // The document saved and opened again: the new window takes the picture's
  // size, so its grid is no virtual screen.
  const QString saved = QDir::temp().filePath(
      QStringLiteral("kelvane-view-%1.kv").arg(QCoreApplication::applicationPid()));
  const bool wrote = view->GetDocument()->OnSaveDocument(saved.toStdString());
  auto* opened = dynamic_cast<app::CZephonDoc*>(application.OpenDocumentFile(saved.toStdString()));
  bool reopened = false;
  if (wrote && opened && !opened->GetViews().empty()) {
    auto* openedView = dynamic_cast<app::view::CZephonView*>(opened->GetViews().front());
    const QSize picture(view->DisplayBitmap().width, view->DisplayBitmap().height);
    const bool settled =
        QTest::qWaitFor([&] { return openedView && openedView->size() == picture; }, 5000);
    if (!settled) std::fprintf(stderr, "the reopened window did not settle\n");
    const auto* grid = static_cast<const engine::IterDataBase*>(opened->Grid());
    reopened =
        openedView && !grid->VirtualScreen() &&
        openedView->size() == QSize(view->DisplayBitmap().width, view->DisplayBitmap().height) &&
        openedView->DisplayBitmap().width == view->DisplayBitmap().width;
    std::printf("reopened: %dx%d window, virtual screen %s\n", openedView->width(),
                openedView->height(), grid->VirtualScreen() ? "on" : "off");
  }
  QFile::remove(saved);
  application.ExitInstance();
  return keysZoom && reopened && wrote && wrong == 0 && colours.size() > 8 && insideBlack &&
                 cornerColoured && zoomed && wrongAfter == 0
             ? 0
             : 1;
}
