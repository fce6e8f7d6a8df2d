#include "engine/SingleCellQueue.h"

#include <algorithm>

namespace engine {

void SingleCellQueue::Reset() {
  std::lock_guard lock(lock_);
  candidates_.clear();
  head_ = 0;
  out_.clear();
  bands_ = -1;
  nextBand_ = 0;
  bandsScanning_ = 0;
  nothingToTake_.store(false, std::memory_order_relaxed);
}

SingleCellQueue::Item SingleCellQueue::Next(int bands) {
  // Every waiting worker looks when a cell finishes; most find nothing, and
  // need not queue for the lock to learn it. A stale hint is harmless: what
  // clears it is followed by a wake-up (see the header).
  if (nothingToTake_.load(std::memory_order_relaxed)) return {Kind::kWait, 0};
  std::lock_guard lock(lock_);
  if (bands_ < 0) bands_ = bands;
  if (nextBand_ < bands_) {
    ++bandsScanning_;
    return {Kind::kBand, nextBand_++};
  }
  // No cell is out while bands are scanned: nothing writes the cells then.
  if (bandsScanning_ > 0) return {Kind::kWait, 0};
  while (head_ < candidates_.size()) {
    const int cell = candidates_[head_++];
    if (head_ == candidates_.size()) {
      candidates_.clear();
      head_ = 0;
    }
    if (IsOut(cell)) continue;
    out_.push_back(cell);
    UpdateHintLocked();
    return {Kind::kCell, cell};
  }
  UpdateHintLocked();
  if (!out_.empty()) return {Kind::kWait, 0};
  return {Kind::kFinished, 0};
}

bool SingleCellQueue::Drop(int cell) {
  std::lock_guard lock(lock_);
  RemoveOut(cell);
  return CellsOrEndLocked();
}

bool SingleCellQueue::BandScanned(const int* cells, size_t count) {
  std::lock_guard lock(lock_);
  Append(cells, count);
  --bandsScanning_;
  return CellsOrEndLocked();
}

bool SingleCellQueue::CellDone(int cell, const int* cells, size_t count, int* next) {
  std::lock_guard lock(lock_);
  RemoveOut(cell);
  if (next != nullptr) {
    *next = -1;
    for (size_t i = 0; i < count; ++i) {
      if (IsOut(cells[i])) continue;
      *next = cells[i];
      out_.push_back(cells[i]);
      // The rest, after it.
      Append(cells, i);
      Append(cells + i + 1, count - i - 1);
      return CellsOrEndLocked();
    }
  }
  Append(cells, count);
  return CellsOrEndLocked();
}

bool SingleCellQueue::IsOut(int cell) const {
  return std::find(out_.begin(), out_.end(), cell) != out_.end();
}

bool SingleCellQueue::CellsOrEndLocked() {
  UpdateHintLocked();
  if (nextBand_ < bands_ || bandsScanning_ > 0) return false;
  // A queued cell that is out is passed over, so this may wake a worker for
  // nothing; it looks again and waits again.
  return head_ < candidates_.size() || out_.empty();
}

void SingleCellQueue::UpdateHintLocked() {
  const bool scanned = bands_ >= 0 && nextBand_ == bands_ && bandsScanning_ == 0;
  nothingToTake_.store(scanned && head_ == candidates_.size() && !out_.empty(),
                       std::memory_order_relaxed);
}

void SingleCellQueue::Append(const int* cells, size_t count) {
  candidates_.insert(candidates_.end(), cells, cells + count);
}

void SingleCellQueue::RemoveOut(int cell) {
  const auto it = std::find(out_.begin(), out_.end(), cell);
  if (it == out_.end()) return;
  *it = out_.back();
  out_.pop_back();
}

}  // namespace engine
