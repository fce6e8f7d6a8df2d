// What a palette edit costs a 1920 x 1080 view, each row beside its peer:
//   drag/8bit      one step of a curve drag in the palette editor: the dragged
//                  point moves (the curves preview it), the palette is rebuilt
//                  and the program's colours replaced, and the view paints its
//                  8-bit picture with them; beside drag_plain/8bit, a plain
//                  rebuild of the 228 colours and one paint;
//   drag/32bit     the same for a true-colour view, which also recolours its
//                  2 million pixels from the grid's cells (nothing is
//                  calculated); beside drag_plain/32bit, a plain rebuild and
//                  one paint;
//   cycle/8bit, cycle/32bit
//                  one tick of colour cycling that owes three steps (curves
//                  shifted, colours rotated), with the view's recolour and
//                  paint; beside cycle_paint, one paint.
// A drag stays smooth at 60 steps a second: 16.7 ms a step. vs_peer is our
// time over the peer's. Pin the run to one core (Qt spreads some image
// conversions over a thread pool):
//   QT_QPA_PLATFORM=offscreen taskset -c 5 build/bench/app_colour_edit_bench
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "app/CZephonDoc.h"
#include "app/Palette.h"
#include "app/tools/CurveGroup.h"
#include "app/view/CZephonView.h"
#include "engine/IterDataInterface.h"
#include "framework/Stopwatch.h"
#include "framework/ui/DisplayPalette.h"
#include "support/PeerComparison.h"

using namespace app::tools;
using namespace app::view;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

double clockNow = 1000.0;
double Clock() {
  return clockNow;
}

// A view of a complete grid whose counts sweep the palette, 8-bit or true
// colour, with no pool: nothing is ever calculated.
class ColourScene {
 public:
  explicit ColourScene(bool trueColour) {
    doc_.SetTrueColour(trueColour);
    view_ = std::make_unique<app::view::CZephonView>(&doc_);
    view_->SetViewClientSize(kWidth, kHeight);
    engine::IterDataInterface* grid = doc_.Grid();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) grid->SetCell(x, y, (x / 3 + y / 5) % 900);
    grid->MarkComplete();
    palette_.UpdatePalette(0);
    Recolour();
    // A point of the red curve selected, as when the user grabbed it.
    palette_.curves[0].selected[1] = 1;
  }
  ~ColourScene() { view_.reset(); }

  // What the view does when told the colours changed: a true-colour picture
  // is painted again from its cells.
  void Recolour() {
    if (view_->DisplayBitmap().bytesPerPixel == 4)
      doc_.Grid()->PaintRect({0, 0, kWidth, kHeight}, 1, &view_->DisplayBitmap(), nullptr, true);
  }
  void Paint() {
    QPainter painter(&window_);
    view_->OnDraw(painter);
    painter.end();
    benchmark::DoNotOptimize(window_.constBits());
  }
  void DragStep(int step) {
    app::tools::ApplyCurveOffsets(palette_.curves[0], step % 20, (step % 7) * 9, false);
    palette_.UpdatePalette(0);
    Recolour();
    Paint();
  }
  void PlainStep() {
    palette_.BuildPaletteEntries();
    Paint();
  }
  void CycleStep() {
    clockNow += 0.1;  // three steps owed at 30 a second
    palette_.CycleTick();
    Recolour();
    Paint();
  }
  app::Palette& Model() { return palette_; }

 private:
  app::CZephonDoc doc_;
  std::unique_ptr<app::view::CZephonView> view_;
  app::Palette palette_;
  QImage window_{kWidth, kHeight, QImage::Format_RGB32};
};

void Drag(benchmark::State& state) {
  ColourScene scene(state.range(0) == 32);
  int step = 0;
  for (auto _ : state) scene.DragStep(++step);
}

void DragPlain(benchmark::State& state) {
  ColourScene scene(state.range(0) == 32);
  for (auto _ : state) scene.PlainStep();
}

void Cycle(benchmark::State& state) {
  ColourScene scene(state.range(0) == 32);
  framework::SetSecondsClock(Clock);
  scene.Model().StartCycling();
  for (auto _ : state) scene.CycleStep();
  framework::SetSecondsClock(nullptr);
}

void CyclePaint(benchmark::State& state) {
  ColourScene scene(state.range(0) == 32);
  for (auto _ : state) scene.Paint();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  framework::ui::LogicalPalette shared(256);
  framework::ui::SharedPalette = &shared;
  const auto rows = [](const char* name, void (*run)(benchmark::State&)) {
    bench::Add(name, run)
        ->ArgName("bits")
        ->Arg(8)
        ->Arg(32)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  };
  rows("drag_plain", DragPlain);
  rows("drag", Drag);
  rows("cycle_paint", CyclePaint);
  rows("cycle", Cycle);
  bench::PeerRatioReporter reporter({{"drag", "drag_plain"}, {"cycle", "cycle_paint"}}, "vs_peer");
  const int result = bench::RunComparison(argc, argv, reporter);
  framework::ui::SharedPalette = nullptr;
  return result;
}
