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
}

SingleCellQueue::Item SingleCellQueue::Next(int bands) {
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
    if (std::find(out_.begin(), out_.end(), cell) != out_.end()) continue;
    out_.push_back(cell);
    return {Kind::kCell, cell};
  }
  if (!out_.empty()) return {Kind::kWait, 0};
  return {Kind::kFinished, 0};
}

void SingleCellQueue::Drop(int cell) {
  std::lock_guard lock(lock_);
  RemoveOut(cell);
}

void SingleCellQueue::BandScanned(const int* cells, size_t count) {
  std::lock_guard lock(lock_);
  Append(cells, count);
  --bandsScanning_;
}

void SingleCellQueue::CellDone(int cell, const int* cells, size_t count) {
  std::lock_guard lock(lock_);
  RemoveOut(cell);
  Append(cells, count);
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
