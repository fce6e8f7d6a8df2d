/*
 * Splits a block among several workers: BlockParts turns a part index into a stretch of one row,
 * and BlockShares keeps a fixed table of blocks on offer. A share runs from Open through Join,
 * Take and PartDone to Leave, and its slot is not reused until the last participant has left. Take
 * and PartDone can therefore use the slot without the lock, but only between a worker's own Open
 * or Join and its Leave.
 */
#include "engine/BlockShares.h"

#include <algorithm>
#include <cstdint>

namespace engine {

BlockParts::BlockParts(const GridRect& rect, int step, int gridHeight, int wantedParts)
    : rows_((rect.bottom - rect.top + step - 1) / step),
      left_(rect.left),
      right_(rect.right),
      columns_((rect.right - rect.left + step - 1) / step),
      step_(step) {
  if (rows_ <= 0 || columns_ <= 0) {
    rows_ = segments_ = 0;
    return;
  }
  // Rows go outward from the picture's horizontal middle: a block in the
  // upper half from its last row upward.
  const bool upperHalf = 2 * rect.top < gridHeight;
  firstRow_ = upperHalf ? rect.top + step * (rows_ - 1) : rect.top;
  rowStep_ = upperHalf ? -step : step;
  wantedParts = std::max(wantedParts, 1);
  // With enough rows a part is a whole row; otherwise rows are cut, rounding up. For 32 wanted
  // parts, 5 rows give (32 + 4) / 5 = 7 segments each, 35 parts in all, unless a row has fewer
  // than 7 cells.
  segments_ = rows_ >= wantedParts ? 1 : std::min((wantedParts + rows_ - 1) / rows_, columns_);
}

BlockPart BlockParts::Part(int index) const {
  const int row = index / segments_;
  const int segment = index % segments_;
  // A segment ends where the next begins, so no cell is lost or taken twice: 10 columns in 4
  // segments split at 0, 2, 5, 7 and 10.
  const int first = int(int64_t(segment) * columns_ / segments_);
  const int end = int(int64_t(segment + 1) * columns_ / segments_);
  BlockPart part;
  part.row = firstRow_ + row * rowStep_;
  part.left = left_ + first * step_;
  part.right = std::min(left_ + end * step_, right_);
  return part;
}

void BlockShares::Clear() {
  std::lock_guard lock(lock_);
  for (Slot& slot : slots_) {
    slot.inUse = false;
    slot.participants = 0;
  }
}

int BlockShares::Open(int entry, const GridRect& rect, int step, int gridHeight, int wantedParts) {
  std::lock_guard lock(lock_);
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = slots_[i];
    if (slot.inUse) continue;
    slot.inUse = true;
    slot.participants = 1;
    slot.entry = entry;
    slot.rect = rect;
    slot.step = step;
    slot.parts = BlockParts(rect, step, gridHeight, wantedParts);
    slot.next.store(0, std::memory_order_relaxed);
    slot.finished.store(0, std::memory_order_relaxed);
    return i;
  }
  return -1;
}

int BlockShares::Join(int* entry, GridRect* rect, int* step) {
  std::lock_guard lock(lock_);
  int best = -1;
  int mostLeft = 0;
  for (int i = 0; i < kSlots; ++i) {
    const Slot& slot = slots_[i];
    if (!slot.inUse) continue;
    // Take counts on past the last part, so this can be negative; such a share is passed over.
    const int left = slot.parts.Count() - slot.next.load(std::memory_order_relaxed);
    if (left > mostLeft) {
      mostLeft = left;
      best = i;
    }
  }
  if (best < 0) return -1;
  Slot& slot = slots_[best];
  ++slot.participants;
  *entry = slot.entry;
  *rect = slot.rect;
  *step = slot.step;
  return best;
}

bool BlockShares::Take(int share, BlockPart* part) {
  Slot& slot = slots_[share];
  const int index = slot.next.fetch_add(1, std::memory_order_relaxed);
  if (index >= slot.parts.Count()) return false;
  *part = slot.parts.Part(index);
  return true;
}

void BlockShares::PartDone(int share) {
  slots_[share].finished.fetch_add(1, std::memory_order_relaxed);
}

BlockLeaving BlockShares::Leave(int share) {
  std::lock_guard lock(lock_);
  Slot& slot = slots_[share];
  BlockLeaving leaving;
  if (--slot.participants > 0) return leaving;
  // The lock orders every participant's cells and counts before this.
  slot.inUse = false;
  leaving.last = true;
  // A part taken but not reported through PartDone leaves finished below Count().
  leaving.complete = slot.finished.load(std::memory_order_relaxed) == slot.parts.Count();
  return leaving;
}

}  // namespace engine
