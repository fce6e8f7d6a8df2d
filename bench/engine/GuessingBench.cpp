// What guessing saves: a 1024x768 grid filled pass by pass on one worker
// with guessing (ours) beside the same grid with guessing off (the peer), on
// the default frame and on a boundary-rich frame, limit 1000, with the
// classic set in doubles as the count. vs_direct is our time over the peer's;
// the counters, from one fill outside the timing, are deterministic:
//   cells      cells calculated with guessing,
//   saving     cells calculated without guessing over cells with it,
//   wrong_pct  guessed cells whose value differs from the direct count, in
//              per cent of all cells.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/IterDataHolder.h"
#include "engine/VariousSettings.h"
#include "platform/Registry.h"
#include "support/GridDriver.h"
#include "support/PeerComparison.h"

using namespace engine;

namespace {

constexpr int kWidth = 1024, kHeight = 768, kLimit = 1000;

struct View {
  const char* name;
  double left, top, step;  // the plane at cell (0, 0) and per cell
};

// The default frame: 4.2 high, centred on 0.
constexpr View kDefault{"default", -2.8, 2.1, 4.2 / kHeight};
// Deep in the valley between the main cardioid and the period-2 bulb.
constexpr View kBoundary{"boundary", -0.7480, 0.1370, 0.0105 / kHeight};

int ClassicCount(double cr, double ci, int cap) {
  double zr = 0.0, zi = 0.0;
  int n = 0;
  while (n < cap && zr * zr + zi * zi <= 4.0) {
    const double t = zr * zr - zi * zi + cr;
    zi = 2.0 * zr * zi + ci;
    zr = t;
    ++n;
  }
  return n;
}

CellCount CountOf(const View& view) {
  return [view](int x, int y, int cap) {
    return ClassicCount(view.left + x * view.step, view.top - y * view.step, cap);
  };
}

// A settings store of its own, so the run never reads the user's.
class Settings {
 public:
  explicit Settings(bool guessing)
      : path_(std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
              "/kelvane-guessing-bench-" + std::to_string(getpid()) + ".reg") {
    std::FILE* f = std::fopen(path_.c_str(), "w");
    std::fprintf(f,
                 "KVREG 1\n[Software\\VarlowSoftware\\Kelvane\\ProjectSettings]\n"
                 "\"Guessing\"=\"%s\"\n",
                 guessing ? "true" : "false");
    std::fclose(f);
    store_ = std::make_unique<platform::Registry>(path_);
    platform::Registry::SetInstance(store_.get());
  }
  ~Settings() {
    platform::Registry::SetInstance(nullptr);
    std::remove(path_.c_str());
  }

 private:
  std::string path_;
  std::unique_ptr<platform::Registry> store_;
};

// Fills a fresh grid; returns the cells calculated.
int64_t Fill(IterDataHolder* holder, const CellCount& count) {
  holder->Create(kLimit);
  holder->Current()->Resize(kWidth, kHeight);
  holder->Current()->SetSymmetry(0, -1, -1, nullptr);
  DriveStats stats;
  DriveGrid(holder->Current(), count, RoundedCap(kLimit), 1, INT64_MAX, &stats);
  return stats.computed.load();
}

void Direct(benchmark::State& state, View view) {
  Settings settings(false);
  IterDataHolder holder;
  const CellCount count = CountOf(view);
  int64_t cells = 0;
  for (auto _ : state) cells = Fill(&holder, count);
  state.counters["cells"] = double(cells);
}

void Guessing(benchmark::State& state, View view) {
  const CellCount count = CountOf(view);
  const int cap = RoundedCap(kLimit);
  int64_t direct = 0;
  {
    Settings settings(false);
    IterDataHolder holder;
    direct = Fill(&holder, count);
  }
  Settings settings(true);
  IterDataHolder holder;
  int64_t cells = 0;
  for (auto _ : state) cells = Fill(&holder, count);
  int64_t wrong = 0;
  auto* g = holder.ShortGrid();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int cell = g->RawCell(x, y);
      if ((cell & 1) && cell >> 1 != StoredCount(count(x, y, cap), cap)) ++wrong;
    }
  }
  state.counters["cells"] = double(cells);
  state.counters["saving"] = double(direct) / double(cells);
  state.counters["wrong_pct"] = 100.0 * double(wrong) / (kWidth * kHeight);
}

}  // namespace

int main(int argc, char** argv) {
  ProgramSettings() = VariousSettings{};
  for (const View& view : {kDefault, kBoundary}) {
    bench::Add(std::string("grid_direct/") + view.name, Direct, view)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    bench::Add(std::string("grid_guessing/") + view.name, Guessing, view)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  bench::PeerRatioReporter reporter({{"grid_guessing", "grid_direct"}}, "vs_direct");
  return bench::RunComparison(argc, argv, reporter);
}
