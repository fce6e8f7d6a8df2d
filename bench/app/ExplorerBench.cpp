// The explorer as a person meets it, built in-process on the offscreen
// platform with its own windows, pool (one worker per logical processor) and
// the classic-set plug-in; the default document at limit 400.
//   explorer/startup     InitInstance of the whole program until the view's
//                        first message 0x501 with the default document's
//                        1024x768 picture complete; beside
//   engine_only/startup  the same picture rendered by a bare pool of as many
//                        workers into a bitmap, no window at all: the work
//                        the start-up cannot avoid.
//   reuse/zoom           a double-click on a complete 1024x768 view (zoom in
//                        by 2 about -0.7453 + 0.1127i) until the new picture
//                        is complete, the kept quarter of the cells reused;
//                        beside
//   fresh/zoom           the same double-click, but every cell of the new
//                        picture calculated again (the grid's cells reset
//                        right after the zoom, before the workers get far).
//   startup/memory       the resident memory of a fresh explorer process
//                        once its first picture is complete: with_check_MB
//                        with the version check run at start (against a
//                        server on 127.0.0.1 that breaks off the TLS
//                        handshake) and ended, beside without_check_MB, a
//                        start without it; check_MB is what the ended check
//                        leaves behind (the target is under 5 MB). Each
//                        figure is the smallest of the iterations' processes.
// first_frame_ms is the time from the double-click's arrival to the end of
// the view's first paint (the first frame of the zoom animation); the target
// is under 16 ms. click_paints counts the view's paints while the click is
// handled: the animation's frames, each painted at once. Every row's time is wall time until the
// picture is complete; vs_peer is our time over the peer's. The machine is shared, so run with few
// repetitions and read the _min rows:
//   QT_QPA_PLATFORM=offscreen build/bench/app_explorer_bench --benchmark_repetitions=8
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "TestSettingsStore.h"
#include "app/CZephonDoc.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CZephonApp.h"
#include "app/tools/VersionCheck.h"
#include "app/view/CZephonView.h"
#include "engine/CalcThreadPool.h"
#include "engine/Calculator.h"
#include "engine/FractalLocation.h"
#include "engine/HomeWork.h"
#include "engine/IterDataBase.h"
#include "engine/IterDataHolder.h"
#include "engine/PluginInfo.h"
#include "engine/ViewSink.h"
#include "framework/Bitmap.h"
#include "framework/SettingsKeys.h"
#include "support/PeerComparison.h"

using namespace app::shell;
using namespace app::view;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr double kTargetX = -0.7453, kTargetY = 0.1127;
constexpr qint64 kPatienceMs = 120000;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The view with a clock on its paints.
class TimedView : public app::view::CZephonView {
 public:
  using app::view::CZephonView::CZephonView;
  std::atomic<bool> painted{false};
  int paints = 0;
  std::chrono::steady_clock::time_point firstPaintEnd;

 protected:
  void paintEvent(QPaintEvent* event) override {
    app::view::CZephonView::paintEvent(event);
    ++paints;
    if (!painted) {
      firstPaintEnd = std::chrono::steady_clock::now();
      painted = true;
    }
  }
};

// One start of the explorer with its first document's view.
class Explorer {
 public:
  explicit Explorer(app::shell::CZephonApp& application) : application_(application) {}
  ~Explorer() {
    if (started_) application_.ExitInstance();
  }

  // Starts the program; false when its view did not come.
  bool Start() {
    started_ = application_.InitInstance(app::shell::CommandLine{});
    if (!started_) return false;
    const QList<QMdiSubWindow*> children = application_.MainFrame()->GetMdiArea()->subWindowList();
    view_ = children.size() == 1 ? dynamic_cast<TimedView*>(children.front()->widget()) : nullptr;
    if (!view_) return false;
    view_->SetCalculationDoneHook([this] { ++completions_; });
    return true;
  }

  // Until a 0x501 after `since` finds the picture complete.
  bool WaitComplete(int since) {
    QElapsedTimer clock;
    clock.start();
    while (!(completions_ > since && Doc()->Grid()->IsComplete())) {
      if (clock.elapsed() > kPatienceMs) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }

  TimedView* View() const { return view_; }
  app::CZephonDoc* Doc() const { return view_->GetDocument(); }
  app::shell::CMainFrame* Frame() const { return application_.MainFrame(); }
  int Completions() const { return completions_; }
  QSize PictureSize() const {
    return QSize(view_->DisplayBitmap().width, view_->DisplayBitmap().height);
  }

 private:
  app::shell::CZephonApp& application_;
  bool started_ = false;
  TimedView* view_ = nullptr;
  int completions_ = 0;
};

app::shell::CZephonApp* application = nullptr;

// Sizes the main window once so that a new document's view is 1024x768: the
// child frame takes three quarters of the work area, so the window grows by
// what the view lacks over three quarters. The main window keeps its place
// for the next start.
bool CalibrateWindow() {
  for (int attempt = 0; attempt < 6; ++attempt) {
    Explorer explorer(*application);
    if (!explorer.Start()) return false;
    const QSize size = explorer.PictureSize();
    if (size == QSize(kWidth, kHeight)) return true;
    QRect geometry = explorer.Frame()->geometry();
    geometry.setWidth(geometry.width() + (kWidth - size.width()) * 4 / 3 + (attempt > 2));
    geometry.setHeight(geometry.height() + (kHeight - size.height()) * 4 / 3 + (attempt > 2));
    explorer.Frame()->setGeometry(geometry);
  }
  return false;
}

void StartupExplorer(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Explorer explorer(*application);
    if (!explorer.Start() || !explorer.WaitComplete(0)) {
      state.SkipWithError("the first picture did not complete");
      return;
    }
    state.SetIterationTime(Seconds(start));
    if (explorer.PictureSize() != QSize(kWidth, kHeight)) {
      state.SkipWithError("the view is not 1024x768");
      return;
    }
  }
}

class DoneSink : public engine::ViewSink {
 public:
  void invalidate(const framework::PixelRect&, bool) override {}
  void postCalculationDone() override { done = true; }
  void updateNow() override {}
  std::atomic<bool> done{false};
};

void StartupEngineOnly(benchmark::State& state) {
  engine::CalcThreadPool pool;
  pool.StartThreads();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    engine::Calculator calculator;
    calculator.SelectDefault();
    engine::FractalLocation location;
    location.SetGridSize(kWidth, kHeight);
    engine::IterDataHolder holder;
    holder.Create(calculator.info->modeSettings[0].startIterations);
    holder.Current()->Resize(kWidth, kHeight);
    const int bits = location.precisionBits;
    holder.Current()->SetPrecision(bits, calculator.info->extraBits,
                                   calculator.UsesFixedPoint(bits), true);
    framework::Bitmap bitmap;
    bitmap.Create(kWidth, kHeight, 1);
    holder.Current()->SetSymmetry(calculator.info->reflectTypes[0], location.symmetryRow,
                                  location.symmetryColumn, &bitmap);
    holder.Current()->SetWorkerCount(pool.ThreadCount());
    DoneSink sink;
    engine::HomeWork work;
    work.gridHolder = &holder;
    work.calculator = &calculator;
    work.location = &location;
    work.view = &sink;
    work.displayBitmap = &bitmap;
    pool.AssignHomeWork(&work, false, 1.0);
    while (!sink.done) std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.SetIterationTime(Seconds(start));
    pool.StopHomeWork(&work);
  }
}

// Double-clicks the target on a complete picture and waits for the new one;
// fresh resets every cell right after the zoom. Undo brings the picture back
// (untimed) for the next round.
void Zoom(benchmark::State& state, bool fresh) {
  Explorer explorer(*application);
  if (!explorer.Start() || !explorer.WaitComplete(0) ||
      explorer.PictureSize() != QSize(kWidth, kHeight)) {
    state.SkipWithError("no complete 1024x768 picture to zoom");
    return;
  }
  TimedView* view = explorer.View();
  app::CZephonDoc* doc = explorer.Doc();
  double firstFrame = 0, framesDuringClick = 0;
  for (auto _ : state) {
    int column = 0, row = 0;
    doc->Location().ComplexToPixelFloat(kTargetX, kTargetY, column, row);
    const int before = explorer.Completions();
    view->painted = false;
    const auto start = std::chrono::steady_clock::now();
    const int paintsBefore = view->paints;
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(column, row));
    framesDuringClick += view->paints - paintsBefore;
    if (fresh) {
      doc->StopCalculation();
      doc->Grid()->ResetCells();
      doc->RestartCalculation(false, 1.0);
    }
    if (!explorer.WaitComplete(before)) {
      state.SkipWithError("the zoomed picture did not complete");
      return;
    }
    state.SetIterationTime(Seconds(start));
    firstFrame += view->painted
                      ? std::chrono::duration<double>(view->firstPaintEnd - start).count() * 1e3
                      : 0;
    const int undone = explorer.Completions();
    doc->OnEditUndo();
    explorer.WaitComplete(undone);
  }
  state.counters["first_frame_ms"] =
      benchmark::Counter(firstFrame, benchmark::Counter::kAvgIterations);
  state.counters["click_paints"] =
      benchmark::Counter(framesDuringClick, benchmark::Counter::kAvgIterations);
}

constexpr const char* kMemoryChild = "--startup-memory-child";

// This process's resident memory in kilobytes.
long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A child process's start: the explorer until its first picture is complete
// and, with the check, until the check has ended; then its resident memory
// in kilobytes on standard output.
int StartupMemoryChild(app::shell::CZephonApp& application, bool withCheck) {
  // The server takes the connection and closes it: the check goes as far as
  // the TLS handshake and ends with an error, quietly.
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost)) return 1;
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
      socket->waitForReadyRead(1000);
      socket->close();
      socket->deleteLater();
    }
  });
  if (auto key = framework::CreateSettingsKey("VariousSettings")) {
    framework::WriteSettingText(key.get(), "UpdateServer",
                                "https://127.0.0.1:" + std::to_string(server.serverPort()));
  }
  QPointer<app::tools::VersionCheck> check;
  if (withCheck) {
    // As the program's main() makes it.
    application.SetVersionCheck([&](bool interactive) {
      if (!check) check = new app::tools::VersionCheck(application.MainFrame());
      check->Start(interactive);
    });
  }
  Explorer explorer(application);
  if (!explorer.Start() || !explorer.WaitComplete(0)) return 1;
  if (withCheck && !check) return 1;
  QElapsedTimer clock;
  clock.start();
  while (check && check->IsRunning()) {
    if (clock.elapsed() > kPatienceMs) return 1;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  // What the check released goes now, not at the next turn of an event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  std::printf("%ld\n", ResidentKilobytes());
  return 0;
}

// Resident kilobytes of a fresh process started with or without the check.
long ChildResidentKilobytes(bool withCheck) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(),
              {kMemoryChild, withCheck ? "check" : "no-check"});
  if (!child.waitForFinished(int(kPatienceMs)) || child.exitCode() != 0) return -1;
  return child.readAllStandardOutput().trimmed().toLong();
}

void StartupMemory(benchmark::State& state) {
  long with = -1, without = -1;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const long withCheck = ChildResidentKilobytes(true);
    const long withoutCheck = ChildResidentKilobytes(false);
    state.SetIterationTime(Seconds(start));
    if (withCheck < 0 || withoutCheck < 0) {
      state.SkipWithError("a start-up process failed");
      return;
    }
    with = with < 0 ? withCheck : std::min(with, withCheck);
    without = without < 0 ? withoutCheck : std::min(without, withoutCheck);
  }
  state.counters["with_check_MB"] = double(with) / 1024;
  state.counters["without_check_MB"] = double(without) / 1024;
  state.counters["check_MB"] = double(with - without) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  TestSettingsStore settings;
  app::shell::CZephonApp app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], kMemoryChild) == 0) {
    app.SetDocumentFactories(
        [] { return std::make_unique<app::CZephonDoc>(); },
        [](framework::ui::Document* document) { return new TimedView(document); });
    engine::SetPluginFolder(MANDELBROT_PLUGIN_FOLDER);
    return StartupMemoryChild(app, std::strcmp(argv[2], "check") == 0);
  }
  application = &app;
  app.SetDocumentFactories(
      [] { return std::make_unique<app::CZephonDoc>(); },
      [](framework::ui::Document* document) { return new TimedView(document); });
  engine::SetPluginFolder(MANDELBROT_PLUGIN_FOLDER);
  if (!CalibrateWindow()) {
    std::fprintf(stderr, "could not size the window for a 1024x768 view\n");
    return 1;
  }
  bench::Add("engine_only/startup", StartupEngineOnly)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();
  bench::Add("explorer/startup", StartupExplorer)->Unit(benchmark::kMillisecond)->UseManualTime();
  bench::Add("fresh/zoom", Zoom, true)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(5);
  bench::Add("reuse/zoom", Zoom, false)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(5);
  bench::Add("startup/memory", StartupMemory)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(3);
  bench::PeerRatioReporter reporter({{"explorer", "engine_only"}, {"reuse", "fresh"}}, "vs_peer");
  return bench::RunComparison(argc, argv, reporter);
}
