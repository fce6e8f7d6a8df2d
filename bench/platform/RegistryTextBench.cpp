// Reading the settings store's text: ParseRegistryText against its peer, a
// plain split of the same text into lines (the least any reader of it must
// do). One key with n values, n up to 80,000 (a 2 MB store): a parser that
// is linear keeps vs_line_split flat as n grows; the quadratic one it
// replaces took 23 s at 80,000.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "platform/RegistryText.h"
#include "support/PeerComparison.h"

namespace {

std::string ManyValues(int count) {
  std::string text = "KVREG 1\n[Software\\VarlowSoftware\\Kelvane]\n";
  for (int i = 0; i < count; ++i) {
    text +=
        "\"value" + std::to_string(i) + "\"=dword:0000" + std::to_string(1000 + i % 9000) + "\n";
  }
  return text;
}

void LineSplit(benchmark::State& state, int count) {
  const std::string text = ManyValues(count);
  for (auto _ : state) {
    size_t lines = 0;
    for (std::string_view rest = text; !rest.empty(); ++lines) {
      const size_t newline = rest.find('\n');
      benchmark::DoNotOptimize(rest.substr(0, newline));
      rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    }
    benchmark::DoNotOptimize(lines);
  }
}

void Parse(benchmark::State& state, int count) {
  const std::string text = ManyValues(count);
  for (auto _ : state) {
    platform::RegistryTree tree;
    benchmark::DoNotOptimize(platform::ParseRegistryText(text, &tree));
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int count : {1000, 10000, 80000}) {
    const std::string size = "/" + std::to_string(count);
    bench::Add("line_split" + size, LineSplit, count);
    bench::Add("ParseRegistryText" + size, Parse, count);
  }
  bench::PeerRatioReporter reporter({{"ParseRegistryText", "line_split"}}, "vs_line_split");
  return bench::RunComparison(argc, argv, reporter);
}
