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
// The cells are split by index into shards of whole rows, each with its own
// queue, cells out and lock, so that workers busy in different parts of the
// picture do not queue for one lock: a cell's candidates and its being out
// live in its shard. A worker takes from the shard it last took from, and
// from the ones after it only when that one is empty.
//
// Each shard's lock is a leaf (nothing is called while it is held), held for
// a few instructions, and never two at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/SpinLock.h"

namespace engine {

class SingleCellQueue {
 public:
  static constexpr int kShards = 16;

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

  // Empty, the phase not begun; cells are indexes below `cellCount`. Only
  // while no worker holds the grid.
  void Reset(int cellCount = 0);
  // The next thing to do: a band while any is left, then, once all are
  // scanned, a candidate. A candidate already out is not handed out again
  // while it is out, so no cell is calculated twice at once. `bands` is how
  // many bands the area is cut into, and the candidates' indexes lie in
  // firstCell..endCell - 1 (the whole grid when endCell is not above
  // firstCell): read by the first call of a phase, to cut the area into
  // shards.
  Item Next(int bands, int firstCell = 0, int endCell = 0);
  // The three calls below return whether workers told to wait should look
  // again: candidates were queued, or the phase is over.
  //
  // A candidate taken that needs no work after all. When a neighbour
  // unsettled it again while it was out, it goes back to the queue.
  bool Drop(int cell);
  // The candidates a band held.
  bool BandScanned(const int* cells, size_t count);
  // A cell out is finished; `cells` are the neighbours its value unsettled.
  // With `next`, the first of them not out is handed to the caller at once
  // (-1 when none is), so that a chain of cells, each unsettled by the one
  // before, stays with one worker instead of passing through the queue.
  bool CellDone(int cell, const int* cells, size_t count, int* next = nullptr);

 private:
  struct Out {
    int cell;
    // Unsettled again while out: checked again unless it is recalculated.
    bool again;
  };
  struct alignas(64) Shard {
    SpinLock lock;
    std::vector<int> candidates;  // a queue: taken from head
    size_t head = 0;
    std::vector<Out> out;  // at most one per worker
    // candidates.size() - head, written under the lock, read without it to
    // pass over an empty shard.
    std::atomic<int> queued{0};

    Out* FindOut(int cell);
    void Push(int cell);
  };

  // The shard this worker takes from first: at its first call of the phase,
  // one far from where the workers before it began (the first worker
  // begins at the area's top), later the one it last took a cell from,
  // where the neighbours that its chains unsettle mostly lie.
  int& HomeOfThisWorker();
  void Begin(int bands, int firstCell, int endCell);
  int ShardOf(int cell) const;
  // A candidate of shard k, now out, or -1.
  int TakeFrom(int k);

  Shard shards_[kShards];
  // Written before bands_ is, when the phase begins.
  int firstCell_ = 0;
  int cellsPerShard_ = 1;
  std::mutex beginLock_;          // a leaf: held to begin a phase
  std::atomic<int> bands_{-1};    // -1 until the phase begins
  std::atomic<int> arrivals_{0};  // workers that have looked in this phase
  std::atomic<int> nextBand_{0};
  std::atomic<int> scannedBands_{0};
  // Candidates queued and cells out, over every shard. A finished cell adds
  // what it unsettled before it takes itself off, so the count reaches 0
  // only once the phase is over.
  std::atomic<int> work_{0};
  // This phase's number among the phases of every queue; set by Reset.
  std::atomic<uint64_t> phase_{0};
};

}  // namespace engine
