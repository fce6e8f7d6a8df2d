/*
 * Runs the chunk fuzz target as an ordinary unit test. The corpus mixes empty input, short
 * hand-made chunks and chunks that WrittenChunk takes from real grids of both cell widths, with
 * and without cell data. A broken check in the target aborts the process instead of failing an
 * expectation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FuzzDriver.h"
#include "TestSettingsStore.h"
#include "engine/IterDataHolder.h"
#include "framework/ChunkList.h"
#include "framework/MemIOFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace engine {
namespace {

// The data of a chunk written from a small grid with a pattern of cells.
std::string WrittenChunk(int limit, bool withData, bool complete) {
  TestSettingsStore store;
  IterDataHolder holder;
  holder.Create(400);
  holder.Current()->Resize(12, 9);
  // The limit comes before the cells, since a switch to 32-bit cells starts with an uncalculated
  // grid.
  IterDataInterface* grid = SetMaxIterations(limit, holder.Current());
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 12; ++x) grid->SetCell(x, y, (x * y) % 5 == 0 ? ~limit : (x + y) % 7);
  }
  if (complete) grid->MarkComplete();
  framework::MemIOFile out;
  framework::ChunkList list(&out, framework::MakeTag("MAND"), false);
  grid->WriteChunk(&list, withData);
  list.Write(framework::MakeTag("MAND"));
  const auto* bytes = reinterpret_cast<const char*>(out.GetBuffer());
  // Drops the two tag and length pairs, 16 bytes in all, because the target puts its own in front
  // of the input.
  return std::string(bytes + 16, bytes + out.GetSize());
}

TEST(IterationChunkFuzz, CorpusAndMutationsReadSafely) {
  const std::vector<std::string> corpus = {
      "",
      std::string("\x01\0\0\0\xd2\x04\0\0", 8),
      std::string("\x02\0\0\0\x58\x02\0\0\x01", 9),
      WrittenChunk(400, true, false),
      WrittenChunk(20000, true, false),
      WrittenChunk(16001, true, false),
      WrittenChunk(400, false, true),
  };
  RunFuzzTarget(LLVMFuzzerTestOneInput, corpus, 1000);
}

}  // namespace
}  // namespace engine
