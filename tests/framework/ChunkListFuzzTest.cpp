/*
 * Hands RunFuzzTarget the fuzz entry point and six hand-built seeds, from empty input to a chunk
 * whose size word is 0xffffffff.
 */
#include <gtest/gtest.h>

#include "FuzzDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::string W(uint32_t word) {
  return std::string{char(word), char(word >> 8), char(word >> 16), char(word >> 24)};
}

TEST(ChunkListFuzz, CorpusAndMutationsReadSafely) {
  const std::string head = "MAND" + W(0);
  // PROJ's size of 9 covers two words and one byte: 4 + 4 + 1.
  const std::vector<std::string> corpus = {
      "",
      head,
      head + "PROJ" + W(9) + W(3) + W(1) + "\x01",
      head + "Comm" + W(6) + std::string("hello\0", 6) + "ITRS" + W(4) + W(7) + "tail",
      head + "PLTT" + W(8) + "abcdefgh" + "BM" + W(0x100) + W(0) + "pixels",
      head + "CALC" + W(2) + "\x02\x00" + "KVPL" + W(0xffffffff),
  };
  RunFuzzTarget(LLVMFuzzerTestOneInput, corpus, 100000);
}

}  // namespace
