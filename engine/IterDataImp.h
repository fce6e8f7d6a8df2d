// The iteration grid with cells of one width: IterDataImp<short> while the
// high-water cap allows, IterDataImp<int> above it. Instantiated for exactly
// those two types in IterDataImp.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/GridPainter.h"
#include "engine/IterDataBase.h"

namespace framework {
class Chunk;
}  // namespace framework

namespace engine {

template <class T>
class IterDataImp final : public IterDataBase {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);

 public:
  using Cell = T;
  // The single-cell phase's scan is cut into this many bands of rows (fewer
  // on a lower area), shared by the workers.
  static constexpr int kSingleCellBands = 64;

  IterDataImp(int startCount, IterDataHolder* holder);
  ~IterDataImp() override;

  bool Resize(int clientWidth, int clientHeight) override;
  void ZoomReuse(int sx, int sy, int dx, int dy, double factor) override;
  void Scroll(int dx, int dy, int unused) override;
  bool HasFirstCell() const override;
  void ResetCells() override;
  bool NextCellNeedingWork(int* x, int row, int end, int step) const override;
  void SetCell(int x, int y, int count) override;
  void ClearGuessed() override;
  int CellValue(int x, int y) const override;
  bool IsInt() const override { return sizeof(T) == 4; }
  bool IsCellComputed(int x, int y) const override;

  void SingleCellDone(int x, int y) override;
  bool SingleCellDoneAndNext(int x, int y, int* nextX, int* nextY) override;
  SingleCellResult NextSingleCell(int* x, int* y) override;
  void GuessPass(GridRect rect, int step, int xOffset, int yOffset) override;

  void PaintRect(const GridRect& rect, int step, framework::AbstractBitmap* bitmap, ViewSink* sink,
                 bool done) override;
  void PaintAll(framework::AbstractBitmap* bitmap, bool force) override;
  void ToggleEdges(framework::AbstractBitmap* bitmap, ViewSink* sink) override;

  bool WriteChunk(framework::ChunkList* list, bool withData) override;
  void ReadChunk(framework::ChunkList* list) override;
  // Every row with coding 1; false at the first failed write.
  bool WriteRows(framework::Chunk* chunk);
  // Every row with the coding's reader (2 shifts the values back into
  // cells); false at the first bad row.
  bool ReadRows(framework::Chunk* chunk, int coding);

  bool FindInterestingPlace(int* x, int* y) override;
  void Histogram(int* minimum, int* bucketWidth, int* buckets, int bucketCount) override;
  void Statistics(double* sum, int* calculated, int* guessed) override;

  // Raw cell access, atomic and relaxed: workers read cells that others write.
  T RawCell(int x, int y) const { return Load(Index(x, y)); }
  void SetRawCell(int x, int y, T cell) { Store(Index(x, y), cell); }
  // The cell buffer, row after row; null without one. Only for whole-grid
  // work while no worker holds the grid.
  T* Cells() { return cells_.get(); }
  const T* Cells() const { return cells_.get(); }

  // A test's stand-in for the worker of a neighbouring block: called in the
  // border phase of guessing between the check that finds cell (x, y)
  // unknown and the guess stored there, where that worker may calculate the
  // cell. Set only while no worker holds the grid.
  void SetBorderGuessHook(std::function<void(int x, int y)> hook) {
    borderGuessHook_ = std::move(hook);
  }

  // Moves `count` cells of row `from` starting at column fromStart to row `to`
  // at column toStart and sets the rest of row `to` to -1.
  void ShiftRow(int from, int to, int fromStart, int toStart, int count);
  // Transforms the cells for a zoom by 2 or 0.5 about the fixed point; false
  // when the fixed point lay outside the grid and everything was cleared.
  bool ZoomCells(int px, int py, double factor);

 protected:
  bool HasCells() const override { return cells_ != nullptr; }
  void FreeCells() override { cells_.reset(); }
  void MirrorBlockCells(const GridRect& rect, int step) override;

 private:
  static int ValueOf(T cell) { return static_cast<int>(cell) >> 1; }
  static T GuessedCell(int value) { return static_cast<T>(static_cast<uint32_t>(value) << 1 | 1u); }
  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  T Load(size_t index) const {
    return std::atomic_ref<T>(cells_[index]).load(std::memory_order_relaxed);
  }
  void Store(size_t index, T cell) {
    std::atomic_ref<T>(cells_[index]).store(cell, std::memory_order_relaxed);
  }
  // Stores `cell` only while the cell still holds `expected`.
  void Replace(size_t index, T expected, T cell) {
    std::atomic_ref<T>(cells_[index])
        .compare_exchange_strong(expected, cell, std::memory_order_relaxed);
  }
  int Value(int x, int y) const { return ValueOf(Load(Index(x, y))); }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  void FillAll(T cell);

  void MirrorCellRows(const GridRect& rect, int step);
  PaintSource<T> PaintSourceOf() const;
  // Whether every value lies within what the high-water cap allows, so that
  // the colour tables can look it up.
  bool CellsWithinHighWaterCap() const;
  // The cells the last phase looks at: the calculated area without the
  // picture's outer rows and columns, where a 3 x 3 neighbourhood would leave
  // the grid.
  GridRect SingleCellArea() const;
  // A guessed cell whose neighbourhood is not uniform, even with every
  // inside value and every count at or above the cap taken as one.
  bool NeedsSingleCell(int x, int y) const;
  // Mirrors a finished single cell and queues the neighbours it unsettled;
  // with `next`, hands the caller the first of them (see SingleCellQueue).
  void FinishSingleCell(int x, int y, int* next);
  // Queues the cells of band `band` of `bands` of the area that need work.
  void ScanSingleCellBand(const GridRect& area, int band, int bands);

  std::unique_ptr<T[]> cells_;
  std::function<void(int x, int y)> borderGuessHook_;
};

extern template class IterDataImp<short>;
extern template class IterDataImp<int>;

}  // namespace engine
