// Saving a window's worth of settings: the values written one by one (each a
// lock, a re-read, a rewrite and an fsync of the store), the peer, against the
// same values written through one SettingsBatch. vs_unbatched is the batch's
// time over the peer's. The store holds a few hundred other values, as a
// store in use does, and lives in TMPDIR (else /tmp): run it on the disk whose
// fsync you care about.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/SettingsKeys.h"
#include "support/PeerComparison.h"

using namespace framework;

namespace {

class BenchStore {
 public:
  BenchStore() {
    const char* tmp = std::getenv("TMPDIR");
    folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/settings-bench-XXXXXX";
    if (!mkdtemp(folder_.data())) std::abort();
    store_ = std::make_unique<platform::Registry>(folder_ + "/registry.reg");
    platform::Registry::SetInstance(store_.get());
    SettingsBatch batch;
    for (int k = 0; k < 10; ++k) {
      auto key = CreateSettingsKey(("Other\\Section" + std::to_string(k)).c_str());
      for (int i = 0; i < 30; ++i)
        WriteSettingInt(key.get(), ("Value" + std::to_string(i)).c_str(), i);
    }
  }
  ~BenchStore() {
    platform::Registry::SetInstance(nullptr);
    std::filesystem::remove_all(folder_);
  }

 private:
  std::string folder_;
  std::unique_ptr<platform::Registry> store_;
};

void WriteValues(int count, int round) {
  auto key = CreateSettingsKey("WindowPositions\\Bench");
  for (int i = 0; i < count; ++i) {
    WriteSettingInt(key.get(), ("Value" + std::to_string(i)).c_str(), round + i);
  }
}

// Each round writes new values, so that every write changes the store.
void Unbatched(benchmark::State& state, int count) {
  BenchStore store;
  int round = 0;
  for (auto _ : state) WriteValues(count, ++round);
}

void Batched(benchmark::State& state, int count) {
  BenchStore store;
  int round = 0;
  for (auto _ : state) {
    SettingsBatch batch;
    WriteValues(count, ++round);
    batch.Commit();
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int count : {5, 30}) {
    const std::string size = "/" + std::to_string(count);
    bench::Add("unbatched_save" + size, Unbatched, count);
    bench::Add("SettingsBatch_save" + size, Batched, count);
  }
  bench::PeerRatioReporter reporter({{"SettingsBatch_save", "unbatched_save"}}, "vs_unbatched");
  return bench::RunComparison(argc, argv, reporter);
}
