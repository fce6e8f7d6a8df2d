/*
 * Runs the palette fuzz target under gtest, starting from four small chunk lists built in memory,
 * so its range and round-trip checks also apply in an ordinary test run.
 */
#include <gtest/gtest.h>

#include "FuzzDriver.h"
#include "PaletteTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace app {
namespace {

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(PaletteChunkFuzz, CorpusAndMutationsReadIntoRangeAndRoundTrip) {
  ChunkBytes curves;
  // Positions rise within each curve, as CheckRanges demands: k = 2 gives (2, 20), (102, 255) and
  // (227, 1).
  for (int k = 0; k < kCurveCount; ++k) curves.Curve({{k, 10 * k}, {100 + k, 255}, {227, 1}});
  ChunkBytes version2, version1, older, manyColours;
  version2.Int32(2).Byte(1).Int32(1).Int32(200).Byte(1).Int32(150).Int32(2).Int32(-1).Int32(7);
  version1.Int32(1).Byte(0).Int32(0).Int32(3).Int32(2).Int32(5).Int32(6);
  older.Byte(1).Int32(1).Int32(227);
  manyColours.Int32(2).Byte(0).Int32(0).Int32(0).Byte(0).Int32(1).Int32(6);
  for (int k = 0; k < 6; ++k) manyColours.Int32(k);
  // Each body ends with the same curves; only the fields ahead of them differ.
  for (ChunkBytes* b : {&version2, &version1, &older, &manyColours}) {
    b->bytes.insert(b->bytes.end(), curves.bytes.begin(), curves.bytes.end());
  }
  // The PALT body has no leading version number, and the last document holds both tags.
  const std::vector<std::string> corpus = {
      Text(ChunkListBytes("MAND", {{"PLTT", version2.bytes}})),
      Text(ChunkListBytes("MAND", {{"KVPL", {1, 2, 3}}, {"PLTT", version1.bytes}})),
      Text(ChunkListBytes("MAND", {{"PALT", older.bytes}})),
      Text(ChunkListBytes("MAND", {{"PLTT", manyColours.bytes}, {"PALT", older.bytes}})),
  };
  RunFuzzTarget(LLVMFuzzerTestOneInput, corpus, 30000);
}

}  // namespace
}  // namespace app
