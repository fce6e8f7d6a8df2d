// The per-document iteration grid as the rest of the program sees it: one
// cell per calculated point, filled pass by pass and block by block by the
// calculation workers and moved, zoomed and resized by the view.
//
// Cells. A cell is a signed 16-bit or 32-bit integer: -1 is "not calculated";
// otherwise the value is cell >> 1 (arithmetic) and bit 0 says the value was
// guessed from agreeing neighbours. A value n >= 0 is an escape after n
// iterations; ~cap (negative) is a point that stayed inside up to the cap in
// force when it was stored. A cell counts as calculated when its value, taken
// as unsigned 32-bit, is at most ~cap taken the same way, so raising the cap
// turns older inside cells back into work without touching the buffer.
//
// Threads. Workers call only GetNextBlock, BlockCycleCounter, BlockComputed,
// Guess, the block-sharing operations, NextCellNeedingWork, IsCellComputed,
// SetCell, ReleaseBlock, NextSingleCell, SingleCellDone and the waiting
// operations (and the painting operations); cells are read and written
// atomically (relaxed), so guessing may read cells that another worker is
// writing. The hand-out tables have their own locks, none held while another
// is taken. Every other operation runs on the user-interface thread while no
// worker holds the grid.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <shared_mutex>

#include "engine/ColourMapParams.h"

namespace framework {
class AbstractBitmap;
class ChunkList;
}  // namespace framework

namespace engine {

class ViewSink;

// A rectangle in grid cells; right and bottom exclusive.
struct GridRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const GridRect&) const = default;
};

// A part of a shared block: the cells of one row from left (on the step
// grid) to right, exclusive.
struct BlockPart {
  int32_t row = 0;
  int32_t left = 0;
  int32_t right = 0;
};

// What LeaveBlock tells a worker leaving a shared block: whether it was the
// last to leave, which then releases and paints the block, and whether every
// part was finished.
struct BlockLeaving {
  bool last = false;
  bool complete = false;
};

// What NextSingleCell hands out.
enum class SingleCellResult {
  kFinished,  // the single-cell phase is over: release the last entry as done
  kCell,      // a cell to calculate; SingleCellDone must follow
  kWait,      // nothing now, but cells handed to others may still uncover some
};

class IterDataInterface {
 public:
  virtual ~IterDataInterface() = default;

  // Storage, limits and reuse of cells.

  // Sets the grid to the client size (or the virtual size) times the
  // antialias factor; false when the cells or the block table are missing.
  virtual bool Resize(int clientWidth, int clientHeight) = 0;
  // Keeps the cells that survive a zoom by exactly 2 or 0.5 that moved grid
  // point (sx, sy) to (dx, dy); any other factor clears the grid.
  virtual void ZoomReuse(int sx, int sy, int dx, int dy, double factor) = 0;
  virtual void OnZoomCountChanged(double power) = 0;
  // Shifts the cells by (dx, dy); a positive dx moves the picture right.
  virtual void Scroll(int dx, int dy, int unused) = 0;
  virtual void OnRotate(double angle) = 0;
  virtual void OnZoomAbout(int x, int y, double factor) = 0;
  // The limit back to its default, and everything cleared.
  virtual void Reset() = 0;
  virtual bool HasFirstCell() const = 0;
  virtual int GetAntialias() const = 0;
  virtual void SetAntialias(int factor) = 0;
  virtual void SetVirtualScreen(bool on, int virtualWidth, int virtualHeight, int clientWidth,
                                int clientHeight) = 0;
  virtual void Nop() = 0;
  // Every cell -1, passes from the coarsest allowed level.
  virtual void ResetCells() = 0;
  // From *x, every step while below end, the first cell of the row that is
  // not calculated; false (x unchanged) when there is none.
  virtual bool NextCellNeedingWork(int* x, int row, int end, int step) const = 0;
  // Stores count << 1 (truncated to the cell width), guessed flag clear.
  virtual void SetCell(int x, int y, int count) = 0;
  // Every guessed cell back to -1.
  virtual void ClearGuessed() = 0;
  // Start count + 50 per precision bit above 6.
  virtual int DefaultIterations() const = 0;
  virtual void SetPrecision(int precisionBits, int extraBits, bool fixedPoint, bool apply) = 0;
  // Takes the other grid's settings (not its cells) at a width switch.
  virtual void CopySettingsFrom(const IterDataInterface& other) = 0;
  // The value to show for a grid point: a coarser pass's cell stands in for
  // one not yet calculated; counts at or above the limit read as -limit.
  virtual int CellValue(int x, int y) const = 0;
  virtual void Clear() = 0;
  virtual bool IsInt() const = 0;
  // Makes the holder's other implementation current, with this one's
  // settings, and returns it.
  virtual IterDataInterface* SwitchImplementation() = 0;
  virtual void FreeBuffers() = 0;
  virtual void ApplyIterationLimit(bool full) = 0;
  // Makes the effective limit equal to the argument.
  virtual void SetIterationBase(int limit) = 0;
  virtual bool IsCellComputed(int x, int y) const = 0;

  // Passes, blocks, guessing and symmetry.

  virtual bool IsComplete() const = 0;
  virtual void MarkComplete() = 0;
  virtual bool IsFinished() const = 0;
  virtual double FractionDone() const = 0;
  // The counter to which a worker adds the processor cycles spent on an entry.
  virtual std::atomic<uint64_t>* BlockCycleCounter(int entry) = 0;
  // Symmetry type 0 none, 1 about the row, 2 about the column, 3 both, 4 a
  // point; also decides the calculated area. Run before every start.
  virtual void SetSymmetry(int type, int row, int column, framework::AbstractBitmap* bitmap) = 0;
  // Clears all cells and restarts the passes at the dragging level.
  virtual void ResetWork() = 0;
  // Mirrors one finished cell of the single-cell phase.
  virtual void SingleCellDone(int x, int y) = 0;
  // The same, and hands the worker its next cell when the finished one
  // unsettled a neighbour no one else holds (true): a chain of cells is then
  // followed by one worker, as it would be alone, without passing through the
  // queue. A cell handed out this way is finished like any other.
  virtual bool SingleCellDoneAndNext(int x, int y, int* nextX, int* nextY) = 0;
  // Every cell of every row of the rectangle, at the step across, calculated.
  virtual bool BlockComputed(const GridRect& rect, int step) const = 0;
  // Hands out the next block (step > 0) or the single-cell phase (step 0);
  // returns its entry, or -1 when nothing can be handed out now.
  virtual int GetNextBlock(GridRect* rect, int* step) = 0;
  // Gives an entry back: done, or free to be handed out again.
  virtual void ReleaseBlock(const GridRect* rect, int step, int entry, bool done) = 0;
  // Sharing a block's cells with idle workers. The worker given a block by
  // GetNextBlock guesses it and offers it; a worker with nothing to take
  // joins a shared block; every participant takes parts, says which it
  // finished, and leaves. The last to leave releases the block (done when
  // every part was finished) and paints it.
  // ShareBlock: the share, with the caller its first participant; -1 when the
  // block cannot be shared and the caller works it alone.
  virtual int ShareBlock(int entry, const GridRect& rect, int step) = 0;
  // The share of a block with parts left to take, joined; -1 when none.
  virtual int JoinBlock(int* entry, GridRect* rect, int* step) = 0;
  // The next part of the share; false when every part is taken.
  virtual bool TakeBlockPart(int share, BlockPart* part) = 0;
  virtual void BlockPartDone(int share) = 0;
  virtual BlockLeaving LeaveBlock(int share) = 0;
  // Guesses the block's new cells from agreeing neighbours, when Guessing is on.
  virtual void Guess(const GridRect& rect, int step) = 0;
  // One guessed cell of the last phase whose neighbourhood is not uniform.
  virtual SingleCellResult NextSingleCell(int* x, int* y) = 0;
  // A worker with nothing to take notes the generation before it looks and
  // waits until it moves on: a block given back or offered, a single cell
  // queued or finished, the end of the phase or a wake-up. WaitForWork
  // returns false when `limit` passed first (never for the largest
  // duration).
  virtual uint64_t WorkGeneration() const = 0;
  virtual bool WaitForWork(uint64_t seen, std::chrono::steady_clock::duration limit) = 0;
  // Wakes every waiting worker, to see the cancel flag or other work. Any
  // thread.
  virtual void WakeWorkers() = 0;
  virtual void RestartPasses() = 0;
  // Kind 0 from the coarsest allowed pass, 1 one pass back, 2 this pass again.
  virtual void ResetPasses(int kind) = 0;
  virtual void BuildBlocks() = 0;
  // The guessing rule on one block at step s with the pass offsets.
  virtual void GuessPass(GridRect rect, int step, int xOffset, int yOffset) = 0;

  // Colour mapping and painting. Workers call PaintRect for their own
  // blocks; everything else runs on the user-interface thread.

  // Paints the cells of the rectangle at the step into the bitmap and, when a
  // sink is given, tells it what changed; `done` says the block is complete.
  virtual void PaintRect(const GridRect& rect, int step, framework::AbstractBitmap* bitmap,
                         ViewSink* sink, bool done) = 0;
  // Repaints the whole grid where the mode needs it (Edges, scaled symmetric
  // bitmaps, or on demand with several workers).
  virtual void PaintAll(framework::AbstractBitmap* bitmap, bool force) = 0;
  // Whether, since the passes last restarted, a block was painted over finer
  // cells shown before it, so that only a whole repaint shows every cell.
  virtual bool PaintedOutOfOrder() const = 0;
  virtual bool IsEdges() const = 0;
  // Switches the Edges mode and repaints an 8-bit bitmap with a dissolve.
  virtual void ToggleEdges(framework::AbstractBitmap* bitmap, ViewSink* sink) = 0;
  // Takes offset, acceleration, speed and interpolate from `values`; false
  // when they are the grid's already.
  virtual bool SetColourMapping(const ColourMapParams& values,
                                framework::AbstractBitmap* bitmap) = 0;
  virtual void GetColourMapping(ColourMapParams* values) const = 0;
  // Palette index by value, or null when the high-water cap is above 20000.
  virtual const uint8_t* ColourTable() const = 0;
  // Colour by value for the palette, or null above 20000.
  virtual const Colour* TrueColourTable(const Colour palette[256]) = 0;
  // The mapping record when the tables are not used, else null.
  virtual const ColourMapParams* ColourMapRecord() const = 0;
  // Shows counts at or above n as the interior, cells untouched, and repaints.
  virtual void ShowIterationLimit(int n, framework::AbstractBitmap* bitmap) = 0;
  // Repaints a grid complete at this limit; otherwise restarts the passes at
  // the current level and returns false.
  virtual bool RecolourTrueColour(framework::AbstractBitmap* bitmap, bool force) = 0;
  // The palette index shown at a grid point, or -1 without a usable value.
  virtual int PaletteIndexAt(int x, int y) const = 0;
  // Painters hold it shared; hold it exclusively to read the pixels of a
  // bitmap the workers paint into, or to change its colour table, while
  // they may be painting. A leaf lock.
  virtual std::shared_mutex& PaintLock() const = 0;

  // The "ITRS" chunk.

  // Appends and writes the chunk, the cells too when asked and useful.
  virtual bool WriteChunk(framework::ChunkList* list, bool withData) = 0;
  virtual void ReadChunk(framework::ChunkList* list) = 0;

  // Statistics and interesting places.

  // A point whose surroundings vary; false when none was found.
  virtual bool FindInterestingPlace(int* x, int* y) = 0;
  // Buckets of the counts below the effective limit.
  virtual void Histogram(int* minimum, int* bucketWidth, int* buckets, int bucketCount) = 0;
  // Sum of the calculated counts (inside counts as the limit), the number of
  // calculated cells and of those guessed.
  virtual void Statistics(double* sum, int* calculated, int* guessed) = 0;
};

}  // namespace engine
