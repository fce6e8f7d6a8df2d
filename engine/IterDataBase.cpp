/*
 * Schedules the calculation of a grid of cells in passes from coarse to fine, cut into blocks that
 * workers take, share and hand back. The blocks of all passes sit in one numbered table, coarsest
 * first, with a last entry for single cells. Under blockLock_, states_ holds 0 for a free entry, 1
 * for one handed out and 3 for a finished one, while donePrefix_ counts the finished run at the
 * front. Changes of limit, precision or symmetry rebuild the table or move that prefix, and a new
 * limit may move the work to the holder's other grid.
 */
#include "engine/IterDataBase.h"

#include <algorithm>

#include "engine/IterDataHolder.h"
#include "engine/VariousSettings.h"
#include "framework/Bitmap.h"
#include "framework/EventTrace.h"
#include "framework/SettingsKeys.h"
#include "platform/Assert.h"

namespace engine {

using namespace framework;

namespace {

constexpr char kProjectSettings[] = "ProjectSettings";

int ClampLimit(int limit) {
  return std::clamp(limit, 0, kMaxIterationLimit);
}

// Ceiling of a / b for b > 0 and any sign of a.
int CeilDiv(int a, int b) {
  // CeilDiv(7, 4) is 10 / 4 = 2. For a negative a the division truncates towards zero, which is
  // already the ceiling, so CeilDiv(-7, 4) is -1. Block counts come out zero or less when a pass
  // offset lies beyond the grid.
  return a >= 0 ? (a + b - 1) / b : -(-a / b);
}

// Progress at the start of each level and the share of the cells it adds.
constexpr double kLevelStart[kPassLevels] = {0.25, 0.0625, 0.015625, 0.00390625, 0.0009765625, 0.0};
// A pass at step 32 visits 1/1024 of the cells. The next visits 1/256 with those included, so it
// adds 3/1024 = 0.0029296875. Each start is the sum of the weights of the coarser passes.
constexpr double kLevelWeight[kPassLevels] = {0.75,       0.1875,       0.046875,
                                              0.01171875, 0.0029296875, 0.0009765625};

}  // namespace

// Cuts nested rings into side strips, numbered from the innermost outwards, so that the picture
// grows from its middle. With nx 5 and ny 3, g = 0 gives r = 4, depth 1 and the centre strip {1,
// 1, 4, 2}; g = 1 to 4 give the left, bottom, right and top of the outer ring. A corner belongs to
// one strip, so no block comes twice.
GridRect RingBlockRect(int g, int nx, int ny) {
  const int m = std::min(nx, ny);
  int r = 2 * m - g - 2;
  const int d = r / 4;
  const int w = nx - 2 * d;
  const int h = ny - 2 * d;
  bool wide = true;
  if (h > w) {
    // A tall ring begins one side further on, so that the centre strip is a column. The depth d is
    // taken before this shift: r = 3 becomes 4 here and would otherwise count as the next ring in.
    r += 1;
    wide = false;
  }
  const int side = ((r % 4) + 4) % 4;
  GridRect rect;
  switch (side) {
    case 0:
      rect = wide ? GridRect{0, 0, w, 1} : GridRect{1, 0, w - 1, 1};
      break;
    case 1:
      rect = GridRect{w - 1, wide ? 1 : 0, w, h};
      break;
    case 2:
      rect = GridRect{0, h - 1, w - 1, h};
      break;
    default:
      rect = GridRect{0, wide ? 1 : 0, 1, h - 1};
      break;
  }
  return GridRect{rect.left + d, rect.top + d, rect.right + d, rect.bottom + d};
}

// Small changes of the limit keep the same cap: 60 gives 100, 275 gives 400 and 401 gives 600.
// Below 275 the cap lies above the limit; from there on a multiple of 200 is its own cap.
int RoundedCap(int limit) {
  if (limit < 50) return 50;
  if (limit < 100) return 100;
  if (limit < 175) return 175;
  if (limit < 275) return 275;
  return (limit + 199) / 200 * 200;
}

IterDataBase::IterDataBase(int startCount, IterDataHolder* holder)
    : holder_(holder), startCount_(startCount) {}

IterDataBase::~IterDataBase() {
  // Only the grid in use carries the user's choice; the other one's flag may
  // be stale.
  if (holder_ && holder_->Current() != this) return;
  if (auto key = CreateSettingsKey(kProjectSettings)) {
    WriteSettingBool(key.get(), "LockIterationCount", lockIterationCount_);
  }
}

void IterDataBase::LoadProjectSettings() {
  {
    const auto key = OpenSettingsKey(kProjectSettings);
    const SettingsKey* k = key.get();
    guessing_ = ReadSettingBool(k, "Guessing", true);
    saveIterationData_ = ReadSettingBool(k, "SaveIterationData", false);
    virtualScreen_ = ReadSettingBool(k, "VirtualScreen", false);
    virtualWidth_ = ReadSettingInt(k, "VirtualWidth", 15, 30000, 1200);
    virtualHeight_ = ReadSettingInt(k, "VirtualHeight", 15, 30000, 900);
    lockIterationCount_ = ReadSettingBool(k, "LockIterationCount", false);
    // Comes after virtualScreen_ is read, because SetAntialias forces the factor to 1 on a virtual
    // screen.
    SetAntialias(ReadSettingInt(k, "AntialiasAmount", 1, 4, 1));
  }
  // The high-water mark starts over here; SetMaxIterations can only raise it.
  cap_ = effectiveLimit_ = highWaterCap_ = startCount_;
  edges_ = false;
  iterationRangeIndex_ = 0;
  completedAtLimit_ = -1;
  ResetSingleCellScan();
  Reset();
}

// Limits.

int IterDataBase::DefaultIterations() const {
  return startCount_ + 50 * precisionSteps_;
}

// The offset is added to a default that grows with precision. The full form also records the
// result as the requested maximum and keeps the bitwise complement of the cap, 0xFFFFFE6F for a
// cap of 400.
void IterDataBase::ApplyIterationLimit(bool full) {
  effectiveLimit_ = ClampLimit(DefaultIterations() + iterationOffset_);
  cap_ = RoundedCap(effectiveLimit_);
  if (full) {
    requestedMaximum_ = effectiveLimit_;
    calculatedThreshold_ = ~static_cast<uint32_t>(cap_);
  }
}

void IterDataBase::SetIterationBase(int limit) {
  // Inverts DefaultIterations, so that the limit is kept as a distance from the default. With a
  // start count of 200 and 4 precision steps, a limit of 1000 gives an offset of 600; at 10 steps
  // the same offset gives 200 + 500 + 600 = 1300.
  iterationOffset_ = limit - 50 * precisionSteps_ - startCount_;
  ApplyIterationLimit(true);
  RebuildColourTables();
}

// Returns the grid in use afterwards, which need not be the one passed in, so a caller that goes
// on working must use the result.
IterDataBase* SetMaxIterations(int limit, IterDataInterface* grid) {
  auto* g = static_cast<IterDataBase*>(grid);
  limit = ClampLimit(limit);
  g->requestedMaximum_ = limit;
  g->cap_ = RoundedCap(limit);
  g->highWaterCap_ = std::max(g->highWaterCap_, g->cap_);
  IterDataBase* inUse = g;
  // Judged by the highest cap so far, not the present one, so lowering the limit does not by
  // itself bring the short cells back.
  const bool toInt = !grid->IsInt() && g->highWaterCap_ > kMaxShortCap;
  const bool toShort = grid->IsInt() && g->highWaterCap_ <= kShortCapAgain;
  if ((toInt || toShort) && g->holder_) {
    const int w = g->width_ / g->antialias_;
    const int h = g->height_ / g->antialias_;
    // Without a size there are no cells to lose; the first Resize switches.
    if (w != 0 && h != 0) {
      // The old cells go before the other grid gets its own, so that the two sets need not be in
      // memory together.
      g->FreeBuffers();
      inUse = g->SwitchImplementation();
      inUse->Resize(w, h);
      // Must precede BuildBlocks: the block height depends on effectiveLimit_, which
      // CopySettingsFrom does not carry over.
      inUse->ApplyIterationLimit(true);
      inUse->BuildBlocks();
    }
  }
  inUse->SetIterationBase(limit);
  return inUse;
}

void IterDataBase::SetPrecision(int precisionBits, int extraBits, bool fixedPoint, bool apply) {
  extraBits_ = extraBits;
  fixedPoint_ = fixedPoint;
  precisionSteps_ = std::max(precisionBits - 6, 0);
  if (!lockIterationCount_ && apply) ApplyIterationLimit(false);
  // With the iteration count locked, or apply false, this passes the old limit again, which
  // recomputes the offset for the new precision. The restart goes to the returned grid, since the
  // limit may have switched grids.
  SetMaxIterations(effectiveLimit_, this)->RestartUnlessCompleteAtLimit();
}

void IterDataBase::RestartUnlessCompleteAtLimit() {
  if (effectiveLimit_ == CompletedAtLimit() && IsFinished()) return;
  ResetPasses(2);
}

int IterDataBase::CompletedAtLimit() const {
  // Workers write this value in MarkEntryDoneLocked, hence the lock.
  std::lock_guard lock(blockLock_);
  return completedAtLimit_;
}

void IterDataBase::CopySettingsFrom(const IterDataInterface& otherGrid) {
  const auto& other = static_cast<const IterDataBase&>(otherGrid);
  edges_ = other.edges_;
  ColourMapParams& mapping = colours_->record;
  // The mapping is prepared again only when its values differ.
  if (!mapping.SameValues(other.colours_->record)) {
    other.GetColourMapping(&mapping);
    mapping.Prepare();
  }
  iterationRangeIndex_ = other.iterationRangeIndex_;
  SetAntialias(other.antialias_);
  iterationOffset_ = other.iterationOffset_;
  requestedMaximum_ = other.requestedMaximum_;
  startCount_ = other.startCount_;
  cap_ = other.cap_;
  highWaterCap_ = other.highWaterCap_;
  precisionSteps_ = other.precisionSteps_;
  extraBits_ = other.extraBits_;
  fixedPoint_ = other.fixedPoint_;
}

IterDataBase* IterDataBase::SwitchImplementation() {
  IterDataBase* other = holder_ ? holder_->SwitchFrom(this) : nullptr;
  if (!other) return this;
  other->CopySettingsFrom(*this);
  return other;
}

// Without states_, GetNextBlock answers -1 and the next BuildBlocks allocates a new table even if
// the entry count is unchanged.
void IterDataBase::FreeBuffers() {
  FreeCells();
  states_.reset();
}

// Clearing and resetting.

void IterDataBase::Clear() {
  ResetCells();
  ResetPasses(0);
}

void IterDataBase::OnZoomCountChanged(double) {
  Clear();
}

void IterDataBase::OnRotate(double angle) {
  if (angle == 0.0) return;
  ResetCells();
  ResetPasses(1);
}

void IterDataBase::OnZoomAbout(int, int, double factor) {
  ResetCells();
  // A zoom strictly between half and double resumes one level coarser than the present pass; any
  // other starts from the coarsest allowed.
  ResetPasses(factor > 0.5 && factor < 2.0 ? 1 : 0);
}

void IterDataBase::Reset() {
  xPassOffset_ = yPassOffset_ = 0;
  // Cleared before SetMaxIterations, which derives its offset from the precision steps: a start
  // count within range then gives an offset of 0.
  precisionSteps_ = extraBits_ = iterationOffset_ = 0;
  fixedPoint_ = false;
  SetMaxIterations(startCount_, this);
  BuildBlocks();
  if (width_ != 0) {
    ResetCells();
    ResetPasses(0);
  }
  RebuildColourTables();
}

void IterDataBase::SetAntialias(int factor) {
  if (virtualScreen_) {
    antialias_ = 1;
    return;
  }
  if (factor == antialias_) return;
  if (factor > 1) edges_ = false;
  if (HasCells()) {
    // The buffers are freed before the factor changes, and Resize starts from the requested size,
    // not from the size already multiplied.
    FreeBuffers();
    antialias_ = factor;
    Resize(requestedWidth_, requestedHeight_);
  } else {
    antialias_ = factor;
  }
}

void IterDataBase::SetVirtualScreen(bool on, int virtualWidth, int virtualHeight, int clientWidth,
                                    int clientHeight) {
  virtualScreen_ = on;
  virtualWidth_ = virtualWidth;
  virtualHeight_ = virtualHeight;
  Resize(clientWidth, clientHeight);
}

void IterDataBase::FollowScreenState(const VirtualScreenState& before) {
  // A different virtual size matters only while the virtual screen is on.
  const bool changed =
      virtualScreen_ != before.on ||
      (virtualScreen_ && (virtualWidth_ != before.width || virtualHeight_ != before.height));
  if (changed && HasCells()) Resize(requestedWidth_, requestedHeight_);
}

// The block table.

int IterDataBase::BaseBlockHeight() const {
  const int a = precisionSteps_ + extraBits_;
  // Cells that cost more get lower blocks. A limit of 2500 with 25 precision and extra bits gives
  // 10 - 2 - 2 = 6, halved to 3 in fixed point.
  int d = 10 - std::min(effectiveLimit_ / 1000, 2) - a / 10;
  if (fixedPoint_) d /= 2;
  if (d <= 1) return a < 80 ? 2 : 1;
  return d;
}

// cumulative_[level] is where a level's entries end and cumulative_[level + 1] where they begin.
// With 900 rows, a base of 10, no offset and row order, the levels from 5 down to 0 have 3, 6, 12,
// 23, 45 and 90 entries; the ends are 3, 9, 21, 44, 89 and 179, and the single-cell entry makes it
// 180.
void IterDataBase::BuildPassTable() {
  const int a = precisionSteps_ + extraBits_;
  orderKind_ = !virtualScreen_ && a >= 5 && fixedPoint_ ? 2 : 0;
  cumulative_[kPassLevels] = 0;
  for (int level = kPassLevels - 1; level >= 0; --level) {
    const int blockEdge = baseBlockSize_ << level;
    const int mask = (1 << level) - 1;
    // Shifts the lattice of visited cells so that it runs through the pass offset, which
    // SetSymmetry puts on the mirror line.
    const int ox = level ? mask & xPassOffset_ : 0;
    const int oy = level ? mask & yPassOffset_ : 0;
    const int nx = CeilDiv(width_ - ox, blockEdge);
    const int ny = CeilDiv(height_ - oy, blockEdge);
    int entries = 0;
    if (orderKind_ == 0) {
      entries = std::max(ny, 0);
    } else if (orderKind_ == 1) {
      entries = std::max(nx, 0);
    } else if (nx > 0 && ny > 0) {
      entries = 2 * std::min(nx, ny) - 1;
    }
    cumulative_[level] = cumulative_[level + 1] + entries;
  }
  cumulative_[0] += 1;  // the single-cell phase
}

void IterDataBase::BuildBlocks() {
  ResetSingleCellScan();
  const int base = BaseBlockHeight();
  // Rounded up to a multiple of the antialias factor: a base of 7 with factor 4 becomes 8.
  baseBlockSize_ = CeilDiv(base, antialias_) * antialias_;
  // Read before BuildPassTable, since it compares the prefix with the old table's ends.
  const int level = states_ ? CurrentPassLevel() : kPassLevels - 1;
  BuildPassTable();
  // An unchanged entry count keeps the states, and with them the progress made so far.
  if (states_ && cumulative_[0] == entryCount_) return;
  entryCount_ = cumulative_[0];
  // A failed allocation leaves null instead of throwing; the users of states_ test for that.
  states_.reset(new (std::nothrow) int[entryCount_ + 1]());
  cycleCounters_.reset(new (std::nothrow) std::atomic<uint64_t>[entryCount_ + 1]());
  donePrefix_.store(0, std::memory_order_release);
  MarkPassesDone(level);
}

// Makes `level` the next pass to run by marking the coarser ones done. Nothing is lost by skipping
// them, because a finer pass also visits the positions of the coarser lattice.
void IterDataBase::MarkPassesDone(int level) {
  level = std::max(level, 0);
  const int aa = antialias_;
  // Each doubling of the antialias factor doubles the cells across a displayed pixel, so the
  // coarsest permitted pass moves up one level to keep its size on screen.
  const int coarsest = ProgramSettings().maxCalcSize + (aa >= 2 ? 1 : 0) + (aa >= 4 ? 1 : 0);
  level = std::min(level, std::min(coarsest, kPassLevels - 1));
  paintOrder_.Reset();
  std::lock_guard lock(blockLock_);
  const int prefix = cumulative_[level + 1];
  donePrefix_.store(prefix, std::memory_order_release);
  if (!states_) return;
  for (int i = 0; i <= entryCount_; ++i) states_[i] = i < prefix ? 3 : 0;
}

int IterDataBase::CurrentPassLevel() const {
  const int prefix = donePrefix_.load(std::memory_order_acquire);
  // A prefix of 0 means the coarsest level even when the table has no entries there; the search
  // below would then name a finer one.
  if (prefix == 0) return kPassLevels - 1;
  for (int level = kPassLevels - 1; level >= 0; --level) {
    if (prefix < cumulative_[level]) return level;
  }
  return -1;
}

int IterDataBase::LevelOfEntry(int entry) const {
  for (int level = kPassLevels - 1; level >= 0; --level) {
    if (entry < cumulative_[level]) return level;
  }
  return -1;
}

void IterDataBase::ResetSingleCellScan() {
  singleCells_.Reset(width_ * height_);
  shares_.Clear();
}

// Kind 0 starts afresh, kind 1 goes back one level and kind 2 repeats the present one. From level
// 2, kind 1 resumes at level 3 with levels 5 and 4 marked done; a finished grid resumes at level
// 1. MarkPassesDone may still lower these levels to the permitted coarsest.
void IterDataBase::ResetPasses(int kind) {
  ResetSingleCellScan();
  {
    // Held for this write alone, because MarkPassesDone takes the same lock.
    std::lock_guard lock(blockLock_);
    completedAtLimit_ = -1;
  }
  switch (kind) {
    case 0:
      scrollDistance_ = 0;
      donePrefix_.store(0, std::memory_order_release);
      MarkPassesDone(kPassLevels - 1);
      break;
    case 1:
      scrollDistance_ = 0;
      MarkPassesDone(std::max(CurrentPassLevel() + 1, 1));
      break;
    case 2:
      MarkPassesDone(std::max(CurrentPassLevel(), 1));
      break;
    default:
      break;
  }
}

void IterDataBase::ResetWork() {
  ResetCells();
  MarkPassesDone(ProgramSettings().maxDragCalcSize);
}

bool IterDataBase::IsComplete() const {
  return donePrefix_.load(std::memory_order_acquire) == entryCount_;
}

// Moves the prefix and leaves the entry states as they are.
void IterDataBase::MarkComplete() {
  std::lock_guard lock(blockLock_);
  donePrefix_.store(entryCount_, std::memory_order_release);
}

double IterDataBase::FractionDone() const {
  const int level = CurrentPassLevel();
  double fraction = 1.0;
  if (level >= 0) {
    const int prefix = donePrefix_.load(std::memory_order_acquire);
    const int span = cumulative_[level] - cumulative_[level + 1];
    double x = span > 0 ? double(prefix - cumulative_[level + 1]) / span : 0.0;
    // Ring strips lengthen outwards, so the area covered grows roughly with the square of the
    // strips done: half the strips hold about a quarter of the cells.
    if (orderKind_ == 2) x *= x;
    fraction = kLevelStart[level] + kLevelWeight[level] * x;
  }
  if (EtwIsEnabled(EtwMainProvider)) {
    EtwWritePercentageDone(static_cast<float>(level < 0 ? 100.0 : fraction * 100.0));
  }
  return fraction;
}

std::atomic<uint64_t>* IterDataBase::BlockCycleCounter(int entry) {
  // The index entryCount_ is valid, since the array has one element more than the table.
  // BlockCycleScope accepts the null returned for other indexes.
  if (!cycleCounters_ || entry < 0 || entry > entryCount_) return nullptr;
  return &cycleCounters_[entry];
}

int IterDataBase::CellsNeedingWork(const GridRect& rect, int step) const {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; y += step) {
    // NextCellNeedingWork moves x on to the cell it finds, so the loop's own step only passes that
    // cell.
    for (int x = rect.left; NextCellNeedingWork(&x, y, rect.right, step); x += step) ++count;
  }
  return count;
}

bool IterDataBase::BlockComputed(const GridRect& rect, int step) const {
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; x += step) {
      if (!IsCellComputed(x, y)) return false;
    }
  }
  return true;
}

// Blocks finish out of order, so the prefix moves only across an unbroken run: with the prefix at
// 4 and entries 5 and 6 done, finishing 4 takes it to 7. The caller holds blockLock_.
void IterDataBase::MarkEntryDoneLocked(int entry) {
  states_[entry] = 3;
  int prefix = donePrefix_.load(std::memory_order_relaxed);
  while (prefix < entryCount_ && states_[prefix] == 3) ++prefix;
  donePrefix_.store(prefix, std::memory_order_release);
  // The whole table is done; the cap is recorded only if it is higher than the one recorded
  // before.
  if (prefix == cumulative_[0] && cap_ > completedAtLimit_) completedAtLimit_ = cap_;
}

// Turns an entry number into cells: its place in the level gives a strip of blocks, which is
// scaled to cells, clipped to the calculated area and trimmed by the excluded box. False means
// that nothing is left to calculate, and the outputs are then untouched.
bool IterDataBase::EntryRect(int entry, GridRect* rect, int* step) const {
  const int level = LevelOfEntry(entry);
  const int g = entry - cumulative_[level + 1];
  const int blockEdge = baseBlockSize_ << level;
  const int s = 1 << level;
  const int ox = level ? (s - 1) & xPassOffset_ : 0;
  const int oy = level ? (s - 1) & yPassOffset_ : 0;
  const int nx = CeilDiv(width_ - ox, blockEdge);
  const int ny = CeilDiv(height_ - oy, blockEdge);
  if (nx <= 0 || ny <= 0) return false;
  GridRect r;
  if (orderKind_ == 0) {
    // Rows alternate outwards from the middle: with ny = 5, g = 0 to 4 gives rows 2, 1, 3, 0 and
    // 4.
    const int row = g % 2 == 0 ? ny / 2 + g / 2 : ny / 2 - (g + 1) / 2;
    r = GridRect{0, row, nx, row + 1};
  } else if (orderKind_ == 1) {
    const int column = g % 2 == 0 ? nx / 2 + g / 2 : nx / 2 - (g + 1) / 2;
    r = GridRect{column, 0, column + 1, ny};
  } else {
    r = RingBlockRect(g, nx, ny);
  }
  if (blockEdge > 1) {
    r.left = r.left * blockEdge + ox;
    r.right = std::min(r.right * blockEdge + ox, width_);
    r.top = r.top * blockEdge + oy;
    r.bottom = std::min(r.bottom * blockEdge + oy, height_);
  } else {
    r.left += ox;
    r.right += ox;
    r.top += oy;
    r.bottom += oy;
  }
  r.left = std::max(r.left, calculatedArea_.left);
  r.top = std::max(r.top, calculatedArea_.top);
  r.right = std::min(r.right, calculatedArea_.right);
  r.bottom = std::min(r.bottom, calculatedArea_.bottom);
  // Clipping can leave the edge between visited cells, so it moves up to the next one: left 10
  // with offset 5 and step 8 becomes 1 * 8 + 5 = 13.
  r.left = CeilDiv(r.left - ox, s) * s + ox;
  r.top = CeilDiv(r.top - oy, s) * s + oy;
  const GridRect& ex = excludedBox_;
  // Rows are cut only when the block lies wholly within the box's columns, so that what remains is
  // still one rectangle; the next test does the same for columns. A block that sticks out both
  // ways stays whole, and an empty box cuts nothing.
  if (r.right <= ex.right && r.left >= ex.left) {
    if (r.bottom <= ex.bottom) r.bottom = std::min(r.bottom, ex.top);
    if (r.top >= ex.top) r.top = std::max(r.top, ex.bottom);
  }
  if (r.bottom <= ex.bottom && r.top >= ex.top) {
    if (r.right <= ex.right) r.right = std::min(r.right, ex.left);
    if (r.left >= ex.left) r.left = std::max(r.left, ex.right);
  }
  if (r.top >= r.bottom || r.left >= r.right) return false;
  *rect = r;
  *step = s;
  return true;
}

bool IterDataBase::CoarserBlocksAroundDoneLocked(int entry) const {
  const int prefix = donePrefix_.load(std::memory_order_relaxed);
  const int level = LevelOfEntry(entry);
  // Only the pass right after the one in progress, and only where no mirror
  // image is read: a block's guesses read the images that blocks anywhere
  // else write.
  if (LevelOfEntry(prefix) != level + 1 || symmetryRow_ >= 0 || symmetryColumn_ >= 0) return false;
  GridRect rect;
  int step = 0;
  // An entry without cells has nothing to guess, so it need not wait.
  if (!EntryRect(entry, &rect, &step)) return true;
  // Guessing reads cells up to two steps beyond the block (the border's
  // agreeing pairs), and no further.
  const int margin = 2 * step;
  const GridRect around{rect.left - margin, rect.top - margin, rect.right + margin,
                        rect.bottom + margin};
  // Entries before the prefix are done, so the search starts there. A block still out with a
  // worker counts as unfinished.
  for (int i = prefix; i < cumulative_[level + 1]; ++i) {
    if (states_[i] == 3) continue;
    GridRect coarse;
    int coarseStep = 0;
    if (!EntryRect(i, &coarse, &coarseStep)) continue;
    if (coarse.left < around.right && around.left < coarse.right && coarse.top < around.bottom &&
        around.top < coarse.bottom) {
      return false;
    }
  }
  return true;
}

// Returns the first free entry as taken, or -1 when none may start now, which does not mean that
// the grid is complete. A step of 0 with an empty rectangle stands for the single-cell phase.
int IterDataBase::GetNextBlock(GridRect* rect, int* step) {
  const int last = entryCount_ - 1;
  for (;;) {
    int i = 0;
    {
      std::lock_guard lock(blockLock_);
      if (!states_) return -1;
      i = donePrefix_.load(std::memory_order_relaxed);
      while (i < entryCount_ && states_[i] != 0) ++i;
      if (i >= entryCount_) return -1;
      // The single-cell phase checks guesses against finished neighbours, so
      // it starts only once every block before it is done.
      if (i == last && donePrefix_.load(std::memory_order_relaxed) < last) return -1;
      // A block guesses from the cells of the coarser passes around it; begun
      // before they are all there, it calculates what it would have guessed.
      // The coarser pass's last blocks are its outermost, so the finer pass,
      // which begins in the middle, usually finds its first blocks ready and
      // no worker waits at the boundary.
      if (guessing_ &&
          LevelOfEntry(i) < LevelOfEntry(donePrefix_.load(std::memory_order_relaxed)) &&
          !CoarserBlocksAroundDoneLocked(i)) {
        return -1;
      }
      // The last entry is never marked as out, so several workers can be in the single-cell phase
      // together.
      if (i < last) states_[i] = 1;
    }
    if (LevelOfEntry(i) == 0 && i == last) {
      *step = 0;
      *rect = GridRect{};
      return i;
    }
    if (!EntryRect(i, rect, step)) {
      // An entry without cells is finished on the spot, or the prefix would stop at it for good.
      // ReleaseBlock takes blockLock_, which has been given back by now.
      ReleaseBlock(nullptr, 0, i, true);
      continue;
    }
    return i;
  }
}

void IterDataBase::ReleaseBlock(const GridRect* rect, int step, int entry, bool done) {
  if (entry < 0 || entry >= entryCount_) return;
  // The single-cell entry stayed free while workers were in it, so a worker leaving early has
  // nothing to hand back.
  if (!done && entry == entryCount_ - 1) return;
  // Mirrored before the entry counts as done, so that the single-cell phase,
  // which begins once every entry is done, sees the images.
  if (rect && done) MirrorBlockCells(*rect, step);
  {
    std::lock_guard lock(blockLock_);
    if (!states_) return;
    if (done) {
      MarkEntryDoneLocked(entry);
    } else {
      states_[entry] = 0;
    }
  }
  // Sent after the state has changed, so that a woken worker finds the new state when it looks
  // again.
  workSignal_.Notify();
}

int IterDataBase::ShareBlock(int entry, const GridRect& rect, int step) {
  // A fixed-point cell takes tens of microseconds or more: a part for each
  // cell left to calculate, so that the block's last part, which the others
  // wait for at the end of a pass, holds about one.
  int wanted = BlockParts::kWantedParts;
  if (fixedPoint_) wanted = std::max(wanted, CellsNeedingWork(rect, step));
  const int share = shares_.Open(entry, rect, step, height_, wanted);
  // With a negative share the block stays with its owner, and there is nothing to wake others for.
  if (share >= 0) workSignal_.Notify();
  return share;
}

// A helper joins, takes parts and reports each one done, then leaves. Leaving tells it whether it
// was the last participant and so has to finish the block.
int IterDataBase::JoinBlock(int* entry, GridRect* rect, int* step) {
  return shares_.Join(entry, rect, step);
}

bool IterDataBase::TakeBlockPart(int share, BlockPart* part) {
  return shares_.Take(share, part);
}

void IterDataBase::BlockPartDone(int share) {
  shares_.PartDone(share);
}

BlockLeaving IterDataBase::LeaveBlock(int share) {
  return shares_.Leave(share);
}

void IterDataBase::Guess(const GridRect& rect, int step) {
  // The single-cell phase has step 0 and must not come here.
  KELVANE_ASSERT(step >= 1);
  if (!guessing_) return;
  GuessPass(rect, step, xPassOffset_, yPassOffset_);
}

// Symmetry.

void IterDataBase::SetSymmetry(int type, int row, int column, AbstractBitmap* bitmap) {
  if (type == 0 || type == 1) column = -1;
  if (type == 0 || type == 2) row = -1;
  symmetryType_ = type;
  symmetryRow_ = row;
  symmetryColumn_ = column;
  // With the lattice through the mirror line, cell column + k * step has its image at column - k *
  // step, which is on the lattice too. This precedes BuildBlocks, which counts entries from the
  // offsets.
  if (column >= 0) xPassOffset_ = column;
  if (row >= 0) yPassOffset_ = row;
  BuildBlocks();
  GridRect area{0, 0, width_, height_};
  excludedBox_ = GridRect{};
  if (type == 1 || type == 3 || type == 4) {
    // The larger side is calculated, the axis included, so that every cell on the smaller side has
    // its image there. With 900 rows and the axis at 300, rows 300 to 899 are calculated and row 0
    // mirrors row 600.
    if (row < height_ / 2) {
      area.top = row;
    } else {
      area.bottom = row + 1;
    }
  }
  if (type == 2 || type == 3) {
    if (column < width_ / 2) {
      area.left = column;
    } else {
      area.right = column + 1;
    }
  }
  // Point symmetry leaves cells whose image falls outside the grid, so the whole grid is the area
  // and only the image of the calculated half is excluded. For 1000 by 900 cells about column 400
  // and row 300, the box covers columns -199 to 800 and rows 0 to 299; columns 801 to 999 of those
  // rows are still calculated.
  if (type == 4 && row >= 0 && column >= 0) {
    GridRect& ex = excludedBox_;
    ex.left = 2 * column - area.right + 1;
    ex.right = 2 * column - area.left + 1;
    ex.top = std::max(2 * row - area.bottom + 1, 0);
    ex.bottom = std::min(2 * row - area.top + 1, height_);
    // Keeps the axis row out of the box, because it maps onto itself and has no calculated half to
    // copy from.
    if (ex.top == row) ex.top = row + 1;
    if (ex.bottom == row + 1) ex.bottom = row;
    area = GridRect{0, 0, width_, height_};
  }
  calculatedArea_ = area;
  // The bitmap may differ in size from the grid, so the axes are scaled: row 300 of 900 falls on
  // row 150 of a bitmap 450 high. -1 means no axis.
  const bool scaled = bitmap && width_ > 0 && height_ > 0;
  bitmapSymmetryRow_ = scaled && row >= 0 ? row * bitmap->height / height_ : -1;
  bitmapSymmetryColumn_ = scaled && column >= 0 ? column * bitmap->width / width_ : -1;
}

}  // namespace engine
