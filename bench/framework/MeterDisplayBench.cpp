// A progress meter fed every value of a render's progress, as the tool
// windows do many times a second: the meter, which repaints only the strip
// between the old and the new end of its bar (and nothing while the rounded
// position stays), against Qt's own progress bar doing the same job. Both
// paint synchronously on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen build/bench/framework_meter_display_bench
#include <QApplication>
#include <QProgressBar>
#include <QTest>

#include "framework/ui/MeterDisplay.h"
#include "support/PeerComparison.h"

namespace {

constexpr int kWidth = 400, kHeight = 18;

// One sweep: every value from 0 to the range, then back to 0.
template <typename SetValue>
void Sweep(int range, SetValue setValue) {
  for (int value = 0; value <= range; ++value) setValue(value);
  for (int value = range; value >= 0; --value) setValue(value);
}

void Ours(benchmark::State& state) {
  const int range = int(state.range(0));
  framework::ui::MeterDisplayWidget widget;
  widget.resize(kWidth, kHeight);
  framework::ui::MeterDisplay meter;
  meter.Attach(&widget);
  meter.range = range;
  widget.show();
  (void)QTest::qWaitForWindowExposed(&widget);
  for (auto _ : state) Sweep(range, [&](int value) { meter.SetPosition(value); });
  state.SetItemsProcessed(state.iterations() * 2 * (range + 1));
}

void Peer(benchmark::State& state) {
  const int range = int(state.range(0));
  QProgressBar bar;
  bar.setTextVisible(false);
  bar.resize(kWidth, kHeight);
  bar.setRange(0, range);
  bar.show();
  (void)QTest::qWaitForWindowExposed(&bar);
  for (auto _ : state) Sweep(range, [&](int value) { bar.setValue(value); });
  state.SetItemsProcessed(state.iterations() * 2 * (range + 1));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  for (int range : {100, 1000, 100000}) {
    bench::Add("QProgressBar", Peer)->Arg(range)->Unit(benchmark::kMillisecond);
    bench::Add("MeterDisplay", Ours)->Arg(range)->Unit(benchmark::kMillisecond);
  }
  bench::PeerRatioReporter reporter({{"MeterDisplay", "QProgressBar"}}, "vs_qprogressbar");
  return bench::RunComparison(argc, argv, reporter);
}
