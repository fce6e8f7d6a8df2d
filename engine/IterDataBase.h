// What the 16-bit and the 32-bit iteration grids share: the settings, the
// geometry, the iteration limit, the pass and block hand-out and the symmetry.
// IterDataImp<T> adds the cell buffer and everything that touches cells.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/BlockShares.h"
#include "engine/ColourTables.h"
#include "engine/GridPainter.h"
#include "engine/IterDataInterface.h"
#include "engine/SingleCellQueue.h"
#include "engine/WorkSignal.h"

namespace engine {

class IterDataHolder;

// Limits are clamped to 0..kMaxIterationLimit, never rejected.
inline constexpr int kMaxIterationLimit = 500000000;
// 16-bit cells hold counts up to this cap; above it the grid moves to 32 bits.
inline constexpr int kMaxShortCap = 16000;
// A 32-bit grid goes back to 16 bits only once its high-water cap is this low.
inline constexpr int kShortCapAgain = 15000;
// The most cells a grid has, and the most pixels a document's picture has:
// what one view can show. An 8K picture (7680 x 4320) fits, and so do a
// 1920 x 1080 view antialiased 4 x 4 and a 4K view antialiased 2 x 2. A
// larger grid would hold the window up for seconds while it is filled.
inline constexpr int64_t kMaxGridCells = int64_t{1} << 25;
// The grid a size that cannot be had falls back to (also as the virtual size).
inline constexpr int kFallbackWidth = 120;
inline constexpr int kFallbackHeight = 90;
// Pass levels 5 (step 32) down to 0 (every cell).
inline constexpr int kPassLevels = 6;

// The cap for a limit already clamped to 0..kMaxIterationLimit.
int RoundedCap(int limit);
// Entry g of the ring order over nx x ny blocks, in blocks: the rings go from
// the centre outward and their 2 min(nx, ny) - 1 sides tile every block once.
GridRect RingBlockRect(int g, int nx, int ny);

class IterDataBase : public IterDataInterface {
 public:
  IterDataBase(int startCount, IterDataHolder* holder);
  ~IterDataBase() override;
  IterDataBase(const IterDataBase&) = delete;
  IterDataBase& operator=(const IterDataBase&) = delete;

  // Shared operations of the interface.
  void OnZoomCountChanged(double power) override;
  void OnRotate(double angle) override;
  void OnZoomAbout(int x, int y, double factor) override;
  void Reset() override;
  int GetAntialias() const override { return antialias_; }
  void SetAntialias(int factor) override;
  void SetVirtualScreen(bool on, int virtualWidth, int virtualHeight, int clientWidth,
                        int clientHeight) override;
  void Nop() override {}
  int DefaultIterations() const override;
  void SetPrecision(int precisionBits, int extraBits, bool fixedPoint, bool apply) override;
  void CopySettingsFrom(const IterDataInterface& other) override;
  void Clear() override;
  IterDataBase* SwitchImplementation() override;
  void FreeBuffers() override;
  void ApplyIterationLimit(bool full) override;
  void SetIterationBase(int limit) override;

  bool IsComplete() const override;
  void MarkComplete() override;
  bool IsFinished() const override { return IsComplete(); }
  double FractionDone() const override;
  std::atomic<uint64_t>* BlockCycleCounter(int entry) override;
  void SetSymmetry(int type, int row, int column, framework::AbstractBitmap* bitmap) override;
  void ResetWork() override;
  bool BlockComputed(const GridRect& rect, int step) const override;
  int GetNextBlock(GridRect* rect, int* step) override;
  void ReleaseBlock(const GridRect* rect, int step, int entry, bool done) override;
  int ShareBlock(int entry, const GridRect& rect, int step) override;
  int JoinBlock(int* entry, GridRect* rect, int* step) override;
  bool TakeBlockPart(int share, BlockPart* part) override;
  void BlockPartDone(int share) override;
  BlockLeaving LeaveBlock(int share) override;
  void Guess(const GridRect& rect, int step) override;
  uint64_t WorkGeneration() const override { return workSignal_.Generation(); }
  bool WaitForWork(uint64_t seen, std::chrono::steady_clock::duration limit) override {
    return workSignal_.Wait(seen, limit);
  }
  void WakeWorkers() override { workSignal_.Notify(); }

  bool IsEdges() const override { return edges_; }
  bool SetColourMapping(const ColourMapParams& values, framework::AbstractBitmap* bitmap) override;
  void GetColourMapping(ColourMapParams* values) const override;
  const uint8_t* ColourTable() const override { return colours_->ByteTable(); }
  const Colour* TrueColourTable(const Colour palette[256]) override;
  const ColourMapParams* ColourMapRecord() const override { return colours_->ColourMapRecord(); }
  void ShowIterationLimit(int n, framework::AbstractBitmap* bitmap) override;
  bool RecolourTrueColour(framework::AbstractBitmap* bitmap, bool force) override;
  int PaletteIndexAt(int x, int y) const override;
  std::shared_mutex& PaintLock() const override { return colours_->paintLock; }
  bool PaintedOutOfOrder() const override { return paintOrder_.CoarseOverFine(); }
  // How many calculation workers paint; with more than one, PaintAll repaints
  // on demand. Set by whoever runs the workers.
  void SetWorkerCount(int count) { workerCount_ = count; }
  IterDataHolder* Holder() const { return holder_; }
  // The colour state, for the painters and the tests.
  ColourTables& Colours() { return *colours_; }
  void RestartPasses() override { ResetPasses(1); }
  void ResetPasses(int kind) override;
  void BuildBlocks() override;

  // Read access for the document, the tool windows and the tests.
  int Width() const { return width_; }
  int Height() const { return height_; }
  int RequestedWidth() const { return requestedWidth_; }
  int RequestedHeight() const { return requestedHeight_; }
  int Cap() const { return cap_; }
  int HighWaterCap() const { return highWaterCap_; }
  int RequestedMaximum() const { return requestedMaximum_; }
  int EffectiveLimit() const { return effectiveLimit_; }
  int IterationOffset() const { return iterationOffset_; }
  int StartCount() const { return startCount_; }
  int CompletedAtLimit() const;
  bool Guessing() const { return guessing_; }
  void SetGuessing(bool on) { guessing_ = on; }
  bool VirtualScreen() const { return virtualScreen_; }
  // The virtual-screen settings at one moment, and the resize that gives a
  // grid with cells the size its settings say after they changed since.
  struct VirtualScreenState {
    bool on;
    int width, height;
  };
  VirtualScreenState ScreenState() const { return {virtualScreen_, virtualWidth_, virtualHeight_}; }
  void FollowScreenState(const VirtualScreenState& before);
  int VirtualWidth() const { return virtualWidth_; }
  int VirtualHeight() const { return virtualHeight_; }
  bool LockIterationCount() const { return lockIterationCount_; }
  void SetLockIterationCount(bool on) { lockIterationCount_ = on; }
  bool SaveIterationData() const { return saveIterationData_; }
  void SetSaveIterationData(bool on) { saveIterationData_ = on; }
  int IterationRangeIndex() const { return iterationRangeIndex_; }
  void SetIterationRangeIndex(int index) { iterationRangeIndex_ = index; }
  int XPassOffset() const { return xPassOffset_; }
  int YPassOffset() const { return yPassOffset_; }
  int SymmetryType() const { return symmetryType_; }
  int SymmetryRow() const { return symmetryRow_; }
  int SymmetryColumn() const { return symmetryColumn_; }
  int BitmapSymmetryRow() const { return bitmapSymmetryRow_; }
  int BitmapSymmetryColumn() const { return bitmapSymmetryColumn_; }
  GridRect CalculatedArea() const { return calculatedArea_; }
  GridRect ExcludedBox() const { return excludedBox_; }
  int BaseBlockSize() const { return baseBlockSize_; }
  int OrderKind() const { return orderKind_; }
  int EntryCount() const { return entryCount_; }
  // Entries of levels 5 down to `level`; level 6 gives 0.
  int CumulativeEntries(int level) const { return cumulative_[level]; }
  int DonePrefix() const { return donePrefix_.load(std::memory_order_acquire); }
  // 5 at the start, -1 when complete.
  int CurrentPassLevel() const;
  bool HasBlockTable() const { return states_ != nullptr; }

  // Sets the requested maximum and the cap; switches the cell width when the
  // high-water cap asks for it; returns the grid in use from then on.
  friend IterDataBase* SetMaxIterations(int limit, IterDataInterface* grid);

 protected:
  // The settings of "ProjectSettings", then Reset. The implementations call
  // it once they are whole, since Reset reaches their cell operations.
  void LoadProjectSettings();
  // Called whenever the limit, the cells or the mapping change what a value
  // looks like. The colour tables come with the colour mapping; until then
  // there is nothing to rebuild.
  void RebuildColourTables() { colours_->Rebuild(effectiveLimit_, highWaterCap_); }
  // The whole grid, as the Edges mode needs it.
  void RepaintWhole(framework::AbstractBitmap* bitmap);
  // The null-bitmap case of recolouring: the passes restart at the current
  // level unless every block was completed at exactly the effective limit.
  void RestartUnlessCompleteAtLimit();

  // The cell buffer, owned by the implementation.
  virtual bool HasCells() const = 0;
  virtual void FreeCells() = 0;
  // Copies the cells of a finished block (or single cell) to their images.
  virtual void MirrorBlockCells(const GridRect& rect, int step) = 0;

  bool IsKnownValue(int value) const {
    return static_cast<uint32_t>(value) <= calculatedThreshold_;
  }
  void MarkPassesDone(int level);
  int LevelOfEntry(int entry) const;
  // The cells of the block's rows at the step across not yet calculated or
  // guessed.
  int CellsNeedingWork(const GridRect& rect, int step) const;
  // The block of an entry and its step; false when it has no cells.
  bool EntryRect(int entry, GridRect* rect, int* step) const;
  // Whether every block of the coarser pass in progress from which the block
  // of `entry`, of the next pass, guesses is done; the block lock is held.
  bool CoarserBlocksAroundDoneLocked(int entry) const;
  // Forgets the single-cell phase and the shared blocks.
  void ResetSingleCellScan();
  // Marks an entry done and moves the done prefix on; the block lock is held.
  void MarkEntryDoneLocked(int entry);

  IterDataHolder* holder_;

  // Project settings.
  bool guessing_ = true;
  bool saveIterationData_ = false;
  bool virtualScreen_ = false;
  int virtualWidth_ = 1200;
  int virtualHeight_ = 900;
  bool lockIterationCount_ = false;

  // Geometry.
  int width_ = 0;
  int height_ = 0;
  // The size last asked for (a view's client size), before the antialias
  // factor and whatever the virtual screen makes of it.
  int requestedWidth_ = 0;
  int requestedHeight_ = 0;
  int antialias_ = 1;

  // Iteration limit.
  int cap_ = 0;
  int highWaterCap_ = 0;
  int requestedMaximum_ = 0;
  uint32_t calculatedThreshold_ = 0;
  int effectiveLimit_ = 0;
  int startCount_ = 0;
  int iterationOffset_ = 0;
  int precisionSteps_ = 0;
  int extraBits_ = 0;
  bool fixedPoint_ = false;
  int iterationRangeIndex_ = 0;

  // Colour mapping state that the storage operations keep or reset. The
  // tables (about 200 KB) live on the heap.
  bool edges_ = false;
  std::unique_ptr<ColourTables> colours_ = std::make_unique<ColourTables>();
  int workerCount_ = 1;
  // The levels painted since the passes restarted; painters report to it.
  mutable PaintOrder paintOrder_;

  // Passes. The offsets are kept unmasked and masked where used.
  int xPassOffset_ = 0;
  int yPassOffset_ = 0;
  int scrollDistance_ = 0;

  // The block table. Rebuilt only while no worker holds the grid; the states,
  // the done prefix and the completed-at limit are guarded by blockLock_.
  int baseBlockSize_ = 10;
  int orderKind_ = 0;
  int cumulative_[kPassLevels + 1] = {};
  int entryCount_ = 0;
  std::unique_ptr<int[]> states_;
  // Written under blockLock_; read without it for progress.
  std::atomic<int> donePrefix_{0};
  std::unique_ptr<std::atomic<uint64_t>[]> cycleCounters_;
  int completedAtLimit_ = -1;
  mutable std::mutex blockLock_;

  // The single-cell phase, under its own lock (the single-cell lock).
  SingleCellQueue singleCells_;
  // Every finished single cell adds one, so that the finished cells are
  // ordered (see SingleCellDone).
  std::atomic<uint32_t> cellsSettled_{0};
  // The blocks whose parts workers share, under their own lock.
  BlockShares shares_;
  // Moved on by every change of what workers can take.
  WorkSignal workSignal_;

  // Symmetry.
  int symmetryType_ = 0;
  int symmetryRow_ = -1;
  int symmetryColumn_ = -1;
  int bitmapSymmetryRow_ = -1;
  int bitmapSymmetryColumn_ = -1;
  GridRect calculatedArea_;
  GridRect excludedBox_;

 private:
  int BaseBlockHeight() const;
  // The order kind and the cumulative counts for the present geometry.
  void BuildPassTable();
};

IterDataBase* SetMaxIterations(int limit, IterDataInterface* grid);
// SetMaxIterations with the limit clamped, then RecolourTrueColour on the grid
// in use, whose result it returns.
bool SetMaxIterationsAndRecolour(int limit, framework::AbstractBitmap* bitmap,
                                 IterDataInterface* grid, bool force);
// Reads a document's "ITRS" chunk into its grid; the holder's current grid is
// the one to use afterwards.
void ReadIterationChunk(framework::ChunkList* list, IterDataInterface* grid);

}  // namespace engine
