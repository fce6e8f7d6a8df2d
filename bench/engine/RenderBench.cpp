// A frame rendered headless through the real calculation pool into a
// true-colour bitmap, set up as a document sets up its grid: the classic
// plug-in's start count, the precision of the location (SetPrecision with the
// plug-in's extra bits and fixed-point choice, which decide the block layout),
// the formula's symmetry and the pool's worker count. Each frame renders with
// guessing on and off at 1, 2, 4 and 8 workers, so that the rows compare
// guessing with no guessing and each worker count with one worker.
//
// Frames: the default frame at 1024x768, and -0.743643887037151 +
// 0.131825904205330i at zoom 20 (1024x768, the document's default limit for
// that depth), 200, 1000 and 3000 (smaller); where a frame names a limit, it
// is set after the precision as the iteration control sets it. Sizes and
// limits in kFrames.
//
// Counters: computed and guessed cells; idle, the share of the workers' time
// in the frame spent neither running nor waiting to run (sleeping on a lock
// or for work), which the hand-out of work decides; queued, the share spent
// runnable but waiting for a processor, which a busy machine decides. Both
// come from the kernel's per-thread scheduling counters. work, the workers'
// processor seconds per frame, shows what more workers spend on the same
// cells besides waiting.
//
// Peers, on request: --direct adds every cell calculated one by one on one
// thread through the same Calculator; --mpfr a plain per-pixel MPFR renderer
// on the most workers, at the bits the fixed-point path uses. XaoS, a peer
// program, renders the default view beside this: see xaos/ and
// render_table.py, which runs this benchmark several times and prints the
// table of minimum and median times.
//
//   build/bench/engine_render_bench [--threads=1,2,4,8] [--direct] [--mpfr]
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <mpfr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/CalcThreadPool.h"
#include "engine/Calculator.h"
#include "engine/FractalLocation.h"
#include "engine/HomeWork.h"
#include "engine/IterDataBase.h"
#include "engine/IterDataHolder.h"
#include "engine/PluginInfo.h"
#include "engine/VariousSettings.h"
#include "engine/ViewSink.h"
#include "framework/Bitmap.h"
#include "platform/Registry.h"

using namespace engine;

namespace {

struct Frame {
  const char* name;
  double zoom;
  int width, height;
  int limit;        // 0: the document's default limit for the depth
  int repetitions;  // of about half a second each, for frames of milliseconds
};

const Frame kFrames[] = {
    {"default", 0, 1024, 768, 1000, 5},  {"zoom20", 20, 1024, 768, 0, 1},
    {"zoom200", 200, 320, 240, 3000, 1}, {"zoom1000", 1000, 160, 120, 3000, 1},
    {"zoom3000", 3000, 96, 72, 3000, 1},
};

std::vector<int> threadCounts = {1, 2, 4, 8};

// The program's settings with Guessing on or off, in a private store that
// leaves nothing behind.
class Settings {
 public:
  explicit Settings(bool guessing) {
    std::string pattern = (std::filesystem::temp_directory_path() / "render-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    const std::string path = (folder_ / "registry.reg").string();
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) std::abort();
    std::fprintf(file,
                 "KVREG 1\n[Software\\VarlowSoftware\\Kelvane\\ProjectSettings]\n"
                 "\"Guessing\"=\"%s\"\n",
                 guessing ? "true" : "false");
    std::fclose(file);
    store_ = std::make_unique<platform::Registry>(path);
    platform::Registry::SetInstance(store_.get());
    ProgramSettings() = VariousSettings{};
  }
  ~Settings() {
    platform::Registry::SetInstance(nullptr);
    store_.reset();
    // The store's lock file too.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

 private:
  std::filesystem::path folder_;
  std::unique_ptr<platform::Registry> store_;
};

class DoneView : public ViewSink {
 public:
  void invalidate(const framework::PixelRect&, bool) override {}
  void postCalculationDone() override {
    std::lock_guard lock(mutex_);
    done_ = true;
    wake_.notify_all();
  }
  void updateNow() override {}
  void Wait() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return done_; });
    done_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
};

std::unique_ptr<FractalLocation> MakeLocation(const Frame& frame) {
  auto location = std::make_unique<FractalLocation>();
  location->SetGridSize(frame.width, frame.height);
  if (frame.zoom > 0) {
    FixedNumber x, y;
    x.Parse("-0.743643887037151");
    y.Parse("0.131825904205330");
    location->SetCentre(x, y);
    location->ChangeZoomCount(frame.zoom, false);
  }
  return location;
}

// A document's calculation state, made as CZephonDoc makes it.
struct Document {
  Document(const Frame& frame, bool guessing, int workers)
      : settings(guessing), location(MakeLocation(frame)) {
    calculator.SelectDefault();
    const PluginInfo& info = *calculator.info;
    holder.Create(info.modeSettings[info.mode & 1].startIterations);
    holder.Current()->Resize(frame.width, frame.height);
    const int bits = location->precisionBits;
    holder.Current()->SetPrecision(bits, info.extraBits, calculator.UsesFixedPoint(bits), true);
    if (frame.limit > 0) SetMaxIterations(frame.limit, holder.Current());
    bitmap.Create(frame.width, frame.height, 4);
    IterDataBase* const grids[] = {holder.ShortGrid(), holder.IntGrid()};
    for (IterDataBase* grid : grids) {
      grid->SetWorkerCount(workers);
    }
    work.gridHolder = &holder;
    work.calculator = &calculator;
    work.location = location.get();
    work.view = &view;
    work.displayBitmap = &bitmap;
  }
  // What a restart after "recalculate" does: every cell again.
  void Restart() {
    IterDataInterface* grid = holder.Current();
    grid->ResetCells();
    const PluginInfo& info = *calculator.info;
    grid->SetSymmetry(info.reflectTypes[info.mode & 1], location->symmetryRow,
                      location->symmetryColumn, &bitmap);
  }
  int Cap() const { return static_cast<IterDataBase*>(holder.Current())->Cap(); }

  Settings settings;
  std::unique_ptr<FractalLocation> location;
  Calculator calculator;
  IterDataHolder holder;
  framework::Bitmap bitmap;
  DoneView view;
  HomeWork work;
};

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds the process's other threads (the workers) have run and have waited
// to run, summed; the calling thread, which only waits for the frame, would
// count the reading itself.
struct SchedulerTimes {
  double running = 0;
  double queued = 0;
};

SchedulerTimes ReadSchedulerTimes() {
  SchedulerTimes times;
  const std::string self = std::to_string(gettid());
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    if (task.path().filename() == self) continue;
    FILE* file = std::fopen((task.path() / "schedstat").c_str(), "r");
    if (file == nullptr) continue;
    unsigned long long running = 0, queued = 0;
    if (std::fscanf(file, "%llu %llu", &running, &queued) == 2) {
      times.running += 1e-9 * double(running);
      times.queued += 1e-9 * double(queued);
    }
    std::fclose(file);
  }
  return times;
}

void Pool(benchmark::State& state, const Frame& frame, bool guessing, int workers) {
  Document document(frame, guessing, workers);
  CalcThreadPool pool(workers);
  pool.StartThreads();
  double wall = 0, running = 0, queued = 0;
  for (auto _ : state) {
    document.Restart();
    const SchedulerTimes before = ReadSchedulerTimes();
    const double start = Now();
    pool.AssignHomeWork(&document.work, false, 1.0);
    document.view.Wait();
    const double seconds = Now() - start;
    const SchedulerTimes after = ReadSchedulerTimes();
    running += after.running - before.running;
    queued += after.queued - before.queued;
    wall += seconds;
    state.SetIterationTime(seconds);
    pool.StopHomeWork(&document.work);
  }
  double sum = 0;
  int calculated = 0, guessed = 0;
  document.holder.Current()->Statistics(&sum, &calculated, &guessed);
  state.counters["computed"] = calculated - guessed;
  state.counters["guessed"] = guessed;
  state.counters["idle"] = 1.0 - (running + queued) / (workers * wall);
  state.counters["queued"] = queued / (workers * wall);
  // The workers' processor seconds per frame: against one worker's, what
  // more workers spend beyond the waits, on the same cells.
  state.counters["work"] = running / double(state.iterations());
  state.counters["limit"] = static_cast<IterDataBase*>(document.holder.Current())->EffectiveLimit();
}

void Direct(benchmark::State& state, const Frame& frame) {
  Document document(frame, false, 1);
  const int cap = document.Cap();
  for (auto _ : state) {
    const double start = Now();
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        benchmark::DoNotOptimize(document.calculator.CalcCell(
            *document.location, x, y, document.location->precisionBits, cap));
      }
    }
    state.SetIterationTime(Now() - start);
  }
}

// c of a cell as MPFR numbers, from the same fixed-point frame.
void CellPoint(const FractalLocation& location, int x, int y, int g, mpfr_t cx, mpfr_t cy,
               mpz_t scratch) {
  FixedNumber::Word wx[FixedNumber::kMaxWords], wy[FixedNumber::kMaxWords];
  location.PixelCoordinatesFixed(x, y, wx, wy, g);
  for (auto [words, target] : {std::pair{wx, cx}, std::pair{wy, cy}}) {
    mpz_import(scratch, size_t(g), -1, 8, 0, 0, words);
    if (words[g - 1] >> 63) {
      mpz_t wrap;
      mpz_init(wrap);
      mpz_ui_pow_ui(wrap, 2, 64 * unsigned(g));
      mpz_sub(scratch, scratch, wrap);
      mpz_clear(wrap);
    }
    mpfr_set_z_2exp(target, scratch, -(64 * g - 67), MPFR_RNDN);
  }
}

void Mpfr(benchmark::State& state, const Frame& frame, int workers) {
  Document document(frame, false, workers);
  const int cap = document.Cap();
  const int bits = document.location->precisionBits;
  const int g = FixedWordCount(bits);
  // The fixed path's precision, or a double's on the frames doubles serve.
  const mpfr_prec_t precision = document.calculator.UsesFixedPoint(bits) ? 64 * g : 53;
  for (auto _ : state) {
    std::atomic<int> nextRow{0};
    const double start = Now();
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; ++t) {
      threads.emplace_back([&] {
        mpfr_t cx, cy, zx, zy, x2, y2, t2;
        for (mpfr_ptr v : {cx, cy, zx, zy, x2, y2, t2}) mpfr_init2(v, precision);
        mpz_t scratch;
        mpz_init(scratch);
        for (int y; (y = nextRow.fetch_add(1)) < frame.height;) {
          for (int x = 0; x < frame.width; ++x) {
            CellPoint(*document.location, x, y, g, cx, cy, scratch);
            mpfr_set(zx, cx, MPFR_RNDN);
            mpfr_set(zy, cy, MPFR_RNDN);
            for (int k = 0; k < cap; ++k) {
              mpfr_sqr(x2, zx, MPFR_RNDN);
              mpfr_sqr(y2, zy, MPFR_RNDN);
              mpfr_add(t2, x2, y2, MPFR_RNDN);
              if (mpfr_cmp_ui(t2, 4) >= 0) break;
              mpfr_mul(zy, zy, zx, MPFR_RNDN);
              mpfr_mul_2ui(zy, zy, 1, MPFR_RNDN);
              mpfr_add(zy, zy, cy, MPFR_RNDN);
              mpfr_sub(zx, x2, y2, MPFR_RNDN);
              mpfr_add(zx, zx, cx, MPFR_RNDN);
            }
          }
        }
        mpz_clear(scratch);
        for (mpfr_ptr v : {cx, cy, zx, zy, x2, y2, t2}) mpfr_clear(v);
      });
    }
    for (std::thread& thread : threads) thread.join();
    state.SetIterationTime(Now() - start);
  }
}

// Frames of a few milliseconds repeat for half a second, several times over;
// deep ones render once.
void Add(const std::string& name, std::function<void(benchmark::State&)> function,
         int repetitions) {
  auto* row = benchmark::RegisterBenchmark(name.c_str(), std::move(function))
                  ->UseManualTime()
                  ->MinTime(0.5)
                  ->Unit(benchmark::kMillisecond);
  if (repetitions > 1) row->Repetitions(repetitions);
}

}  // namespace

int main(int argc, char** argv) {
  bool direct = false, mpfr = false;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--threads=", 10) == 0) {
      threadCounts.clear();
      for (const char* p = argv[i] + 10; *p != '\0';) {
        char* end = nullptr;
        const long count = std::strtol(p, &end, 10);
        if (end == p || count < 1) break;
        threadCounts.push_back(int(count));
        p = *end == ',' ? end + 1 : end;
      }
    } else if (std::strcmp(argv[i], "--direct") == 0) {
      direct = true;
    } else if (std::strcmp(argv[i], "--mpfr") == 0) {
      mpfr = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  SetPluginFolder(MANDELBROT_PLUGIN_FOLDER);
  for (const Frame& frame : kFrames) {
    const std::string name = frame.name;
    const int repetitions = frame.repetitions;
    if (direct) {
      auto row = [&frame](benchmark::State& s) { Direct(s, frame); };
      Add("direct/" + name, row, repetitions);
    }
    for (bool guessing : {false, true}) {
      for (int workers : threadCounts) {
        auto row = [&frame, guessing, workers](benchmark::State& s) {
          Pool(s, frame, guessing, workers);
        };
        Add(name + (guessing ? "/guess/" : "/noguess/") + std::to_string(workers), row,
            repetitions);
      }
    }
    if (mpfr) {
      const int workers = threadCounts.empty() ? 1 : threadCounts.back();
      auto row = [&frame, workers](benchmark::State& s) { Mpfr(s, frame, workers); };
      Add("mpfr/" + name + "/" + std::to_string(workers), row, repetitions);
    }
  }
  int args = int(rest.size());
  benchmark::Initialize(&args, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
