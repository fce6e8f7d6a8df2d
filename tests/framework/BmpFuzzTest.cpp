/*
 * Runs the BMP fuzz entry point as an ordinary gtest case over a seed corpus. Written makes seeds
 * with the program's own writer, while BmpFixture adds header forms such as the 12-byte core
 * header. The test body asserts nothing itself: a failed check in the entry point aborts the whole
 * process.
 */
#include <gtest/gtest.h>

#include "BmpFixtures.h"
#include "FuzzDriver.h"
#include "framework/Bitmap.h"
#include "framework/BmpFile.h"
#include "framework/MemIOFile.h"

using namespace framework;

// Defined in BmpFuzz.cpp, which must be linked into this test.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The iterator range keeps zero bytes, where a C string would end.
std::string AsText(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string Written(int width, int height, int bytesPerPixel, int type, size_t block) {
  Bitmap bitmap;
  if (!bitmap.Create(width, height, bytesPerPixel)) std::abort();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * bytesPerPixel; ++x) {
      // Three equal bytes open each group of nine and the rest vary, giving both runs and
      // literals: row 0 starts 1 1 1 15 20 25.
      bitmap.GetRow(y)[x] = uint8_t(x / 3 % 3 == 0 ? 1 : x * 5 + y);
    }
  }
  const std::string extra(block, 'k');
  MemIOFile out;
  WriteBmpStream(&out, &bitmap, extra.data(), extra.size(), type);
  return std::string(reinterpret_cast<const char*>(out.GetBuffer()), size_t(out.GetSize()));
}

TEST(BmpFuzz, CorpusAndMutationsReadSafely) {
  const std::vector<std::string> corpus = {
      "",
      "BM",
      Written(5, 3, 1, kBmpUncompressed, 0),
      Written(9, 4, 1, kBmpRunLength, 6),
      Written(3, 2, 3, kBmpUncompressed, 1),
      Written(2, 2, 4, kBmpUncompressed, 0),
      AsText(
          BmpFixture{.headerSize = 12, .table = TestTable(256, 3), .pixels = Bytes(8, 2)}.Build()),
      AsText(BmpFixture{
          .headerSize = 124, .coloursUsed = 3, .table = TestTable(3), .pixels = Bytes(8, 1)}
                 .Build()),
      AsText(BmpFixture{.compression = 1,
                        .imageSize = 8,
                        .table = TestTable(256),
                        .pixels = {2, 1, 0, 0, 3, 4, 0, 1}}
                 .Build()),
  };
  RunFuzzTarget(LLVMFuzzerTestOneInput, corpus, 100000);
}

}  // namespace
