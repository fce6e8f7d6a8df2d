// What the open status window costs a calculation, offscreen, through the
// real view and the real pool (one worker per logical processor) with the
// classic-set plug-in: a fresh 1024x768 picture of -0.743643887037151 +
// 0.131825904205330i at zoom count 8, limit 2000, calculated until complete
// while the user-interface thread runs its event loop.
//   status/frame  with the status window open in its taller form, its 140 ms
//                 timer running (progress, statistics of the whole grid,
//                 the point under the mouse, which rests over the picture);
//                 beside
//   plain/frame   the same picture with no tool window open.
// vs_peer is our time over the peer's; the target is below 1.01. On a loaded
// machine the two rows differ by more than the window costs, so the status
// row also measures its dearest tick by itself: tick_ms is one tick that
// recomputes the statistics of the whole grid and the point under the mouse,
// and share_pct that tick's share of the workers' time between two ticks
// (tick / (140 ms x workers)), the most the window can take from them. The
// machine is shared, so read the _min rows:
//   QT_QPA_PLATFORM=offscreen build/bench/app_status_window_bench --benchmark_repetitions=8
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <chrono>
#include <memory>

#include "TestSettingsStore.h"
#include "app/CZephonDoc.h"
#include "app/Commands.h"
#include "app/tools/ProgramTools.h"
#include "app/tools/StatusDialog.h"
#include "app/view/CZephonView.h"
#include "engine/CalcThreadPool.h"
#include "engine/Calculator.h"
#include "engine/FixedNumber.h"
#include "engine/IterDataBase.h"
#include "framework/ui/VarlowDialog.h"
#include "support/PeerComparison.h"

using namespace app::tools;
using namespace app::view;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kLimit = 2000;
constexpr qint64 kPatienceMs = 120000;

// One document in its view, calculated from scratch on every run.
class Frame {
 public:
  Frame() {
    view_ = std::make_unique<app::view::CZephonView>(&doc_);
    doc_.OnNewDocument();
    view_->resize(kWidth, kHeight);
    view_->show();
    QApplication::processEvents();
    view_->OnActivateView();
    Wait();
    view_->StopCalculation();
    engine::FixedNumber x, y;
    x.Parse("-0.743643887037151");
    y.Parse("0.131825904205330");
    doc_.Location().SetCentre(x, y);
    doc_.ChangeZoomCount(8, false, true);
    engine::SetMaxIterationsAndRecolour(kLimit, doc_.DisplayBitmap(), doc_.Grid(), false);
    view_->RefreshToolWindows();
    // The mouse rests over the picture.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 200), QPointF(300, 200), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view_.get(), &move);
  }
  ~Frame() { view_.reset(); }

  app::view::CZephonView& View() { return *view_; }

  // Seconds to calculate the picture afresh; negative when it never completed.
  double Calculate() {
    view_->StopCalculation();
    doc_.Grid()->Clear();
    const auto start = std::chrono::steady_clock::now();
    doc_.RestartCalculation(false, 1.0);
    if (!Wait()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  bool Wait() {
    QElapsedTimer clock;
    clock.start();
    while (!doc_.Grid()->IsComplete()) {
      if (clock.elapsed() > kPatienceMs) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }

  app::CZephonDoc doc_;
  std::unique_ptr<app::view::CZephonView> view_;
};

app::tools::ProgramTools* tools = nullptr;

void CalculateFrame(benchmark::State& state, bool withStatus) {
  Frame frame;
  app::tools::StatusDialog& status = tools->Status();
  if (withStatus) {
    frame.View().HandleCommand(+app::Cmd::kStatusWindow);
    if (!status.MoreInfo()) status.OnCommand(app::tools::StatusDialog::kInfoButtonId);
  }
  for (auto _ : state) {
    const double seconds = frame.Calculate();
    if (seconds < 0) {
      state.SkipWithError("the picture did not complete");
      break;
    }
    state.SetIterationTime(seconds);
  }
  if (withStatus) {
    constexpr int kTicks = 50;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTicks; ++i) {
      status.UpdateProgress(true);
      status.UpdateCursorInfo();
    }
    const double tickMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count() /
        kTicks;
    state.counters["tick_ms"] = tickMs;
    state.counters["share_pct"] =
        100 * tickMs /
        (app::tools::StatusDialog::kTimerMs * double(engine::gCalcThreadCount.load()));
  }
  status.DestroyWindow();
}

}  // namespace

int main(int argc, char** argv) {
  TestSettingsStore settings;
  QApplication application(argc, argv);
  engine::SetPluginFolder(MANDELBROT_PLUGIN_FOLDER);
  engine::CalcThreadPool pool(0);
  pool.StartThreads();
  app::CZephonDoc::SetCalcPool(&pool);
  app::tools::ProgramTools programTools;
  tools = &programTools;
  app::SetToolWindows(&programTools);
  bench::Add("plain/frame", CalculateFrame, false)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(3);
  bench::Add("status/frame", CalculateFrame, true)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(3);
  bench::PeerRatioReporter reporter({{"status", "plain"}}, "vs_peer");
  const int result = bench::RunComparison(argc, argv, reporter);
  app::SetToolWindows(nullptr);
  app::CZephonDoc::SetCalcPool(nullptr);
  return result;
}
