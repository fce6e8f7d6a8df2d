// Fuzz entry point for the "ITRS" reader: the input is the chunk's data. Any
// bytes must read without a fault, leave only cells the colour tables can
// look up, paint in every bitmap format, and write back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TestSettingsStore.h"
#include "engine/GridPainter.h"
#include "engine/IterDataHolder.h"
#include "engine/IterDataImp.h"
#include "framework/Bitmap.h"
#include "framework/ChunkList.h"
#include "framework/MemIOFile.h"

namespace {

using namespace engine;

void Check(bool condition) {
  if (!condition) std::abort();
}

int32_t IntAt(const uint8_t* data, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(data[at + size_t(i)]) << (8 * i);
  return int32_t(v);
}

// Sizes that are legal but would take hundreds of megabytes are left out:
// the reader bounds them as the grid does, not more tightly.
bool TooLarge(const uint8_t* data, size_t size) {
  if (size < 20 || IntAt(data, 0) != 3) return false;
  if (data[11] == 1 && int64_t(IntAt(data, 12)) * IntAt(data, 16) > (1 << 20)) return true;
  return size >= 140 && int64_t(IntAt(data, 132)) * IntAt(data, 136) > (1 << 20);
}

template <class T>
void CheckCells(IterDataInterface* grid) {
  auto* g = dynamic_cast<IterDataImp<T>*>(grid);
  if (!g || !g->Cells() || !grid->ColourTable()) return;
  const size_t n = size_t(g->Width()) * size_t(g->Height());
  for (size_t i = 0; i < n; ++i) {
    const int v = int(g->Cells()[i]) >> 1;
    Check(v >= ColourTables::kLowestValue && v <= ColourTables::kHighestValue);
  }
}

void Exercise(IterDataInterface* grid) {
  auto* base = static_cast<IterDataBase*>(grid);
  if (grid->IsInt()) {
    CheckCells<int>(grid);
  } else {
    CheckCells<short>(grid);
  }
  const int w = base->Width(), h = base->Height();
  if (w <= 0 || h <= 0) return;
  for (const int bpp : {1, 4}) {
    framework::Bitmap bitmap;
    if (!bitmap.Create(w, h, bpp)) continue;
    grid->PaintRect({0, 0, w, h}, 1, &bitmap, nullptr, true);
    grid->PaintAll(&bitmap, true);
    framework::Bitmap small;
    if (small.Create(std::max(1, w / 3), std::max(1, h / 2), bpp)) {
      grid->PaintRect({0, 0, w, h}, 1, &small, nullptr, true);
      grid->PaintRect({0, 0, w, h}, 4, &small, nullptr, true);
    }
  }
  for (int y = 0; y < h; y += 7) {
    for (int x = 0; x < w; x += 5) {
      const int index = grid->PaletteIndexAt(x, y);
      Check(index >= -1 && index <= 255);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TestSettingsStore store;
  if (TooLarge(data, size)) return 0;
  std::vector<uint8_t> document = {'M', 'A', 'N', 'D', 0, 0, 0, 0, 'I', 'T', 'R', 'S'};
  for (int i = 0; i < 4; ++i) document.push_back(uint8_t(uint32_t(size) >> (8 * i)));
  document.insert(document.end(), data, data + size);

  for (const bool sized : {false, true}) {
    IterDataHolder holder;
    holder.Create(400);
    if (sized) holder.Current()->Resize(48, 32);
    framework::MemIOFile in(document.data(), document.size());
    framework::ChunkList list(&in, framework::MakeTag("MAND"), true);
    ReadIterationChunk(&list, holder.Current());
    IterDataInterface* grid = holder.Current();
    Exercise(grid);

    framework::MemIOFile out;
    framework::ChunkList written(&out, framework::MakeTag("MAND"), false);
    Check(grid->WriteChunk(&written, true));
    Check(written.Write(framework::MakeTag("MAND")));
  }
  return 0;
}
