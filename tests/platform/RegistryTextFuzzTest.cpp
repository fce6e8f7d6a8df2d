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

}  // namespace
