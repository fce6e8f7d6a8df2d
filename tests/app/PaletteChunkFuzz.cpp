// Fuzz entry point for reading a palette from a document's chunk list: any
// bytes must read without a fault into a model within its ranges, and that
// model must write out and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/Palette.h"
#include "framework/ChunkList.h"
#include "framework/MemIOFile.h"

using namespace app;

namespace {

// Calls abort itself, so a broken rule stops the fuzzer even in builds where assert is compiled
// out.
void Check(bool condition) {
  if (!condition) std::abort();
}

// A curve has at least one point, and its positions rise strictly, so no two points share an x.
// Slots past count are not checked.
void CheckRanges(const Palette& palette) {
  Check(palette.scrollPosition >= 0 && palette.scrollPosition < kCurvePositions);
  Check(palette.cycleSpeed >= 1 && palette.cycleSpeed <= kMaxCycleSpeed);
  for (const CurveEdit& curve : palette.curves) {
    Check(curve.count >= 1 && curve.count <= kCurvePositions);
    for (int i = 0; i < curve.count; ++i) {
      Check(curve.x[i] >= 0 && curve.x[i] < kCurvePositions);
      Check(i == 0 || curve.x[i] > curve.x[i - 1]);
      Check(curve.y[i] >= 0 && curve.y[i] <= kMaxCurveValue);
    }
  }
}

// Compares just the first count points of each curve, since whatever lies beyond them is not part
// of the model.
bool SameModel(const Palette& a, const Palette& b) {
  if (a.scrollPosition != b.scrollPosition || a.cycling != b.cycling ||
      a.cycleBackwards != b.cycleBackwards || a.stripes != b.stripes ||
      a.cycleSpeed != b.cycleSpeed) {
    return false;
  }
  for (int c = 0; c < kCurveCount; ++c) {
    const CurveEdit &p = a.curves[c], &q = b.curves[c];
    if (p.count != q.count || std::memcmp(p.x, q.x, sizeof p.x[0] * size_t(p.count)) != 0 ||
        std::memcmp(p.y, q.y, sizeof p.y[0] * size_t(p.count)) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so both models carry their contents from one input to the next. A field that a read
  // leaves unset in back can then show up as a mismatch.
  static Palette palette, back;
  framework::MemIOFile in(data, size);
  framework::ChunkList list(&in, framework::MakeTag("MAND"), true);
  // Input that yields no palette is a normal outcome and ends the run without checks.
  if (!palette.ReadPaletteChunk(&list, true)) return 0;
  CheckRanges(palette);

  // These two colours live in the global PaletteEntries, where SameModel does not look, so they
  // are saved now and compared after the second read.
  framework::PaletteEntry colours[2];
  std::memcpy(colours, &PaletteEntries[kInteriorEntry], sizeof colours);
  framework::MemIOFile out;
  framework::ChunkList written(&out, framework::MakeTag("MAND"), false);
  palette.WritePaletteChunk(&written);
  Check(written.Write(framework::MakeTag("MAND")));
  framework::MemIOFile again(out.GetBuffer(), uint64_t(out.GetSize()));
  framework::ChunkList reread(&again, framework::MakeTag("MAND"), true);
  Check(back.ReadPaletteChunk(&reread, true));
  Check(SameModel(palette, back));
  Check(std::memcmp(colours, &PaletteEntries[kInteriorEntry], sizeof colours) == 0);
  return 0;
}
