// What the app benchmarks put in place of a view: a sink that hears when a
// document's picture is complete, so that a benchmark can wait for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/CZephonDoc.h"
#include "engine/ViewSink.h"

namespace bench {

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes the calculation-done notice and lets the benchmark wait for it.
class DoneSink : public engine::ViewSink {
 public:
  explicit DoneSink(std::chrono::seconds patience = std::chrono::seconds(120))
      : patience_(patience) {}

  void invalidate(const framework::PixelRect&, bool) override {}
  void postCalculationDone() override {
    std::lock_guard lock(mutex_);
    done_ = true;
    wake_.notify_all();
  }
  void updateNow() override {}

  // Drops a notice already heard, so that the next wait is for a new one.
  void Forget() {
    std::lock_guard lock(mutex_);
    done_ = false;
  }
  // False when the picture did not complete in time.
  bool Wait() {
    std::unique_lock lock(mutex_);
    const bool done = wake_.wait_for(lock, patience_, [this] { return done_; });
    done_ = false;
    return done;
  }
  void SetPatience(std::chrono::seconds patience) { patience_ = patience; }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::chrono::seconds patience_;
};

class SinkHooks : public app::DocumentViewHooks {
 public:
  engine::ViewSink* Sink() override { return &sink; }
  DoneSink sink;
};

// A document that reports to its own sink; the hooks outlive the document.
struct HookedDocument {
  explicit HookedDocument(std::chrono::seconds patience = std::chrono::seconds(120)) {
    hooks.sink.SetPatience(patience);
    doc.SetViewHooks(&hooks);
  }
  SinkHooks hooks;
  app::CZephonDoc doc;
};

}  // namespace bench
