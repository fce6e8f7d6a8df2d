#include "engine/SingleCellQueue.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace engine {

namespace {

// Phases of every queue, numbered, so that a worker tells a new phase from
// the one it last worked in.
std::atomic<uint64_t> phaseCount{0};

// The shard a worker takes from first, and then the one it last took a cell
// from, where the neighbours that its chains unsettle mostly lie.
struct Home {
  uint64_t phase = 0;
  int shard = 0;
};
thread_local Home home;

// Shards for the workers in the order they arrive, each halving the largest
// stretch no worker began in: 0, 8, 4, 12, 2, ...
int SpreadShard(int ordinal) {
  static_assert(SingleCellQueue::kShards == 16);
  int reversed = 0;
  for (int bit = 0; bit < 4; ++bit) reversed |= ((ordinal >> bit) & 1) << (3 - bit);
  return reversed;
}

}  // namespace

SingleCellQueue::Out* SingleCellQueue::Shard::FindOut(int cell) {
  for (Out& o : out) {
    if (o.cell == cell) return &o;
  }
  return nullptr;
}

void SingleCellQueue::Shard::Push(int cell) {
  candidates.push_back(cell);
  queued.store(int(candidates.size() - head), std::memory_order_release);
}

void SingleCellQueue::Reset(int cellCount) {
  for (Shard& shard : shards_) {
    std::lock_guard lock(shard.lock);
    shard.candidates.clear();
    shard.head = 0;
    shard.out.clear();
    shard.queued.store(0, std::memory_order_relaxed);
  }
  firstCell_ = 0;
  cellsPerShard_ = std::max((cellCount + kShards - 1) / kShards, 1);
  arrivals_.store(0, std::memory_order_relaxed);
  bands_.store(-1, std::memory_order_relaxed);
  nextBand_.store(0, std::memory_order_relaxed);
  scannedBands_.store(0, std::memory_order_relaxed);
  work_.store(0, std::memory_order_relaxed);
  phase_.store(phaseCount.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

int SingleCellQueue::ShardOf(int cell) const {
  return std::clamp((cell - firstCell_) / cellsPerShard_, 0, kShards - 1);
}

int& SingleCellQueue::HomeOfThisWorker() {
  const uint64_t phase = phase_.load(std::memory_order_relaxed);
  if (home.phase != phase) {
    home = Home{phase, SpreadShard(arrivals_.fetch_add(1, std::memory_order_relaxed) % kShards)};
  }
  return home.shard;
}

void SingleCellQueue::Begin(int bands, int firstCell, int endCell) {
  std::lock_guard lock(beginLock_);
  if (bands_.load(std::memory_order_relaxed) >= 0) return;
  if (endCell > firstCell) {
    firstCell_ = firstCell;
    cellsPerShard_ = std::max((endCell - firstCell + kShards - 1) / kShards, 1);
  }
  bands_.store(bands, std::memory_order_release);
}

SingleCellQueue::Item SingleCellQueue::Next(int bands, int firstCell, int endCell) {
  if (bands_.load(std::memory_order_acquire) < 0) Begin(bands, firstCell, endCell);
  const int total = bands_.load(std::memory_order_acquire);
  if (nextBand_.load(std::memory_order_relaxed) < total) {
    const int band = nextBand_.fetch_add(1, std::memory_order_relaxed);
    if (band < total) return {Kind::kBand, band};
  }
  // No cell is out while bands are scanned: nothing writes the cells then.
  // Every candidate a band held is counted before the band counts as scanned.
  if (scannedBands_.load(std::memory_order_acquire) < total) return {Kind::kWait, 0};
  // The others in order, so that one worker alone takes the cells in the
  // order a scan of the picture meets them.
  int& first = HomeOfThisWorker();
  for (int i = 0; i < kShards; ++i) {
    const int k = (first + i) % kShards;
    const int cell = TakeFrom(k);
    if (cell >= 0) {
      first = k;
      return {Kind::kCell, cell};
    }
  }
  if (work_.load(std::memory_order_acquire) == 0) return {Kind::kFinished, 0};
  return {Kind::kWait, 0};
}

int SingleCellQueue::TakeFrom(int k) {
  Shard& shard = shards_[k];
  if (shard.queued.load(std::memory_order_acquire) == 0) return -1;
  std::lock_guard lock(shard.lock);
  while (shard.head < shard.candidates.size()) {
    const int cell = shard.candidates[shard.head++];
    if (shard.head == shard.candidates.size()) {
      shard.candidates.clear();
      shard.head = 0;
    }
    shard.queued.store(int(shard.candidates.size() - shard.head), std::memory_order_release);
    if (Out* o = shard.FindOut(cell)) {
      // Its holder may have looked at it before what queued it again: it
      // looks once more when it is done, unless it recalculated it.
      o->again = true;
      work_.fetch_sub(1, std::memory_order_acq_rel);
      continue;
    }
    shard.out.push_back(Out{cell, false});
    return cell;
  }
  return -1;
}

bool SingleCellQueue::Drop(int cell) {
  Shard& shard = shards_[ShardOf(cell)];
  std::lock_guard lock(shard.lock);
  Out* o = shard.FindOut(cell);
  if (o == nullptr) return false;
  const bool again = o->again;
  *o = shard.out.back();
  shard.out.pop_back();
  if (again) {
    // Out becomes queued: the count stays.
    shard.Push(cell);
    return true;
  }
  return work_.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

bool SingleCellQueue::BandScanned(const int* cells, size_t count) {
  work_.fetch_add(int(count), std::memory_order_acq_rel);
  // A band's cells come in index order, so in runs of one shard.
  for (size_t i = 0; i < count;) {
    Shard& shard = shards_[ShardOf(cells[i])];
    std::lock_guard lock(shard.lock);
    const int k = ShardOf(cells[i]);
    for (; i < count && ShardOf(cells[i]) == k; ++i) shard.candidates.push_back(cells[i]);
    shard.queued.store(int(shard.candidates.size() - shard.head), std::memory_order_release);
  }
  const int total = bands_.load(std::memory_order_acquire);
  return scannedBands_.fetch_add(1, std::memory_order_acq_rel) + 1 == total;
}

bool SingleCellQueue::CellDone(int cell, const int* cells, size_t count, int* next) {
  if (next != nullptr) *next = -1;
  // Counted before the cell itself leaves, so that the count never passes
  // through 0 while this chain goes on.
  work_.fetch_add(int(count), std::memory_order_acq_rel);
  bool queued = false;
  for (size_t i = 0; i < count;) {
    const int k = ShardOf(cells[i]);
    Shard& shard = shards_[k];
    std::lock_guard lock(shard.lock);
    for (; i < count && ShardOf(cells[i]) == k; ++i) {
      if (next != nullptr && *next < 0 && shard.FindOut(cells[i]) == nullptr) {
        *next = cells[i];
        shard.out.push_back(Out{cells[i], false});
        continue;
      }
      shard.candidates.push_back(cells[i]);
      queued = true;
    }
    shard.queued.store(int(shard.candidates.size() - shard.head), std::memory_order_release);
  }
  bool wasOut = false;
  {
    // Recalculated, so no longer a guess: whatever unsettled it meanwhile
    // needs nothing more.
    Shard& shard = shards_[ShardOf(cell)];
    std::lock_guard lock(shard.lock);
    if (Out* o = shard.FindOut(cell)) {
      *o = shard.out.back();
      shard.out.pop_back();
      wasOut = true;
    }
  }
  const bool ended = wasOut && work_.fetch_sub(1, std::memory_order_acq_rel) == 1;
  return queued || ended;
}

}  // namespace engine
