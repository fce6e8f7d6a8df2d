// Fuzz entry point for the chunk-list reader: any bytes must read without a
// fault, every typed read must stay inside its chunk, and what was read must
// write back to bytes that read as the same chunks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/ChunkList.h"
#include "framework/MemIOFile.h"

using namespace framework;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemIOFile in(data, size);
  ChunkList list(&in, MakeTag("MAND"), true);
  Check(list.valid || list.Count() == 0);

  MemIOFile out;
  ChunkList copy(&out, MakeTag("MAND"), false);
  for (VarlowNode* node = list.First(); node; node = node->Next()) {
    auto* chunk = static_cast<Chunk*>(node);
    Check(chunk->size <= size);
    Chunk* written = copy.AddChunk(chunk->tag);
    Check(written && written->Write(chunk->buffer, chunk->size));
    // Typed reads walk the whole chunk without leaving it.
    chunk->position = 0;
    while (chunk->position < chunk->size) {
      const uint64_t before = chunk->position;
      int value = 0;
      bool flag = false;
      switch (before % 3) {
        case 0:
          chunk->ReadInt(&value, -100, 100);
          Check(value >= -100 && value <= 100);
          break;
        case 1:
          chunk->ReadBool(&flag);
          break;
        default:
          if (!chunk->ReadString()) chunk->position = chunk->size;
          break;
      }
      Check(chunk->position <= chunk->size);
      if (chunk->position == before) break;  // a short read at the end
    }
  }
  const int count = list.Count();
  Check(copy.Write(MakeTag("MAND")));

  MemIOFile again(out.GetBuffer(), uint64_t(out.GetSize()));
  ChunkList reread(&again, MakeTag("MAND"), true);
  Check(reread.valid && reread.Count() == count);
  const VarlowNode* a = list.First();
  for (const VarlowNode* b = reread.First(); a && b; a = a->Next(), b = b->Next()) {
    const auto* x = static_cast<const Chunk*>(a);
    const auto* y = static_cast<const Chunk*>(b);
    Check(x->tag == y->tag && x->size == y->size &&
          (x->size == 0 || std::memcmp(x->buffer, y->buffer, x->size) == 0));
  }
  return 0;
}
