// A formula made ready for calculation, and every request that turns a grid
// position into an iteration count through it: grid cells for the workers,
// fractional points for posters, the precision text and the preview stamps.
// A document owns one Calculator; the new-fractal chooser lists one per
// formula.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/PluginInfo.h"
#include "engine/PluginInterface.h"
#include "framework/Stopwatch.h"
#include "framework/VarlowList.h"

namespace framework {
class Bitmap;
}

namespace engine {

class FractalLocation;
class IterDataHolder;
struct BlockPart;
struct GridRect;

// How long a worker's turn on one document lasts before it lets the next
// document have the worker.
inline constexpr double kTurnSeconds = 0.4;

// How long a worker may go on with a block: the clock is read after 1, 3, 7,
// 15 ... cells, rarely for fast cells, so a slow block overruns a turn by at
// most its last stretch.
class BlockClock {
 public:
  // Counts a cell; false once the turn's time is up.
  bool CellDone() {
    if (++cells_ != checkpoint_) return true;
    checkpoint_ = 2 * checkpoint_ + 1;
    return clock_.GetElapsed() <= kTurnSeconds;
  }

 private:
  framework::Stopwatch clock_;
  long cells_ = 0;
  long checkpoint_ = 1;
};

// The words of each number of a fixed-point request at b bits: 4..120.
int FixedWordCount(int bits);

class Calculator : public framework::VarlowNode {
 public:
  static constexpr int kStampSize = 110;
  static constexpr int kPrecisionTextSize = 100;

  // Unbound: no function at all until a Bind.
  Calculator();
  ~Calculator() override;

  // The classic plug-in's formula when it loads, else the built-in one.
  void SelectDefault();

  // The count of the point at grid position (column, row), fractional for
  // posters, through the function the precision rule chooses; the plug-in's
  // answer unchanged. Any thread; allocates nothing.
  int CalcPoint(const FractalLocation& location, double column, double row, int precisionBits,
                int limit) const;
  // The count of grid cell (column, row) clamped to 0..limit: what a grid
  // stores (the limit itself meaning inside). Any thread.
  int CalcCell(const FractalLocation& location, int column, int row, int precisionBits,
               int limit) const;
  // Calculates grid cell (column, row) and stores it in the holder's current
  // grid: the count clamped to 0..limit, or ~limit for a point inside.
  // Returns the clamped count. Any thread; writes only that cell.
  int CalcGridPixel(IterDataHolder& holder, const FractalLocation& location, int column, int row,
                    int precisionBits, int limit) const;
  // Calculates the cells of one block that still need work at the pass step,
  // rows outward from the picture's middle, after letting the grid guess;
  // false when cancel was set or the block ran past a turn's time.
  bool CalcBlockRows(IterDataHolder& holder, const FractalLocation& location, const GridRect& block,
                     int step, const std::atomic<bool>* cancel) const;
  // Lets the grid guess a block, unless the picture is zoomed out too far
  // for guessing.
  void GuessBlock(IterDataHolder& holder, const FractalLocation& location, const GridRect& block,
                  int step) const;
  // Calculates the cells of one part of a block that still need work; false
  // when cancel was set or the clock's time ran out.
  bool CalcBlockPart(IterDataHolder& holder, const FractalLocation& location, const BlockPart& part,
                     int step, const std::atomic<bool>* cancel, BlockClock& clock) const;
  // Whether a request at these bits goes to the fixed-point function.
  bool UsesFixedPoint(int precisionBits) const;
  // The precision text of the document's status.
  std::string DescribePrecision(const FractalLocation& location) const;
  // The preview stamp of the formula in that mode, from the cache, the stamps
  // folder or computed; null when no bitmap can be made. Owned by the
  // binding. User-interface thread.
  framework::Bitmap* GetStamp(int mode);
  // Fills the bitmap (110 x 110, 8 bits) with the stamp of that mode.
  void ComputeStamp(int mode, framework::Bitmap& bitmap) const;

  // The plug-in's about box and setup dialog, asked for at every call (a
  // plug-in may offer them for some formulas or modes only). parent carries
  // the QWidget* the dialog belongs to. User-interface thread.
  bool HasAbout() const;
  bool HasCustomSetup() const;
  // Shows the plug-in's modal about box; nothing without one.
  void ShowAbout(void* parent);
  // Shows the plug-in's modal setup dialog on the settings block; the plug-in
  // calls before(user) ahead of every write into the block and after(user)
  // once it is done. Nothing without one.
  void ShowCustomSetup(void* parent, void (*before)(void*), void (*after)(void*), void* user);

  std::unique_ptr<PluginInfo> info;
  CustomRecord customRecord;
};

// Appends a bound Calculator to the list for each formula of the plug-in file
// at path; when one matches the active Calculator (plug-in name and label),
// *selection becomes its position in the list.
void AddPluginEquations(const std::string& path, framework::VarlowList& list,
                        const Calculator* active, int* selection);

// The stamps folder ("<documents>/Kel Vane/plugin_stamps/"), created when
// missing; empty when it cannot be had.
std::string GetStampFolder();

}  // namespace engine
