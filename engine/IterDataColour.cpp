// The colour operations the two cell widths share.
#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "engine/IterDataBase.h"
#include "framework/Bitmap.h"

namespace engine {

// Edges mode goes through PaintAll over the whole grid; the other modes paint one rectangle at
// step 1, so every cell is drawn from its own value.
void IterDataBase::RepaintWhole(framework::AbstractBitmap* bitmap) {
  if (edges_) {
    PaintAll(bitmap, false);
  } else {
    PaintRect({0, 0, width_, height_}, 1, bitmap, nullptr, true);
  }
}

bool IterDataBase::SetColourMapping(const ColourMapParams& values,
                                    framework::AbstractBitmap* bitmap) {
  ColourMapParams& mapping = colours_->record;
  // Equal values return false before the tables are rebuilt or the passes restarted, so a repeated
  // setting costs nothing.
  if (mapping.SameValues(values)) return false;
  mapping.offset = values.offset;
  mapping.acceleration = values.acceleration;
  mapping.speed = values.speed;
  mapping.interpolate = values.interpolate;
  RebuildColourTables();
  if (!IsFinished() || !HasFirstCell()) {
    ResetPasses(1);  // the calculation repaints as it goes
  } else {
    RepaintWhole(bitmap);
  }
  return true;
}

void IterDataBase::GetColourMapping(ColourMapParams* values) const {
  const ColourMapParams& mapping = colours_->record;
  values->offset = mapping.offset;
  values->acceleration = mapping.acceleration;
  values->speed = mapping.speed;
  values->interpolate = mapping.interpolate;
}

const Colour* IterDataBase::TrueColourTable(const Colour palette[256]) {
  // TrueColourTable may rebuild the tables, hence the exclusive lock; PaletteIndexAt reads them
  // under the shared one.
  std::unique_lock lock(colours_->paintLock);
  return colours_->TrueColourTable(palette);
}

void IterDataBase::ShowIterationLimit(int n, framework::AbstractBitmap* bitmap) {
  colours_->ShowIterationLimit(n);
  RepaintWhole(bitmap);
}

bool IterDataBase::RecolourTrueColour(framework::AbstractBitmap* bitmap, bool force) {
  // Cells completed at 1000 also serve a limit lowered to 500, so repainting is enough. A limit
  // raised to 2000 restarts the passes and returns false. At an equal limit without a bitmap, the
  // result is true unless force is set.
  const int completedAt = CompletedAtLimit();
  if (effectiveLimit_ <= completedAt && bitmap && IsFinished() && HasFirstCell()) {
    RepaintWhole(bitmap);
    return true;
  }
  if (effectiveLimit_ == completedAt && IsFinished() && !force) return true;
  ResetPasses(2);
  return false;
}

int IterDataBase::PaletteIndexAt(int x, int y) const {
  const int v = CellValue(x, y);
  // Rejects -1 down to -limit. With a limit of 1000, CellValue returns -1000 for higher counts,
  // which as unsigned is one above ~1000; -1001 passes and gets an index.
  if (uint32_t(v) > ~uint32_t(effectiveLimit_)) return -1;
  // A worker painting a true-colour bitmap may be rebuilding the tables.
  std::shared_lock lock(colours_->paintLock);
  return colours_->IndexOf(v);
}

bool SetMaxIterationsAndRecolour(int limit, framework::AbstractBitmap* bitmap,
                                 IterDataInterface* grid, bool force) {
  limit = std::clamp(limit, 0, kMaxIterationLimit);
  // SetMaxIterations may switch the cell width, so the recolouring must run on the grid it
  // returns.
  return SetMaxIterations(limit, grid)->RecolourTrueColour(bitmap, force);
}

}  // namespace engine
