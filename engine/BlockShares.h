// The blocks whose cells several calculation workers calculate together, so
// that the end of a pass never runs on one worker while the others wait.
//
// A block is cut into parts in the order its cells are calculated: its rows
// at the pass step, going outward from the picture's horizontal middle, each
// row cut into segments when the block has few rows (a ring's side is one
// row). The worker given the block offers it once it has guessed it; idle
// workers join it; every participant takes parts until none is left and then
// leaves. The last to leave releases and paints the block: complete when
// every part was finished, else to be handed out again.
//
// Locks: lock_ guards which slots are in use and their participants; parts
// are taken and counted with atomics. A leaf lock.
#pragma once

#include <atomic>
#include <mutex>

#include "engine/IterDataInterface.h"

namespace engine {

// The parts of one block.
class BlockParts {
 public:
  // About this many parts, or the block's cells if fewer: enough for every
  // worker to find some, few enough that taking one costs nothing.
  static constexpr int kWantedParts = 32;

  BlockParts() = default;
  // About `wantedParts` parts, or the block's cells if fewer.
  BlockParts(const GridRect& rect, int step, int gridHeight, int wantedParts = kWantedParts);
  int Count() const { return rows_ * segments_; }
  // Part `index` of 0..Count() - 1.
  BlockPart Part(int index) const;

 private:
  int firstRow_ = 0;
  int rowStep_ = 0;
  int rows_ = 0;
  int segments_ = 0;
  int left_ = 0;
  int right_ = 0;
  int columns_ = 0;  // cells of a row at the step
  int step_ = 1;
};

class BlockShares {
 public:
  // At most one share per worker taking part; beyond that a block is worked
  // by its owner alone.
  static constexpr int kSlots = 256;

  // Forgets every share. Only while no worker holds the grid.
  void Clear();
  // Offers a block with its owner as the first participant; the share, or
  // -1 when every slot is taken.
  int Open(int entry, const GridRect& rect, int step, int gridHeight,
           int wantedParts = BlockParts::kWantedParts);
  // Joins the share with the most parts left to take and tells its block;
  // -1 when no share has any.
  int Join(int* entry, GridRect* rect, int* step);
  // The next part of the share; false when every part is taken.
  bool Take(int share, BlockPart* part);
  // One part taken by this participant finished.
  void PartDone(int share);
  // This participant leaves; the last one learns it, and whether every part
  // was finished.
  BlockLeaving Leave(int share);

 private:
  struct Slot {
    // Written under lock_ before the share is handed to anyone.
    bool inUse = false;
    int participants = 0;  // lock_
    int entry = -1;
    GridRect rect;
    int step = 1;
    BlockParts parts;
    std::atomic<int> next{0};      // parts taken
    std::atomic<int> finished{0};  // parts finished
  };

  std::mutex lock_;
  Slot slots_[kSlots];
};

}  // namespace engine
