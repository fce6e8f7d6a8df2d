// The book-keeping of the grid's last phase, which recalculates the guessed
// cells whose 3 x 3 neighbourhood is not uniform: the cells still to look at
// and who is looking at what, so that the phase finds its work without
// scanning the picture again and again.
//
// Candidates come first from one scan of the calculated area, cut into bands
// of rows that the workers share, and then from around every cell
// recalculated, whose new value can unsettle its neighbours. No candidate is
// handed out before every band is scanned, so that nothing writes cells
// while the bands are read. The grid checks a candidate again when it takes
// it. The phase is over when every band is scanned, no candidate is left and
// no cell is out.
//
// lock_ guards everything here; it is the grid's single-cell lock, a leaf
// (nothing is called while it is held), held for a few instructions.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "engine/SpinLock.h"

namespace engine {

class SingleCellQueue {
 public:
  enum class Kind {
    kCell,      // a candidate to check, now out
    kBand,      // a band of the area to scan for candidates
    kWait,      // nothing now, but bands or cells out may bring more
    kFinished,  // the phase is over
  };
  struct Item {
    Kind kind = Kind::kWait;
    int value = 0;  // the cell's index, or the band
  };

  // Empty, the phase not begun. Only while no worker holds the grid.
  void Reset();
  // The next thing to do: a band while any is left, then, once all are
  // scanned, a candidate. A candidate already out is passed over, so no cell
  // is calculated twice at once. `bands` is how many bands the area is cut
  // into, read by the first call of a phase.
  Item Next(int bands);
  // The three calls below return whether workers told to wait should look
  // again: candidates can be handed out now, or the phase is over.
  //
  // A candidate taken that needs no work after all.
  bool Drop(int cell);
  // The candidates a band held.
  bool BandScanned(const int* cells, size_t count);
  // A cell out is finished; `cells` are the neighbours its value unsettled.
  // With `next`, the first of them not out is handed to the caller at once
  // (-1 when none is), so that a chain of cells, each unsettled by the one
  // before, stays with one worker instead of passing through the queue.
  bool CellDone(int cell, const int* cells, size_t count, int* next = nullptr);

 private:
  void Append(const int* cells, size_t count);
  void RemoveOut(int cell);
  bool IsOut(int cell) const;
  // Whether Next would give a cell or the end now; lock_ held.
  bool CellsOrEndLocked();
  void UpdateHintLocked();

  SpinLock lock_;
  std::vector<int> candidates_;  // a queue: taken from head_
  size_t head_ = 0;
  std::vector<int> out_;  // cells out, at most one per worker
  int bands_ = -1;        // -1 until the phase begins
  int nextBand_ = 0;
  int bandsScanning_ = 0;
  // Set when every band is scanned, no candidate is queued and cells are out:
  // Next would say wait. Written under lock_; whatever clears it returns
  // true, and its caller wakes the waiters after it.
  std::atomic<bool> nothingToTake_{false};
};

}  // namespace engine
