// A whole session with the explorer on a real X server, as a person has it:
// the first picture of a new document, a right double-click out, four
// double-clicks and two wheel notches into the classic set's seahorse valley,
// a rotating drag, two undos and a save through the file dialog. Then the checks that do not trust
// the view:
//   - the saved location against session_oracle.py, which replays the same
//     clicks with exact rationals;
//   - the screen (read back from the X server) against the view's picture at
//     every step, and the final picture against a headless render of the
//     saved file by the engine alone (a pixel may differ only where one of
//     the two calculations guessed a cell wrong);
//   - the view printed to PDF and rasterised by poppler against the screen.
// Last, the saved file opened again (Ctrl+O), in a window of its size and in
// a maximised one, must come back with the saved location, limit and
// picture; Ctrl+Shift+Z redoes the undone notch, and closing the changed
// window asks whether to save it.
//
// usage: explorer_session <output folder> <session_oracle.py>
// Writes session.json, session.kv, the screenshots and the printed page into
// the folder; exits 0 when every check passed.
#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSize>
#include <QPrinter>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptedFileDialogs.h"
#include "ScriptedUserMessages.h"
#include "TestSettingsStore.h"
#include "app/CZephonDoc.h"
#include "app/Commands.h"
#include "app/MandBitmap.h"
#include "app/MouseActionTable.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CZephonApp.h"
#include "app/view/CZephonView.h"
#include "app/view/ViewPrinting.h"
#include "engine/CalcThreadPool.h"
#include "engine/Calculator.h"
#include "engine/FractalLocation.h"
#include "engine/HomeWork.h"
#include "engine/IterDataBase.h"
#include "engine/IterDataHolder.h"
#include "engine/PluginInfo.h"
#include "engine/VariousSettings.h"
#include "engine/ViewSink.h"
#include "framework/BmpFile.h"
#include "framework/ChunkList.h"
#include "framework/MemIOFile.h"
#include "framework/StreamIOFile.h"
#include "framework/ui/BitmapDrawing.h"
#include "framework/ui/CommandActions.h"

using namespace app::shell;
using namespace app::view;

namespace {

namespace fs = std::filesystem;

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

// Runs the event loop until done() holds or the deadline passes; false when
// it does. The deadline is generous: a loaded machine can take seconds over
// a window or a repaint.
bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(20);
  }
  return true;
}

// The explorer with its window, its one view and a count of the view's
// completed calculations (message 0x501).
struct Explorer {
  app::shell::CZephonApp* application = nullptr;
  app::shell::CMainFrame* frame = nullptr;
  app::view::CZephonView* view = nullptr;
  int completions = 0;

  app::CZephonDoc* Doc() const { return view->GetDocument(); }
  int Width() const { return view->DisplayBitmap().width; }
  int Height() const { return view->DisplayBitmap().height; }

  // Until the picture is complete and its 0x501 has been handled after
  // `since` completions, and the view has put its preview away.
  bool WaitComplete(int since, int timeoutMs = 120000) {
    return WaitFor([&] { return completions > since && Doc()->Grid()->IsComplete(); }, timeoutMs) &&
           WaitFor([&] { return !view->PreviewImage(); }) && Doc()->Grid()->IsComplete();
  }
};

// What the X server shows of the view.
QImage ScreenOfView(const app::view::CZephonView& view) {
  const QRect where(view.mapToGlobal(QPoint(0, 0)), view.size());
  return view.screen()->grabWindow(0).toImage().copy(where).convertToFormat(QImage::Format_RGB32);
}

int CountDifferences(const QImage& a, const QImage& b, int width, int height) {
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff)) ++wrong;
  return wrong;
}

// A picture of `grid`'s proportions within a pixel, as large as fits `room`.
bool InProportion(QSize shown, QSize grid, QSize room) {
  const int64_t slack = std::max(grid.width(), grid.height());
  return std::abs(int64_t(shown.width()) * grid.height() -
                  int64_t(shown.height()) * grid.width()) <= slack &&
         shown.width() <= room.width() && shown.height() <= room.height() &&
         (shown.width() == room.width() || shown.height() == room.height());
}

int CountColours(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y) & 0xffffff);
  return int(colours.size());
}

// The screen shows the view's picture pixel for pixel, and that picture is
// a picture: many colours, not a blank or black window. Returns the screen.
QImage CheckScreen(Explorer& explorer, const fs::path& folder, const std::string& name) {
  const QImage picture = framework::ui::BitmapImage(explorer.view->DisplayBitmap())
                             .convertToFormat(QImage::Format_RGB32);
  const int w = std::min(explorer.view->width(), picture.width());
  const int h = std::min(explorer.view->height(), picture.height());
  // The server may still be taking the last repaint on a busy machine.
  QImage screen;
  int wrong = 0;
  WaitFor([&] {
    screen = ScreenOfView(*explorer.view);
    wrong = CountDifferences(screen, picture, w, h);
    return wrong == 0;
  });
  screen.save(QString::fromStdString((folder / (name + ".png")).string()));
  const int colours = CountColours(screen);
  Check(wrong == 0 && w == explorer.Width() && h == explorer.Height(),
        name + ": the screen shows the view's " + std::to_string(w) + "x" + std::to_string(h) +
            " picture (" + std::to_string(wrong) + " pixels differ)");
  Check(colours >= 40, name + ": " + std::to_string(colours) + " distinct colours on the screen");
  return screen;
}

// The pixel of the view nearest the complex point, on the document's frame.
QPoint Aim(Explorer& explorer, double x, double y) {
  int column = 0, row = 0;
  explorer.Doc()->Location().ComplexToPixelFloat(x, y, column, row);
  const engine::IterDataBase* grid = static_cast<engine::IterDataBase*>(explorer.Doc()->Grid());
  return QPoint(column * explorer.Width() / grid->Width(),
                row * explorer.Height() / grid->Height());
}

void SendWheel(app::view::CZephonView* view, QPoint at, int delta) {
  QWheelEvent event(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &event);
}

// The saved document rendered again by the engine alone: its formula, its
// location and its iteration settings read from the file, every cell
// calculated afresh by a pool of its own into a palette bitmap.
class DoneSink : public engine::ViewSink {
 public:
  void invalidate(const framework::PixelRect&, bool) override {}
  void postCalculationDone() override { done = true; }
  void updateNow() override {}
  std::atomic<bool> done{false};
};

// values gets every cell's value, inside read as -1.
bool RenderSavedDocument(const fs::path& path, app::MandBitmap& into, std::vector<int>* values) {
  framework::StreamIOFile file(path.c_str(), framework::AbstractFile::kModeRead);
  framework::Bitmap picture;
  std::vector<uint8_t> block;
  if (file.error || !framework::ReadBmpStream(&file, &picture, &block) || block.empty())
    return false;
  framework::MemIOFile memory(block.data(), block.size());
  framework::ChunkList list(&memory, framework::MakeTag("MAND"), true);
  if (!list.valid) return false;

  engine::Calculator calculator;
  calculator.SelectDefault();
  calculator.info->ReadCalcChunk(list);
  engine::FractalLocation location;
  location.SetGridSize(picture.width, picture.height);
  location.ReadChunk(list);
  engine::IterDataHolder holder;
  holder.Create(calculator.info->modeSettings[calculator.info->mode & 1].startIterations);
  holder.Current()->Resize(picture.width, picture.height);
  const int bits = location.precisionBits;
  holder.Current()->SetPrecision(bits, calculator.info->extraBits, calculator.UsesFixedPoint(bits),
                                 true);
  engine::ReadIterationChunk(&list, holder.Current());
  // Only the settings are taken: every cell is calculated again.
  engine::IterDataInterface* grid = holder.Current();
  grid->ResetCells();

  into.Create(picture.width, picture.height, 1);
  const engine::PluginInfo& info = *calculator.info;
  grid->SetSymmetry(info.reflectTypes[info.mode & 1], location.symmetryRow, location.symmetryColumn,
                    &into);
  DoneSink sink;
  engine::HomeWork work;
  work.gridHolder = &holder;
  work.calculator = &calculator;
  work.location = &location;
  work.view = &sink;
  work.displayBitmap = &into;
  engine::CalcThreadPool pool(3);
  pool.StartThreads();
  static_cast<engine::IterDataBase*>(grid)->SetWorkerCount(3);
  pool.AssignHomeWork(&work, false, 1.0);
  QElapsedTimer clock;
  clock.start();
  while (!sink.done && clock.elapsed() < 120000) QTest::qWait(20);
  pool.StopHomeWork(&work);
  values->clear();
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      values->push_back(std::max(holder.Current()->CellValue(x, y), -1));
  return sink.done && holder.Current()->IsComplete();
}

// The exact count of a cell of the document's grid, inside as -1.
int ExactValue(app::CZephonDoc& doc, int x, int y) {
  const int limit = static_cast<engine::IterDataBase*>(doc.Grid())->EffectiveLimit();
  const int count =
      doc.GetCalculator().CalcCell(doc.Location(), x, y, doc.Location().precisionBits, limit);
  return count >= limit ? -1 : count;
}

// The view printed at 100 %, at the page's corner, on a PDF page at the
// screen's resolution just large enough for its picture (whole points),
// rasterised by poppler at the same resolution: one pixel a grid pixel.
QImage PrintViewToPdf(app::view::CZephonView& view, const fs::path& folder) {
  const fs::path pdf = folder / "printed.pdf";
  const int dpi = int(std::lround(app::view::ScreenDotsPerInch(&view)));
  app::view::PrintSettings settings;
  settings.center = false;
  app::view::StorePrintSettings(settings);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf.string()));
  printer.setResolution(dpi);
  const auto points = [dpi](int pixels) { return (pixels * 72 + dpi - 1) / dpi; };
  printer.setPageSize(QPageSize(QSize(points(view.GridWidth()), points(view.GridHeight())),
                                QString(), QPageSize::ExactMatch));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  if (!app::view::PrintTo(printer, view)) return QImage();
  const fs::path prefix = folder / "printed";
  // Poppler's cairo backend: its Splash one (pdftoppm) runs the page's
  // colours through the sRGB profile Qt embeds and moves them a few levels.
  const std::string command = "pdftocairo -r " + std::to_string(dpi) + " -png -singlefile '" +
                              pdf.string() + "' '" + prefix.string() + "'";
  if (std::system(command.c_str()) != 0) return QImage();
  return QImage(QString::fromStdString(prefix.string() + ".png"))
      .convertToFormat(QImage::Format_RGB32);
}

std::string Json(QPoint p) {
  return "[" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + "]";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <output folder> <session_oracle.py>\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  const std::string oracle = argv[2];
  fs::create_directories(folder);
  const fs::path saved = folder / "session.kv";
  fs::remove(saved);

  // A settings store of its own: the windows' places, the recent files and
  // the settings written at exit stay out of the other tests' way.
  TestSettingsStore settings;
  app::shell::CZephonApp application(argc, argv);
  application.SetDocumentFactories(
      [] { return std::make_unique<app::CZephonDoc>(); },
      [](framework::ui::Document* document) { return new app::view::CZephonView(document); });
  framework::ui::ScriptedFileDialogs dialogs;
  framework::ui::SetDefaultFileDialogs(&dialogs);
  if (!application.InitInstance(app::shell::CommandLine{})) return 1;

  Explorer explorer;
  explorer.application = &application;
  explorer.frame = application.MainFrame();
  // No window manager runs: the window lands where it is put.
  explorer.frame->setGeometry(0, 0, 1000, 740);
  if (!QTest::qWaitForWindowExposed(explorer.frame)) return 1;
  explorer.frame->activateWindow();
  if (!QTest::qWaitForWindowActive(explorer.frame)) std::printf("note: the window is not active\n");
  const QList<QMdiSubWindow*> children = explorer.frame->GetMdiArea()->subWindowList();
  explorer.view = children.size() == 1
                      ? dynamic_cast<app::view::CZephonView*>(children.front()->widget())
                      : nullptr;
  if (!explorer.view) {
    std::fprintf(stderr, "the new document's view is missing\n");
    return 1;
  }
  app::view::CZephonView* view = explorer.view;
  view->SetCalculationDoneHook([&explorer] { ++explorer.completions; });
  view->setFocus();

  // The oracle knows the default tables: a left double-click zooms in by two
  // about the clicked pixel, Ctrl and the left button rotate.
  Check(app::LeftMouseActions.actions[app::kDoubleClickEntry] == 0 &&
            app::LeftMouseActions.actions[2] == app::kRotateFractal &&
            engine::ProgramSettings().zoomDest == 0,
        "the default mouse tables and zoom destination are in effect");

  // The session log the oracle replays: what the user did, in view pixels.
  std::vector<std::string> steps;

  Check(explorer.WaitComplete(-1), "the first picture completes");
  const int width = explorer.Width(), height = explorer.Height();
  const auto* grid = static_cast<engine::IterDataBase*>(explorer.Doc()->Grid());
  Check(grid->Width() == width && grid->Height() == height,
        "the grid has the picture's size " + std::to_string(width) + "x" + std::to_string(height));
  CheckScreen(explorer, folder, "1-first-picture");

  // A right double-click zooms out by two about the centre, wherever it is;
  // the old picture shrinks into the frame the workers already fill.
  {
    const QPoint at(width / 4, height / 4);
    const int before = explorer.completions;
    QTest::mouseDClick(view, Qt::RightButton, Qt::NoModifier, at);
    steps.push_back("{\"double_click\": " + Json(at) + ", \"button\": \"right\"}");
    Check(explorer.WaitComplete(before), "the right double-click's picture completes");
    CheckScreen(explorer, folder, "1b-zoomed-out");
  }

  // Four double-clicks, each on the seahorse valley's spiral as it now shows.
  const double targetX = -0.7436438870, targetY = 0.1318259042;
  for (int i = 0; i < 4; ++i) {
    const QPoint at = Aim(explorer, targetX, targetY) + QPoint(3 * i - 4, 2 - i);
    const int before = explorer.completions;
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, at);
    steps.push_back("{\"double_click\": " + Json(at) + ", \"button\": \"left\"}");
    Check(explorer.WaitComplete(before),
          "double-click " + std::to_string(i + 1) + " at " + Json(at) + " completes its picture");
  }
  CheckScreen(explorer, folder, "2-four-double-clicks");

  // Two notches of the wheel forward at the spiral.
  for (int i = 0; i < 2; ++i) {
    const QPoint at = Aim(explorer, targetX, targetY) + QPoint(5, -3 * i);
    QTest::mouseMove(view, at);
    const int before = explorer.completions;
    SendWheel(view, at, 120);
    steps.push_back("{\"wheel\": 120, \"at\": " + Json(at) + "}");
    Check(explorer.WaitComplete(before),
          "wheel notch " + std::to_string(i + 1) + " at " + Json(at) + " completes its picture");
  }
  const double zoomBeforeRotation = explorer.Doc()->Location().zoomCount;
  CheckScreen(explorer, folder, "3-two-wheel-notches");

  // Ctrl and the left button rotate (the left table's "CtrlClick"): a drag a
  // quarter of the way round the centre.
  {
    const QPoint centre(width / 2, height / 2);
    const int radius = std::min(width, height) / 3;
    const QPoint start = centre + QPoint(radius, 0);
    const int before = explorer.completions;
    QTest::mousePress(view, Qt::LeftButton, Qt::ControlModifier, start);
    for (int k = 1; k <= 9; ++k) {
      const double angle = -k * M_PI / 18;  // up the screen, so anticlockwise as shown
      QTest::mouseMove(view, centre + QPoint(int(std::lround(radius * std::cos(angle))),
                                             int(std::lround(radius * std::sin(angle)))));
      QTest::qWait(20);
    }
    const QPoint end = centre + QPoint(0, -radius);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ControlModifier, end);
    steps.push_back("{\"rotate_drag\": [" + Json(start) + ", " + Json(end) + "]}");
    const double rotation = explorer.Doc()->Location().rotation;
    Check(std::abs(std::abs(rotation) - M_PI / 2) < 0.02,
          "the drag rotated the picture by a quarter turn (" + std::to_string(rotation) + ")");
    framework::ui::CommandActions* actions = application.Actions();
    actions->UpdateAction(+app::Cmd::kEditUndo);
    const QString undoText = actions->Action(+app::Cmd::kEditUndo)->text();
    Check(undoText == "&Undo Rotate\tCtrl+Z" && actions->Action(+app::Cmd::kEditUndo)->isEnabled(),
          "the Edit menu offers " + undoText.toStdString());
    Check(explorer.WaitComplete(before), "the rotated picture completes");
    CheckScreen(explorer, folder, "4-rotated");
  }

  // Ctrl+Z twice, as keys: the rotation and the second wheel notch go.
  for (int i = 0; i < 2; ++i) {
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    steps.push_back("{\"undo\": 1}");
  }
  {
    const engine::FractalLocation& location = explorer.Doc()->Location();
    Check(location.CurrentStep() - location.UndoBottom() == 6 && location.rotation == 0.0,
          "two undos leave six steps and an upright frame");
    Check(std::abs(location.zoomCount - (zoomBeforeRotation - 1)) < 1e-9,
          "the undone wheel notch takes one doubling back");
  }
  Check(explorer.WaitComplete(explorer.completions), "the picture after the undos completes");
  const QImage final = CheckScreen(explorer, folder, "5-after-undo");

  {
    framework::Bitmap painted;
    painted.SetPaletteMode(true);
    painted.Create(width, height, 1);
    view->PaintWholeGrid(painted);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (painted.GetRow(y)[x] != view->DisplayBitmap().GetRow(y)[x]) {
          if (wrong < 10)
            std::printf("cell (%d,%d): grid paints %d, picture has %d\n", x, y,
                        painted.GetRow(y)[x], view->DisplayBitmap().GetRow(y)[x]);
          ++wrong;
        }
    Check(wrong == 0,
          "the grid's cells paint the picture shown (" + std::to_string(wrong) + " differ)");
  }

  // The status bar says where the window is: four doublings in, and its size.
  {
    const std::string zooms = explorer.frame->PaneText(2).toStdString();
    const std::string size = explorer.frame->PaneText(3).toStdString();
    const std::string wantedSize = "W: " + std::to_string(width) + "  H: " + std::to_string(height);
    Check(zooms == "4.00 Zooms" && size == wantedSize,
          "the status bar shows \"" + zooms + "\" and \"" + size + "\"");
  }

  // Ctrl+S: an untitled document asks for its file.
  dialogs.Answer(saved.string());
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  Check(fs::exists(saved) && !explorer.Doc()->IsModified(),
        "Ctrl+S saved the document to " + saved.string());
  Check(explorer.WaitComplete(explorer.completions - 1), "the picture is complete after saving");

  {
    std::ofstream log(folder / "session.json");
    log << "{\"width\": " << width << ", \"height\": " << height << ", \"steps\": [\n  ";
    for (size_t i = 0; i < steps.size(); ++i) log << (i ? ",\n  " : "") << steps[i];
    log << "\n]}\n";
  }
  const std::string command = "/usr/bin/python3 '" + oracle + "' '" +
                              (folder / "session.json").string() + "' '" + saved.string() + "'";
  Check(std::system(command.c_str()) == 0, "the saved location is the one the clicks lead to");

  // The saved document rendered by the engine alone shows what the screen shows.
  {
    app::MandBitmap rendered;
    std::vector<int> values;
    Check(RenderSavedDocument(saved, rendered, &values), "the saved document renders headless");
    const QImage image = framework::ui::BitmapImage(rendered).convertToFormat(QImage::Format_RGB32);
    image.save(QString::fromStdString((folder / "6-headless-render.png").string()));
    // Both pictures come from several workers guessing cells from the
    // neighbours already calculated, which depends on the order in which the
    // workers get there, and some guesses are wrong (see the disabled guessing
    // test): a pixel may differ only where one of the two guessed wrong, and
    // at most one in 1000 may (a wrong frame or mapping changes far more).
    int differ = 0, unexplained = 0;
    if (image.size() == QSize(width, height) && int(values.size()) == width * height) {
      app::CZephonDoc& doc = *explorer.Doc();
      for (int y = 0; y < height && differ <= width * height / 1000; ++y) {
        for (int x = 0; x < width; ++x) {
          if ((final.pixel(x, y) & 0xffffff) == (image.pixel(x, y) & 0xffffff)) continue;
          ++differ;
          const int exact = ExactValue(doc, x, y);
          unexplained += values[size_t(y) * width + x] == exact &&
                         std::max(doc.Grid()->CellValue(x, y), -1) == exact;
        }
      }
    } else {
      differ = width * height;
    }
    Check(differ <= width * height / 1000 && unexplained == 0,
          "the headless render of the saved file equals the screen but for wrong guesses (" +
              std::to_string(differ) + " pixels differ, " + std::to_string(unexplained) +
              " without a wrong guess)");
  }

  // Printed to PDF through the view, read back by poppler.
  if (std::system("command -v pdftocairo > /dev/null") == 0) {
    const QImage page = PrintViewToPdf(*view, folder);
    const int wrong = page.width() >= width && page.height() >= height
                          ? CountDifferences(final, page, width, height)
                          : width * height;
    Check(!page.isNull() && wrong == 0, "the printed page shows the screen's picture (" +
                                            std::to_string(wrong) + " pixels differ, page " +
                                            std::to_string(page.width()) + "x" +
                                            std::to_string(page.height()) + ")");
  } else {
    std::printf("skip: no pdftocairo\n");
  }

  // Ctrl+O: the saved file opens in a second window of the same size that
  // shows the same picture at once, at the same place.
  {
    dialogs.Answer(saved.string());
    QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
    WaitFor([&] { return explorer.frame->GetMdiArea()->subWindowList().size() == 2; });
    const QList<QMdiSubWindow*> windows = explorer.frame->GetMdiArea()->subWindowList();
    app::view::CZephonView* reopened =
        windows.size() == 2 ? dynamic_cast<app::view::CZephonView*>(windows.back()->widget())
                            : nullptr;
    Check(reopened && reopened != view, "Ctrl+O opened the saved file in a second window");
    if (reopened) {
      app::CZephonDoc* doc = reopened->GetDocument();
      const QImage shown = framework::ui::BitmapImage(reopened->DisplayBitmap())
                               .convertToFormat(QImage::Format_RGB32);
      shown.save(QString::fromStdString((folder / "8-reopened.png").string()));
      const int wrong = shown.size() == QSize(width, height)
                            ? CountDifferences(final, shown, width, height)
                            : width * height;
      Check(wrong == 0 && doc->Grid()->IsComplete() && !doc->IsModified(),
            "the opened document shows the saved picture, complete (" + std::to_string(wrong) +
                " pixels differ)");
      engine::FractalLocation& a = explorer.Doc()->Location();
      engine::FractalLocation& b = doc->Location();
      // Read back from the numbers the file holds, the frame agrees with the
      // saved one far below a double's precision.
      bool same = a.precisionBits == b.precisionBits && a.gridWidth == b.gridWidth &&
                  a.gridHeight == b.gridHeight && a.symmetryRow == b.symmetryRow &&
                  a.symmetryColumn == b.symmetryColumn &&
                  std::abs(a.zoomCount - b.zoomCount) < 1e-12;
      for (int k = 0; k < engine::FractalLocation::kApproximations; ++k)
        same = same && std::abs(a.approximations[k] - b.approximations[k]) <=
                           1e-15 * std::abs(a.approximations[k]);
      Check(same && !reopened->VirtualScreen(),
            "the opened document has the saved location, on a grid of the window's size");
    }
  }

  // Once more into a maximised window, larger than the picture: the grid keeps
  // the saved size on a virtual screen, with the saved limit, and calculates
  // the saved picture again (the file holds no cells).
  {
    const QList<QMdiSubWindow*> before = explorer.frame->GetMdiArea()->subWindowList();
    before.back()->showMaximized();
    WaitFor([&] { return before.back()->isMaximized(); });
    dialogs.Answer(saved.string());
    QTest::keyClick(before.back()->widget(), Qt::Key_O, Qt::ControlModifier);
    WaitFor([&] { return explorer.frame->GetMdiArea()->subWindowList().size() > before.size(); });
    const QList<QMdiSubWindow*> windows = explorer.frame->GetMdiArea()->subWindowList();
    auto* maximised = windows.size() == 3
                          ? dynamic_cast<app::view::CZephonView*>(windows.back()->widget())
                          : nullptr;
    Check(maximised && windows.back()->isMaximized(), "Ctrl+O opened it in a maximised window");
    if (maximised) {
      app::CZephonDoc* doc = maximised->GetDocument();
      QElapsedTimer clock;
      clock.start();
      while (!doc->Grid()->IsComplete() && clock.elapsed() < 120000) QTest::qWait(20);
      const auto* grid = static_cast<engine::IterDataBase*>(doc->Grid());
      const auto* first = static_cast<engine::IterDataBase*>(explorer.Doc()->Grid());
      framework::Bitmap whole;
      whole.SetPaletteMode(true);
      whole.Create(width, height, 1);
      const bool painted = maximised->PaintWholeGrid(whole);
      const QImage image = framework::ui::BitmapImage(whole).convertToFormat(QImage::Format_RGB32);
      image.save(QString::fromStdString((folder / "9-maximised-grid.png").string()));
      // Where this grid's picture and the saved one differ, one of the two
      // calculations must have guessed the cell wrong.
      app::CZephonDoc* saver = explorer.Doc();
      int differ = 0, unexplained = 0, wrongSaved = 0;
      for (int y = 0; y < height && differ <= width * height / 1000; ++y) {
        for (int x = 0; x < width; ++x) {
          if ((final.pixel(x, y) & 0xffffff) == (image.pixel(x, y) & 0xffffff)) continue;
          ++differ;
          const int exact = ExactValue(*saver, x, y);
          const bool savedRight = std::max(saver->Grid()->CellValue(x, y), -1) == exact;
          wrongSaved += !savedRight;
          unexplained += savedRight && std::max(doc->Grid()->CellValue(x, y), -1) == exact;
        }
      }
      std::printf("note: %d pixels differ from the saved picture, whose guess is wrong in %d\n",
                  differ, wrongSaved);
      Check(maximised->VirtualScreen() && grid->Width() == width && grid->Height() == height &&
                grid->EffectiveLimit() == first->EffectiveLimit() && doc->Grid()->IsComplete() &&
                painted && differ <= width * height / 1000 && unexplained == 0,
            "a virtual screen of the saved size, limit " + std::to_string(grid->EffectiveLimit()) +
                " (saved " + std::to_string(first->EffectiveLimit()) + "), complete, the saved " +
                "picture but for wrong guesses (" + std::to_string(differ) + " pixels differ, " +
                std::to_string(unexplained) + " without a wrong guess)");
      // Shown whole and in proportion between black bars, and the size pane
      // tells the grid's size, not the window's.
      const QRect shown = maximised->PictureRect();
      const QImage screen = ScreenOfView(*maximised);
      screen.save(QString::fromStdString((folder / "9-maximised-screen.png").string()));
      const QSize room = maximised->size();
      const std::string size = explorer.frame->PaneText(3).toStdString();
      const std::string wanted = "W: " + std::to_string(width) + "  H: " + std::to_string(height);
      Check(InProportion(shown.size(), QSize(width, height), room) && size == wanted &&
                (screen.pixel(0, 0) & 0xffffff) == 0 &&
                (screen.pixel(room.width() - 1, room.height() - 1) & 0xffffff) == 0,
            "the maximised window shows the picture whole in proportion, at " +
                std::to_string(shown.width()) + "x" + std::to_string(shown.height()) + " in " +
                std::to_string(room.width()) + "x" + std::to_string(room.height()) +
                ", between black bars, and says \"" + size + "\"");
      windows.back()->showNormal();
    }
  }

  // A picture taller than the work area opens in a window that fits it, of
  // its proportions, and shows it whole on a virtual screen of its size.
  {
    const fs::path tall = folder / "tall.bmp";
    framework::Bitmap picture;
    const int tallWidth = 300, tallHeight = 1500;
    picture.Create(tallWidth, tallHeight, 1);
    for (int y = 0; y < tallHeight; ++y)
      std::memset(picture.GetRow(y), y * 200 / tallHeight, tallWidth);
    Check(framework::SaveBmpFile(tall.string().c_str(), &picture, nullptr, 0, false),
          "a 300x1500 picture written");
    const int before = int(explorer.frame->GetMdiArea()->subWindowList().size());
    dialogs.Answer(tall.string());
    QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
    WaitFor([&] { return int(explorer.frame->GetMdiArea()->subWindowList().size()) > before; });
    const QList<QMdiSubWindow*> windows = explorer.frame->GetMdiArea()->subWindowList();
    auto* opened = int(windows.size()) == before + 1
                       ? dynamic_cast<app::view::CZephonView*>(windows.back()->widget())
                       : nullptr;
    Check(opened != nullptr, "Ctrl+O opened the tall picture");
    if (opened) {
      const QSize workArea = explorer.frame->GetMdiArea()->viewport()->size();
      const QSize frameSize = windows.back()->size();
      const std::string size = explorer.frame->PaneText(3).toStdString();
      Check(frameSize.width() <= workArea.width() && frameSize.height() <= workArea.height() &&
                opened->VirtualScreen() && opened->GridWidth() == tallWidth &&
                opened->GridHeight() == tallHeight &&
                InProportion(opened->PictureRect().size(), QSize(tallWidth, tallHeight),
                             opened->size()) &&
                size == "W: 300  H: 1500",
            "its window of " + std::to_string(frameSize.width()) + "x" +
                std::to_string(frameSize.height()) + " fits the work area of " +
                std::to_string(workArea.width()) + "x" + std::to_string(workArea.height()) +
                " and shows it whole at " + std::to_string(opened->PictureRect().width()) + "x" +
                std::to_string(opened->PictureRect().height()) + ", saying \"" + size + "\"");
      windows.back()->close();
      WaitFor([&] { return int(explorer.frame->GetMdiArea()->subWindowList().size()) == before; });
    }
  }

  // Ctrl+Shift+Z in the first window: the undone wheel notch comes back.
  {
    view->activateWindow();
    explorer.frame->GetMdiArea()->setActiveSubWindow(children.front());
    const double zoom = explorer.Doc()->Location().zoomCount;
    const int before = explorer.completions;
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    Check(std::abs(explorer.Doc()->Location().zoomCount - (zoom + 1)) < 1e-9 &&
              explorer.Doc()->IsModified(),
          "redo zooms in again and the document counts as changed");
    Check(explorer.WaitComplete(before), "the redone picture completes");
    CheckScreen(explorer, folder, "7-redone");
  }

  // File > Close on the changed first window asks whether to save; No keeps
  // the file as saved and closes the window.
  {
    ScriptedUserMessages messages({framework::ui::MessageAnswer::kNo});
    const auto written = fs::last_write_time(saved);
    const int windows = int(explorer.frame->GetMdiArea()->subWindowList().size());
    application.Actions()->Action(+app::Cmd::kFileClose)->trigger();
    WaitFor(
        [&] { return int(explorer.frame->GetMdiArea()->subWindowList().size()) == windows - 1; });
    const std::string asked = "Save changes to " + saved.string() + "?";
    Check(messages.shown.size() == 1 && messages.shown.front().text == asked,
          "closing asks \"" + asked + "\"");
    Check(int(explorer.frame->GetMdiArea()->subWindowList().size()) == windows - 1 &&
              fs::last_write_time(saved) == written,
          "No closes the window and leaves the file as saved");
  }

  application.ExitInstance();
  framework::ui::SetDefaultFileDialogs(nullptr);
  std::printf("%d failures; output in %s\n", failures, folder.c_str());
  return failures == 0 ? 0 : 1;
}
