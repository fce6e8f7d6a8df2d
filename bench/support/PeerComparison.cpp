/*
 * Collects benchmark rows and prints each of ours directly after its peer's, with a time ratio
 * added. RunComparison drives the library, which passes finished rows to ReportRuns; that only
 * stores them, and Finalize does the pairing and printing once all are in.
 */
#include "PeerComparison.h"

#include <algorithm>

namespace bench {

double Fastest(const std::vector<double>& times) {
  // `times` must hold at least one value, as the result of min_element is dereferenced.
  return *std::min_element(times.begin(), times.end());
}

PeerRatioReporter::PeerRatioReporter(std::map<std::string, std::string> peers, std::string counter)
    : ConsoleReporter(OO_Tabular), peers_(std::move(peers)), counter_(std::move(counter)) {}

void PeerRatioReporter::ReportRuns(const std::vector<Run>& runs) {
  runs_.insert(runs_.end(), runs.begin(), runs.end());
}

void PeerRatioReporter::Finalize() {
  // The pointers returned point into runs_, so runs_ must not grow while Finalize works.
  auto find = [&](const std::string& name, const std::string& statistic) -> Run* {
    for (Run& run : runs_) {
      if (run.run_name.str() == name && run.aggregate_name == statistic) return &run;
    }
    return nullptr;
  };
  std::vector<const Run*> printed;
  auto isPrinted = [&](const Run& run) {
    return std::find(printed.begin(), printed.end(), &run) != printed.end();
  };
  for (Run& ours : runs_) {
    // A ratio of spreads means nothing; those rows print on their own.
    if (ours.aggregate_name == "stddev" || ours.aggregate_name == "cv") continue;
    const std::string name = ours.run_name.str();
    const std::size_t slash = name.find('/');
    const auto peerName = peers_.find(name.substr(0, slash));
    if (peerName == peers_.end()) continue;
    // "Exp/64" splits into "Exp" and "/64"; with the peer "MpfrExp" the search is for
    // "MpfrExp/64".
    const std::string rest = slash == std::string::npos ? "" : name.substr(slash);
    Run* peer = find(peerName->second + rest, ours.aggregate_name);
    if (peer == nullptr) continue;
    Run peerRow = *peer, ourRow = ours;
    peerRow.counters[counter_] = benchmark::Counter(1.0);  // one column header for all rows
    ourRow.counters[counter_] =
        benchmark::Counter(ourRow.GetAdjustedRealTime() / peerRow.GetAdjustedRealTime());
    // The qualified call reaches the base class's printing; the override would append to runs_ in
    // mid-loop.
    ConsoleReporter::ReportRuns({peerRow, ourRow});
    printed.push_back(peer);
    printed.push_back(&ours);
  }
  for (const Run& run : runs_) {
    if (!isPrinted(run)) ConsoleReporter::ReportRuns({run});
  }
  ConsoleReporter::Finalize();
}

int RunComparison(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
  std::vector<char*> args{argv[0]};
  // These strings must outlive Initialize, since args holds pointers into them.
  std::string defaults[] = {"--benchmark_repetitions=30", "--benchmark_min_time=0.005",
                            "--benchmark_enable_random_interleaving=true",
                            "--benchmark_report_aggregates_only=true"};
  for (std::string& flag : defaults) args.push_back(flag.data());
  args.insert(args.end(), argv + 1, argv + argc);
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
