// Side-by-side comparison for the benchmarks. Each of our rows is printed right
// after its peer's row (the same arguments and statistic) with our time over
// the peer's as a counter. By default every benchmark runs in many short
// repetitions, interleaved at random with the others, and the fastest
// repetition counts (the "_min" rows): the machine's load comes and goes, and
// the least disturbed run is the fairest comparison.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

double Fastest(const std::vector<double>& times);

// Registers a benchmark that also reports the "min" statistic.
template <class... Args>
benchmark::internal::Benchmark* Add(const std::string& name, Args&&... args) {
  return benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
      ->ComputeStatistics("min", Fastest);
}

// Holds every row back until the run ends, since interleaved repetitions come
// in any order, then prints the pairs.
class PeerRatioReporter : public benchmark::ConsoleReporter {
 public:
  // `peers` maps the part of our rows' names before the first '/' to that part
  // of their peers' names; `counter` names the ratio column ("vs_gmp").
  PeerRatioReporter(std::map<std::string, std::string> peers, std::string counter);

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  std::map<std::string, std::string> peers_;
  std::string counter_;
  std::vector<Run> runs_;
};

// Initialises Google Benchmark with the repetition defaults; flags on the
// command line come after them and win. Then runs everything registered
// through `reporter` (a PeerRatioReporter, or one that prints its own table).
int RunComparison(int argc, char** argv, benchmark::BenchmarkReporter& reporter);

}  // namespace bench
