#include <gtest/gtest.h>

#include "FuzzDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(RegistryTextFuzz, CorpusAndMutationsRoundTrip) {
  const std::vector<std::string> corpus = {
      "",
      "KVREG 1\n",
      "KVREG 1\n[Software\\VarlowSoftware\\Kelvane\\WindowPositions\\MainWindow]\n"
      "\"LeftEdge\"=dword:fffffe0d\n\"Zoomed\"=\"False\"\n\"Blob\"=hex:01,02,03\n"
      "\"Odd\"=hex(4):01,02,03\n",
      "KVREG 1\r\n; comment\r\n[A\\B]\r\n\"q\\\"\\\\\"=\"x\\\\y\\\"z\"\r\n\r\n[a\\b\\C]\r\n"
      "\"\"=hex(1):41,00,42\n\"e\"=hex:\n\"t\"=hex(ffffffff):00\n",
      "KVREG 1\n[K]\n\"v\"=dword:00000001\n[K]\n\"V\"=\"again\"\n",
  };
  RunFuzzTarget(LLVMFuzzerTestOneInput, corpus, 100000);
}

// Damaged stores that once took seconds and gigabytes to read: 80,000 values
// in one key (2 MB) and one key nested 16,000 levels deep (100 KB). Few
// rounds, since each input is large.
TEST(RegistryTextFuzz, LargeHostileStoresStayWithinTheTimeLimit) {
  std::string manyValues = "KVREG 1\n[Software\\VarlowSoftware\\Kelvane]\n";
  for (int i = 0; i < 80000; ++i) {
    manyValues +=
        "\"value" + std::to_string(i) + "\"=dword:0000" + std::to_string(1000 + i % 9000) + "\n";
  }
  std::string deepKey = "KVREG 1\n[k";
  for (int i = 1; i < 16000; ++i) deepKey += "\\kkkkk";
  deepKey += "]\n\"v\"=dword:00000001\n";
  RunFuzzTarget(LLVMFuzzerTestOneInput, {manyValues, deepKey}, 20);
}

}  // namespace
