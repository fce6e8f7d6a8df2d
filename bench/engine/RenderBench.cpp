// A frame rendered headless through the real calculation pool into a
// true-colour bitmap, beside two peers on the same frame and limit:
//   direct  the same cells computed one by one on one thread through the same
//           Calculator (the classic plug-in): the scaling baseline;
//   mpfr    a plain per-pixel MPFR renderer on all threads, at the bits the
//           fixed-point path uses: what an arbitrary-precision explorer
//           without fixed-point routines does.
// Frames: the default frame at 1024x768 and -0.743643887037151 +
// 0.131825904205330i at zoom 20, 200, 1000 and 3000, sizes and limits in
// kFrames. Each row runs once (a deep frame takes seconds); the summary at the
// end gives the ratios. Counters: computed and guessed cells, and iterations
// per second (the frame's iterations, summed over all cells, over the time).
//
//   build/bench/engine_render_bench [--threads=N]   (default 2 workers)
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
#include <map>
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
  int width, height, limit;
};

const Frame kFrames[] = {
    {"default", 0, 1024, 768, 1000},  {"zoom20", 20, 640, 480, 3000},
    {"zoom200", 200, 320, 240, 3000}, {"zoom1000", 1000, 160, 120, 3000},
    {"zoom3000", 3000, 96, 72, 3000},
};

int threadCount = 2;

// The program's settings with Guessing on or off, in a private store.
class Settings {
 public:
  explicit Settings(bool guessing) {
    char folder[] = "/tmp/render-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    folder_ = folder;
    path_ = folder_ + "/registry.reg";
    FILE* file = std::fopen(path_.c_str(), "w");
    std::fprintf(file,
                 "KVREG 1\n[Software\\VarlowSoftware\\Kelvane\\ProjectSettings]\n"
                 "\"Guessing\"=\"%s\"\n",
                 guessing ? "true" : "false");
    std::fclose(file);
    store_ = std::make_unique<platform::Registry>(path_);
    platform::Registry::SetInstance(store_.get());
    ProgramSettings() = VariousSettings{};
  }
  ~Settings() {
    platform::Registry::SetInstance(nullptr);
    std::remove(path_.c_str());
    rmdir(folder_.c_str());
  }

 private:
  std::string folder_, path_;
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

struct Document {
  Document(const Frame& frame, bool guessing) : settings(guessing), location(MakeLocation(frame)) {
    calculator.SelectDefault();
    holder.Create(frame.limit);
    holder.Current()->Resize(frame.width, frame.height);
    static_cast<IterDataBase*>(holder.Current())->SetWorkerCount(threadCount);
    bitmap.Create(frame.width, frame.height, 4);
    work.gridHolder = &holder;
    work.calculator = &calculator;
    work.location = location.get();
    work.view = &view;
    work.displayBitmap = &bitmap;
  }
  void Restart() {
    holder.Current()->ResetCells();
    holder.Current()->SetSymmetry(0, -1, -1, nullptr);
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

// What each row measured, for the summary.
struct Result {
  double seconds = 0;
  double computed = 0, guessed = 0;
};
std::map<std::string, Result> results;
std::map<std::string, double> frameIterations;  // the sum of every cell's count

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Report(benchmark::State& state, const std::string& key, const Frame& frame, Result result) {
  results[key] = result;
  state.SetIterationTime(result.seconds);
  state.counters["computed"] = result.computed;
  state.counters["guessed"] = result.guessed;
  if (frameIterations.count(frame.name)) {
    state.counters["iter_per_s"] = frameIterations[frame.name] / result.seconds;
  }
}

void Pool(benchmark::State& state, const Frame& frame, bool guessing, int threads) {
  Document document(frame, guessing);
  CalcThreadPool pool(threads);
  pool.StartThreads();
  for (auto _ : state) {
    document.Restart();
    const double start = Now();
    pool.AssignHomeWork(&document.work, false, 1.0);
    document.view.Wait();
    const double seconds = Now() - start;
    pool.StopHomeWork(&document.work);
    double sum = 0;
    int calculated = 0, guessed = 0;
    document.holder.Current()->Statistics(&sum, &calculated, &guessed);
    Report(state,
           std::string("pool/") + frame.name + (guessing ? "/guess" : "/noguess") + "/" +
               std::to_string(threads),
           frame, {seconds, double(calculated - guessed), double(guessed)});
  }
}

void Direct(benchmark::State& state, const Frame& frame) {
  Document document(frame, false);
  const int cap = document.Cap();
  for (auto _ : state) {
    double iterations = 0;
    const double start = Now();
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        iterations += document.calculator.CalcCell(*document.location, x, y,
                                                   document.location->precisionBits, cap);
      }
    }
    const double seconds = Now() - start;
    frameIterations[frame.name] = iterations;
    Report(state, std::string("direct/") + frame.name, frame,
           {seconds, double(frame.width) * frame.height, 0});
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

void Mpfr(benchmark::State& state, const Frame& frame, int threads) {
  Document document(frame, false);
  const int cap = document.Cap();
  const int bits = document.location->precisionBits;
  const int g = FixedWordCount(bits);
  // The fixed path's precision, or a double's on the frames doubles serve.
  const mpfr_prec_t precision = document.calculator.UsesFixedPoint(bits) ? 64 * g : 53;
  for (auto _ : state) {
    std::atomic<int> nextRow{0};
    const double start = Now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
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
    for (std::thread& worker : workers) worker.join();
    const double seconds = Now() - start;
    Report(state, std::string("mpfr/") + frame.name + "/" + std::to_string(threads), frame,
           {seconds, double(frame.width) * frame.height, 0});
  }
}

void Summary() {
  std::printf(
      "\nframe     words  direct(1)  pool(1)  pool(%d)  guess(%d)  mpfr(%d)  "
      "speedup  overhead  vs_mpfr  vs_mpfr_guess\n",
      threadCount, threadCount, threadCount);
  for (const Frame& frame : kFrames) {
    const std::string f = frame.name, t = std::to_string(threadCount);
    auto seconds = [&](const std::string& key) {
      return results.count(key) ? results[key].seconds : 0.0;
    };
    const double direct = seconds("direct/" + f), one = seconds("pool/" + f + "/noguess/1"),
                 many = seconds("pool/" + f + "/noguess/" + t),
                 guess = seconds("pool/" + f + "/guess/" + t),
                 mpfr = seconds("mpfr/" + f + "/" + t);
    auto location = MakeLocation(frame);
    Calculator calculator;
    calculator.SelectDefault();
    const int words = calculator.UsesFixedPoint(location->precisionBits)
                          ? FixedWordCount(location->precisionBits)
                          : 0;
    std::printf(
        "%-9s %5d  %8.3fs  %6.3fs  %6.3fs   %6.3fs  %6.3fs  %6.2fx  %+7.2f%%  %6.2fx  %8.2fx\n",
        frame.name, words, direct, one, many, guess, mpfr, direct / many,
        100.0 * (one - direct) / direct, mpfr / many, mpfr / guess);
  }
  std::printf(
      "speedup: direct(1) / pool(%d) without guessing; overhead: pool(1) over direct(1);\n"
      "vs_mpfr: mpfr(%d) / pool(%d), without and with guessing. words 0: doubles.\n",
      threadCount, threadCount, threadCount);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--threads=", 10) == 0) threadCount = std::atoi(argv[i] + 10);
  }
  SetPluginFolder(MANDELBROT_PLUGIN_FOLDER);
  for (const Frame& frame : kFrames) {
    auto add = [](const std::string& name, auto function) {
      benchmark::RegisterBenchmark(name.c_str(), function)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    };
    add(std::string("direct/") + frame.name, [&frame](benchmark::State& s) { Direct(s, frame); });
    for (int threads : {1, threadCount}) {
      add(std::string("pool/") + frame.name + "/noguess/" + std::to_string(threads),
          [&frame, threads](benchmark::State& s) { Pool(s, frame, false, threads); });
      if (threads == 1 && threadCount == 1) break;
    }
    add(std::string("pool/") + frame.name + "/guess/" + std::to_string(threadCount),
        [&frame](benchmark::State& s) { Pool(s, frame, true, threadCount); });
    add(std::string("mpfr/") + frame.name + "/" + std::to_string(threadCount),
        [&frame](benchmark::State& s) { Mpfr(s, frame, threadCount); });
  }
  int args = 1;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--threads=", 10) != 0) rest.push_back(argv[i]);
  }
  args = int(rest.size());
  benchmark::Initialize(&args, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Summary();
  return 0;
}
