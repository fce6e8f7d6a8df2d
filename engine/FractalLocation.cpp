/*
 * Places a grid of cells over a rectangle of the complex plane, possibly rotated, and maps cells
 * to points and back. The rectangle is held as three corners, with the step between neighbouring
 * columns and rows derived from them. Operations that move, turn or zoom it change the corners and
 * finish in FindSymmetryLines, which shifts a level view so an axis falls exactly on a row or
 * column, keeps that shift in the snap offsets and has UpdateDerived refresh steps, doubles, zoom
 * and rotation. The true position is therefore stored corner plus snap offset, and the mapping
 * methods rely on that refresh having run.
 */
#include "engine/FractalLocation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/FixedArithmetic.h"
#include "fixmath/WordArrayPrimitives.h"

namespace engine {

using namespace fixedarithmetic;
using Word = FixedNumber::Word;

namespace {

constexpr int kMaxWords = FixedNumber::kMaxWords;

// The top n words of a number as a number of its own.
FixedNumber TopWords(const FixedNumber& a, int n) {
  FixedNumber result;
  // The count must be set before Value() is called, since Value() finds the lowest word from it.
  // Dropping low words truncates; the words below stay unset and are not part of the number.
  result.count = n;
  std::memcpy(result.Value(), a.words + kMaxWords - n, sizeof(Word) * n);
  return result;
}

// destination += source * k over n words, with a scratch array of n words.
void AddMultiple(const Word* source, int k, Word* destination, Word* scratch, int n) {
  // The multiplier is an unsigned word, so a negative k is handled by subtracting the multiple of
  // its magnitude. Widening to 64 bits before negating keeps the lowest int right: -2147483648
  // becomes 2147483648.
  const Word magnitude = k < 0 ? Word(0) - Word(std::int64_t(k)) : Word(k);
  fixmath::FixedMultiplyByWord(source, scratch, magnitude, n);
  if (k < 0) {
    fixmath::FixedSubtractInPlace(scratch, destination, n);
  } else {
    fixmath::FixedAddInPlace(scratch, destination, n);
  }
}

// Raises both binary exponents by 32 until one of them is at least -64, so
// that powers of two formed from them stay normal doubles; returns the raise.
double RaiseExponents(double& p, double& q) {
  // With p = -200 and q = -210 five rounds give -40 and -50 and return 160. Equal raises leave the
  // ratio of the two powers unchanged. Two zero lengths arrive as -1,000,000 each and still end,
  // after 31,248 rounds.
  double raised = 0;
  while (p < -64 && q < -64) {
    p += 32;
    q += 32;
    raised += 32;
  }
  return raised;
}

double SignedPowerOfTwo(double exponent, const FixedNumber& sign) {
  // A zero number has exponent -1,000,000, for which exp2 gives 0, so it yields plain +0.
  const double power = std::exp2(exponent);
  return sign.Sign() < 0 ? -power : power;
}

// Brings a far cell into the range window drawing handles, keeping its
// direction; a result that is not finite is no cell.
void FinishCell(double column, double row, int& columnOut, int& rowOut) {
  if (!std::isfinite(column) || !std::isfinite(row)) {
    columnOut = rowOut = -1;
    return;
  }
  // Only a coordinate beyond 10000 is halved in a round, so the loop ends with both within 16000:
  // (40000, 12000) becomes (20000, 6000), then (10000, 6000). This also keeps the casts to int
  // below in range.
  while (std::fabs(column) > 16000 || std::fabs(row) > 16000) {
    if (std::fabs(column) > 10000) column *= 0.5;
    if (std::fabs(row) > 10000) row *= 0.5;
  }
  columnOut = int(column);
  rowOut = int(row);
}

}  // namespace

// A new FixedNumber has unset words, so each one is zeroed first. SetDefault parses only the
// corners, yet its call to UpdateDerived already reads the Julia point, and the steps too when the
// grid is empty.
FractalLocation::FractalLocation() : undoRing_(std::make_unique<LocationUndoStep[]>(kUndoSteps)) {
  FixedNumber* numbers[] = {&upperLeftX,   &upperLeftY, &upperRightX, &upperRightY, &bottomRightX,
                            &bottomRightY, &juliaX,     &juliaY,      &columnStepX, &columnStepY,
                            &rowStepX,     &rowStepY,   &snapOffsetX, &snapOffsetY};
  for (FixedNumber* number : numbers) number->SetZero();
  for (int i = 0; i < kUndoSteps; ++i) {
    LocationUndoStep& step = undoRing_[i];
    for (FixedNumber* number :
         {&step.centreX, &step.centreY, &step.topMidX, &step.topMidY, &step.juliaX, &step.juliaY}) {
      number->SetZero();
    }
  }
  SetDefault();
}

void FractalLocation::SetDefault() {
  upperLeftX.Parse("-3");
  upperLeftY.Parse("2.1");
  upperRightX.Parse("3");
  upperRightY.Parse("2.1");
  bottomRightX.Parse("3");
  bottomRightY.Parse("-2.1");
  snapOffsetX.SetZero();
  snapOffsetY.SetZero();
  ComputeSteps();
  FindSymmetryLines();
}

double FractalLocation::UpdateDerived() {
  // With an empty grid the previous steps stay. DivideInt by 0 would change nothing and leave a
  // whole edge standing as the step.
  if (gridWidth != 0 && gridHeight != 0) {
    columnStepX = Difference(upperRightX, upperLeftX);
    columnStepX.DivideInt(gridWidth);
    columnStepY = Difference(upperRightY, upperLeftY);
    columnStepY.DivideInt(gridWidth);
    rowStepX = Difference(bottomRightX, upperRightX);
    rowStepX.DivideInt(gridHeight);
    rowStepY = Difference(bottomRightY, upperRightY);
    rowStepY.DivideInt(gridHeight);
  }
  const FixedNumber* numbers[kApproximations] = {
      &upperLeftX, &upperLeftY, &upperRightX, &upperRightY, &bottomRightX, &bottomRightY,
      &juliaX,     &juliaY,     &columnStepX, &columnStepY, &rowStepX,     &rowStepY};
  // The list order must match the index constants such as kColumnStepX, through which the rotation
  // below and ComplexToPixelFloat read these doubles.
  for (int k = 0; k < kApproximations; ++k) approximations[k] = numbers[k]->ToDouble();

  // The larger component of the column step decides, as it has fewer leading bits: a level step of
  // 0.01 lies in [2^-7, 2^-6) and gives 6. A zero component gives the greatest possible value and
  // so does not win over a non-zero one.
  precisionBits = std::min(columnStepX.LeadingBits(), columnStepY.LeadingBits());

  double p = Difference(upperRightX, bottomRightX).Log2Magnitude();
  double q = Difference(upperRightY, bottomRightY).Log2Magnitude();
  const double raised = RaiseExponents(p, q);
  // The raised exponents make the height look 2^raised times too large, so the raise is added back
  // to the logarithm. A height of 4.2 gives a value just above 0, and each halving of the height
  // adds 1.
  zoomCount = std::log2(4.201 / std::sqrt(std::exp2(2 * p) + std::exp2(2 * q))) + raised;

  // Far zoomed out the steps fit doubles directly. Otherwise the angle comes from exponents raised
  // together, because a deep step would underflow as a double and lose its direction. A level view
  // gives zero, possibly -0.0, which still compares equal to 0.
  if (zoomCount < -10) {
    rotation = -std::atan2(approximations[kColumnStepY], approximations[kColumnStepX]);
  } else {
    p = columnStepY.Log2Magnitude();
    q = columnStepX.Log2Magnitude();
    RaiseExponents(p, q);
    rotation = -std::atan2(SignedPowerOfTwo(p, columnStepY), SignedPowerOfTwo(q, columnStepX));
  }
  return rotation;
}

// Each corner is the centre plus or minus half the full column and row spans. With centre 0 and a
// row span of -4.2 in y, the upper left y is (0 + 4.2) / 2 = 2.1. The steps and grid size must be
// current; the centre must not refer to a corner, since corners are overwritten in turn.
void FractalLocation::RebuildCorners(const FixedNumber& cx, const FixedNumber& cy) {
  const FixedNumber columnsX = WrappingTimesInt(columnStepX, gridWidth);
  const FixedNumber columnsY = WrappingTimesInt(columnStepY, gridWidth);
  const FixedNumber rowsX = WrappingTimesInt(rowStepX, gridHeight);
  const FixedNumber rowsY = WrappingTimesInt(rowStepY, gridHeight);
  upperLeftX = Sum(cx, Half(Difference(Negative(columnsX), rowsX)));
  upperLeftY = Sum(cy, Half(Difference(Negative(columnsY), rowsY)));
  upperRightX = Sum(cx, Half(Difference(columnsX, rowsX)));
  upperRightY = Sum(cy, Half(Difference(columnsY, rowsY)));
  bottomRightX = Sum(cx, Half(Sum(columnsX, rowsX)));
  bottomRightY = Sum(cy, Half(Sum(columnsY, rowsY)));
}

// Keeps the centre, the right edge's length and its direction, and changes the width to make cells
// square. The default 6 by 4.2 window on an 800 by 400 grid has a row step of -0.0105, so the
// column step becomes 0.0105 and the width 8.4. The doubles and zoom values are stale afterwards
// until UpdateDerived runs again, which callers get from FindSymmetryLines.
void FractalLocation::ComputeSteps() {
  UpdateDerived();
  if (gridWidth == 0 || gridHeight == 0) return;
  const FixedNumber cx = Half(Sum(upperLeftX, bottomRightX));
  const FixedNumber cy = Half(Sum(upperLeftY, bottomRightY));
  // Square pixels: the column step a quarter turn from the row step.
  columnStepX = Negative(rowStepY);
  columnStepY = rowStepX;
  RebuildCorners(cx, cy);
}

// Starts by discarding the snap offsets, so a caller that needs the exact unsnapped position must
// call FoldOffsets first. Symmetry lines are sought only for a level, unmirrored top edge on a
// grid of at least 10 by 10; otherwise both stay -1.
void FractalLocation::FindSymmetryLines() {
  snapOffsetX.SetZero();
  snapOffsetY.SetZero();
  UpdateDerived();
  symmetryRow = symmetryColumn = -1;
  if (gridHeight < 10 || gridWidth < 10 || !upperLeftY.IsNearlyEqual(upperRightY) ||
      !upperLeftX.IsLess(upperRightX)) {
    return;
  }
  // The row or column nearest the axis (the larger index when the axis lies
  // halfway), shifted onto it.
  if (upperLeftY.Sign() == 1 && bottomRightY.Sign() == -1) {
    const FixedNumber step = Negative(rowStepY);
    // Half a step is added so that truncation picks the nearest row, and 0.0001 stops a halfway
    // ratio that rounds low from falling to the smaller index. For a top of 0.024 and a step of
    // 0.01, r is about 2.9 and row 2 is chosen; the offset is 0.004 and the top becomes 0.02.
    const double r = Difference(upperLeftY, Half(rowStepY)).RatioTo(step) + 0.0001;
    // An axis within half a step of the bottom edge can round to gridHeight, which is no row of
    // the grid, so nothing is snapped then.
    if (r >= 0 && r < gridHeight) {
      symmetryRow = int(r);
      snapOffsetY = Sum(upperLeftY, WrappingTimesInt(rowStepY, symmetryRow));
      upperLeftY.Subtract(snapOffsetY);
      upperRightY.Subtract(snapOffsetY);
      bottomRightY.Subtract(snapOffsetY);
    }
  }
  if (upperLeftX.Sign() == -1 && upperRightX.Sign() == 1) {
    const double r = Sum(Negative(upperLeftX), Half(columnStepX)).RatioTo(columnStepX) + 0.0001;
    if (r >= 0 && r < gridWidth) {
      symmetryColumn = int(r);
      snapOffsetX = Sum(upperLeftX, WrappingTimesInt(columnStepX, symmetryColumn));
      upperLeftX.Subtract(snapOffsetX);
      upperRightX.Subtract(snapOffsetX);
      bottomRightX.Subtract(snapOffsetX);
    }
  }
  // The corners may have moved, so their double approximations must be refreshed. Subtracting one
  // offset from all three leaves the steps unchanged.
  UpdateDerived();
}

// Turns the stored corners back into true positions. The symmetry indices and approximations still
// describe the snapped corners, so FindSymmetryLines has to follow.
void FractalLocation::FoldOffsets() {
  upperLeftX.Add(snapOffsetX);
  upperRightX.Add(snapOffsetX);
  bottomRightX.Add(snapOffsetX);
  upperLeftY.Add(snapOffsetY);
  upperRightY.Add(snapOffsetY);
  bottomRightY.Add(snapOffsetY);
  snapOffsetX.SetZero();
  snapOffsetY.SetZero();
}

bool FractalLocation::SetGridSize(int width, int height) {
  if (width == gridWidth && height == gridHeight) return true;
  // The offsets must go back into the corners before the steps change, because FindSymmetryLines
  // clears them and the view would otherwise shift by up to half a cell.
  FoldOffsets();
  gridWidth = width;
  gridHeight = height;
  ComputeSteps();
  FindSymmetryLines();
  return true;
}

// The midpoint of the stored diagonal plus the snap offset, so snapping does not alter the
// reported centre. Either pointer may be null to skip that part.
void FractalLocation::GetCentre(FixedNumber* x, FixedNumber* y) const {
  if (x) *x = Sum(Half(Sum(upperLeftX, bottomRightX)), snapOffsetX);
  if (y) *y = Sum(Half(Sum(upperLeftY, bottomRightY)), snapOffsetY);
}

void FractalLocation::GetHeight(FixedNumber& result) const {
  FixedNumber dx = Difference(upperRightX, bottomRightX);
  FixedNumber dy = Difference(upperRightY, bottomRightY);
  // Below 2^-511 the squares of the doubles would underflow: scale both
  // differences up together so the larger is near 1, and the height back down.
  const double larger = std::max(dx.Log2Magnitude(), dy.Log2Magnitude());
  int scale = 0;
  // Two zero differences are left out because their logarithm of -1,000,000 would ask for a huge
  // shift. A larger exponent of -600.3 gives a scale of 601 and a scaled difference of about
  // 2^0.7.
  if (larger < -511 && (dx.Sign() != 0 || dy.Sign() != 0)) {
    scale = -int(std::floor(larger));
    dx.ShiftLeft(scale);
    dy.ShiftLeft(scale);
  }
  const double a = dx.ToDouble(), b = dy.ToDouble();
  result.FromDouble(std::sqrt(a * a + b * b));
  result.ShiftRight(scale);
}

// Takes over the view but keeps this object's own grid size. The corners are copied with the
// other's offsets added in, and the undo history is emptied because its indices are reset.
void FractalLocation::CopyFrom(const FractalLocation& other) {
  precisionBits = other.precisionBits;
  zoomCount = other.zoomCount;
  rotation = other.rotation;
  juliaX = other.juliaX;
  juliaY = other.juliaY;
  columnStepX = other.columnStepX;
  columnStepY = other.columnStepY;
  rowStepX = other.rowStepX;
  rowStepY = other.rowStepY;
  upperLeftX = Sum(other.upperLeftX, other.snapOffsetX);
  upperRightX = Sum(other.upperRightX, other.snapOffsetX);
  bottomRightX = Sum(other.bottomRightX, other.snapOffsetX);
  upperLeftY = Sum(other.upperLeftY, other.snapOffsetY);
  upperRightY = Sum(other.upperRightY, other.snapOffsetY);
  bottomRightY = Sum(other.bottomRightY, other.snapOffsetY);
  snapOffsetX.SetZero();
  snapOffsetY.SetZero();
  // On a different grid the copied steps do not fit, so they are derived anew for square cells,
  // keeping the centre and height but not the width.
  if (gridWidth != other.gridWidth || gridHeight != other.gridHeight) ComputeSteps();
  FindSymmetryLines();
  undoTop_ = undoCurrent_ = undoBottom_ = 0;
}

bool FractalLocation::SameAs(const FractalLocation& other) const {
  const FixedNumber FractalLocation::*numbers[] = {
      &FractalLocation::upperLeftX,  &FractalLocation::upperLeftY,   &FractalLocation::upperRightX,
      &FractalLocation::upperRightY, &FractalLocation::bottomRightX, &FractalLocation::bottomRightY,
      &FractalLocation::juliaX,      &FractalLocation::juliaY,       &FractalLocation::columnStepX,
      &FractalLocation::columnStepY, &FractalLocation::rowStepX,     &FractalLocation::rowStepY};
  return std::all_of(std::begin(numbers), std::end(numbers),
                     [&](auto number) { return (this->*number).IsNearlyEqual(other.*number); });
}

// A top or right edge of no length would give zero steps, on which the mapping methods divide. The
// edges are tested for exact equality, and coordinates may reach the saturation magnitude but not
// exceed it.
bool FractalLocation::IsUsable() const {
  const auto same = [](const FixedNumber& a, const FixedNumber& b) {
    return !a.IsLess(b) && !b.IsLess(a);
  };
  if ((same(upperLeftX, upperRightX) && same(upperLeftY, upperRightY)) ||
      (same(upperRightX, bottomRightX) && same(upperRightY, bottomRightY))) {
    return false;
  }
  const FixedNumber FractalLocation::*numbers[] = {
      &FractalLocation::upperLeftX,  &FractalLocation::upperLeftY,   &FractalLocation::upperRightX,
      &FractalLocation::upperRightY, &FractalLocation::bottomRightX, &FractalLocation::bottomRightY,
      &FractalLocation::juliaX,      &FractalLocation::juliaY};
  return std::all_of(std::begin(numbers), std::end(numbers), [this](auto number) {
    return std::fabs((this->*number).ToDouble()) <= double(FixedNumber::kSaturation);
  });
}

// Scales the view so that the point now at cell (a, b) ends up at cell (c, d), with the steps
// divided by factor. The point is read before the steps change. A factor of 0 must not be passed:
// its infinite reciprocal makes ScaleBy return zero steps.
void FractalLocation::ZoomRect(int a, int b, int c, int d, double factor) {
  FixedNumber px, py;
  PixelToComplex(a, b, px, py);
  const double scale = 1 / factor;
  for (FixedNumber* step : {&columnStepX, &columnStepY, &rowStepX, &rowStepY}) {
    step->ScaleBy(scale);
  }
  upperLeftX =
      Difference(Difference(px, WrappingTimesInt(columnStepX, c)), WrappingTimesInt(rowStepX, d));
  upperLeftY =
      Difference(Difference(py, WrappingTimesInt(columnStepY, c)), WrappingTimesInt(rowStepY, d));
  // Building the other corners from whole multiples of the steps lets UpdateDerived, reached
  // through FindSymmetryLines, divide the differences back to the same steps.
  upperRightX = Sum(upperLeftX, WrappingTimesInt(columnStepX, gridWidth));
  upperRightY = Sum(upperLeftY, WrappingTimesInt(columnStepY, gridWidth));
  bottomRightX = Sum(upperRightX, WrappingTimesInt(rowStepX, gridHeight));
  bottomRightY = Sum(upperRightY, WrappingTimesInt(rowStepY, gridHeight));
  FindSymmetryLines();
}

// A positive power zooms in by 2^power. About the origin the old position is dropped, so its
// offsets need no folding; otherwise they are folded so the true centre is kept.
void FractalLocation::ChangeZoomCount(double power, bool aboutOrigin) {
  if (!std::isfinite(power)) return;
  FixedNumber cx, cy;
  if (aboutOrigin) {
    cx.SetZero();
    cy.SetZero();
  } else {
    FoldOffsets();
    cx = Half(Sum(upperLeftX, bottomRightX));
    cy = Half(Sum(upperLeftY, bottomRightY));
  }
  FixedNumber* steps[] = {&columnStepX, &columnStepY, &rowStepX, &rowStepY};
  // Whole powers shift; shifts beyond every bit of the number end alike.
  const double whole = std::trunc(power);
  // The limit is applied while the value is still a double, as converting an enormous power to int
  // would be undefined.
  const int shift = int(std::min(std::fabs(whole), 64.0 * kMaxWords));
  for (FixedNumber* step : steps) {
    if (power < 0) {
      step->ShiftLeft(shift);
    } else {
      step->ShiftRight(shift);
    }
  }
  const double rest = power - whole;
  if (rest != 0) {
    // Only the fraction goes through ScaleBy, whose factor is quantised, while whole powers are
    // plain shifts. A power of 3.5 shifts right by 3 and scales by about 0.7071; -1.5 shifts left
    // by 1 and scales by about 1.414.
    for (FixedNumber* step : steps) step->ScaleBy(1 / std::exp2(rest));
  }
  RebuildCorners(cx, cy);
  FindSymmetryLines();
}

// The point at cell (0, 0) moves to cell (dx, dy), which is why the move is subtracted from the
// corners. Moving by whole steps keeps a snapped axis on the grid.
void FractalLocation::Scroll(int dx, int dy) {
  const FixedNumber moveX = Sum(WrappingTimesInt(columnStepX, dx), WrappingTimesInt(rowStepX, dy));
  const FixedNumber moveY = Sum(WrappingTimesInt(columnStepY, dx), WrappingTimesInt(rowStepY, dy));
  for (FixedNumber* x : {&upperLeftX, &upperRightX, &bottomRightX}) x->Subtract(moveX);
  for (FixedNumber* y : {&upperLeftY, &upperRightY, &bottomRightY}) y->Subtract(moveY);
  FindSymmetryLines();
}

// Turns the three corners about the centre so that rotation grows by angle, up to full turns. The
// centre is taken first, since the corners change one by one.
void FractalLocation::Rotate(double angle) {
  const FixedNumber cx = Half(Sum(upperLeftX, bottomRightX));
  const FixedNumber cy = Half(Sum(upperLeftY, bottomRightY));
  const double s = std::sin(-angle), c = std::cos(-angle);
  const std::pair<FixedNumber*, FixedNumber*> corners[] = {
      {&upperLeftX, &upperLeftY}, {&upperRightX, &upperRightY}, {&bottomRightX, &bottomRightY}};
  for (auto [x, y] : corners) {
    // Both differences are taken before either coordinate is overwritten, since each new
    // coordinate needs both old ones.
    const FixedNumber vx = Difference(*x, cx), vy = Difference(*y, cy);
    *x = Sum(Difference(TimesDouble(vx, c), TimesDouble(vy, s)), cx);
    *y = Sum(Sum(TimesDouble(vx, s), TimesDouble(vy, c)), cy);
  }
  // The quantised sine and cosine never land exactly on level again: a top
  // edge within five cell widths of level is made level.
  if (upperLeftX.IsLess(upperRightX)) {
    FixedNumber rise = Magnitude(Difference(upperRightY, upperLeftY));
    FixedNumber cellWidth = Difference(upperRightX, upperLeftX);
    cellWidth.DivideInt(gridWidth);
    // With a cell width of 0.01, a rise of 0.04 gives 0.008 and is levelled, while 0.06 gives
    // 0.012 and stays.
    if (rise.DivideInt(5).IsLess(cellWidth)) {
      upperRightY = upperLeftY;
      // The right edge has to become vertical as well, or IsUpright would still see a rotated
      // view.
      bottomRightX = upperRightX;
    }
  }
  FindSymmetryLines();
}

// Returns false and changes nothing when the centre is already there to within IsNearlyEqual.
// GetCentre includes the offsets, so the move is right only for corners into which they have been
// folded.
bool FractalLocation::SetCentre(const FixedNumber& x, const FixedNumber& y) {
  FixedNumber gx, gy;
  GetCentre(&gx, &gy);
  if (gx.IsNearlyEqual(x) && gy.IsNearlyEqual(y)) return false;
  FoldOffsets();
  const FixedNumber moveX = Difference(gx, x), moveY = Difference(gy, y);
  for (FixedNumber* cx : {&upperLeftX, &upperRightX, &bottomRightX}) cx->Subtract(moveX);
  for (FixedNumber* cy : {&upperLeftY, &upperRightY, &bottomRightY}) cy->Subtract(moveY);
  FindSymmetryLines();
  return true;
}

// Gives the point on the snapped grid, without the snap offset. On a symmetry line the coordinate
// is set to exact zero instead of being summed, so no rounding residue from the steps remains.
void FractalLocation::PixelToComplex(int a, int b, FixedNumber& x, FixedNumber& y) const {
  x.count = y.count = kMaxWords;
  if (a == symmetryColumn) {
    x.SetZero();
  } else {
    x = Sum(Sum(upperLeftX, WrappingTimesInt(columnStepX, a)), WrappingTimesInt(rowStepX, b));
  }
  if (b == symmetryRow) {
    y.SetZero();
  } else {
    y = Sum(Sum(upperLeftY, WrappingTimesInt(columnStepY, a)), WrappingTimesInt(rowStepY, b));
  }
}

// The same mapping as PixelToComplex on only the top n words, written to plain arrays of n words.
// Low words are truncated before the multiplication, so n must be large enough to resolve a step.
void FractalLocation::PixelCoordinatesFixed(int a, int b, Word* x, Word* y, int n) const {
  const bool rotated = rotation != 0;
  auto top = [n](const FixedNumber& number) { return number.words + kMaxWords - n; };
  Word scratch[kMaxWords];
  if (a == symmetryColumn) {
    std::memset(x, 0, sizeof(Word) * n);
  } else {
    std::memcpy(x, top(upperLeftX), sizeof(Word) * n);
    AddMultiple(top(columnStepX), a, x, scratch, n);
    // Square pixels: the row step's x part equals the column step's y part.
    if (rotated) AddMultiple(top(columnStepY), b, x, scratch, n);
  }
  if (b == symmetryRow) {
    std::memset(y, 0, sizeof(Word) * n);
  } else {
    std::memcpy(y, top(upperLeftY), sizeof(Word) * n);
    if (rotated) AddMultiple(top(columnStepY), a, y, scratch, n);
    AddMultiple(top(rowStepY), b, y, scratch, n);
  }
}

// Takes fractional cell positions; only a position exactly equal to a symmetry index gives exact
// zero. ScaleBy quantises the factor and drops low bits, so results can differ slightly from
// PixelCoordinatesFixed at whole cells.
void FractalLocation::PixelCoordinatesFromDouble(double a, double b, Word* x, Word* y,
                                                 int n) const {
  const bool rotated = rotation != 0;
  if (a == double(symmetryColumn)) {
    std::memset(x, 0, sizeof(Word) * n);
  } else {
    FixedNumber sum = TopWords(columnStepX, n).ScaleBy(a);
    sum.Add(TopWords(upperLeftX, n));
    if (rotated) sum.Add(TopWords(rowStepX, n).ScaleBy(b));
    std::memcpy(x, sum.Value(), sizeof(Word) * n);
  }
  if (b == double(symmetryRow)) {
    std::memset(y, 0, sizeof(Word) * n);
  } else {
    FixedNumber sum = TopWords(rowStepY, n).ScaleBy(b);
    sum.Add(TopWords(upperLeftY, n));
    if (rotated) sum.Add(TopWords(columnStepY, n).ScaleBy(a));
    std::memcpy(y, sum.Value(), sizeof(Word) * n);
  }
}

bool FractalLocation::IsUpright() const {
  return upperLeftY.IsNearlyEqual(upperRightY) && upperRightX.IsNearlyEqual(bottomRightX);
}

// Finds the cell of a point given in snapped coordinates. Rows run downward while y grows upward,
// so dy is taken as corner minus point. The result may lie outside the grid, and the caller has to
// check it.
void FractalLocation::ComplexToPixel(const FixedNumber& x, const FixedNumber& y, int& column,
                                     int& row) const {
  const FixedNumber dx = Difference(x, upperLeftX);
  const FixedNumber dy = Difference(upperLeftY, y);
  double c, r;
  if (IsUpright()) {
    // Half a step added, so that truncation finds the nearest cell. Ratios
    // beyond 2^100 keep their sign and stay above 2^50, enough for the clamp.
    c = Sum(dx, Half(columnStepX)).RatioTo(columnStepX);
    const FixedNumber down = Negative(rowStepY);
    r = Sum(dy, Half(down)).RatioTo(down);
  } else {
    // In powers of two relative to the column step, so that the doubles
    // stay in range at any depth.
    double g = columnStepX.Log2Magnitude();
    const double h = columnStepY.Log2Magnitude();
    // At a quarter turn columnStepX may be zero, with exponent -1,000,000, and u would overflow.
    // Keeping g at least h - 30 limits u to 2^30, beside which the 1 standing for columnStepX is
    // negligible.
    g = std::max(g, h - 30);
    const double u = std::exp2(h - g);
    double l = dx.Log2Magnitude() - g, m = dy.Log2Magnitude() - g;
    // A point beyond 2^100 steps comes nearer along its own direction (both
    // exponents lowered alike), as the upright ratios do, rather than
    // overflowing into no cell; the clamp below needs no more.
    const double excess = std::max(l, m) - 100;
    if (excess > 0) {
      l -= excess;
      m -= excess;
    }
    const double px = SignedPowerOfTwo(l, dx);
    const double py = SignedPowerOfTwo(m, dy);
    // The distance from the corner divided by the step length, both in units of 2^g, counts cells.
    // Subtracting rotation from the angle then splits that distance along the columns and rows.
    const double rho = std::sqrt(px * px + py * py) / std::sqrt(u * u + 1);
    const double theta = std::atan2(py, px);
    c = rho * std::cos(theta - rotation);
    r = rho * std::sin(theta - rotation);
  }
  FinishCell(c, r, column, row);
}

// The double version of ComplexToPixel, using the approximations of the last UpdateDerived. It
// suits only views whose steps are well above the rounding error of the corner coordinates,
// because the subtractions cancel leading digits.
void FractalLocation::ComplexToPixelFloat(double x, double y, int& column, int& row) const {
  const double dx = x - approximations[kUpperLeftX];
  const double dy = approximations[kUpperLeftY] - y;
  const double g = approximations[kColumnStepX];
  double c, r;
  if (IsUpright()) {
    c = dx / g + 0.5;
    r = dy / std::fabs(approximations[kRowStepY]) + 0.5;
  } else {
    const double s = approximations[kColumnStepY];
    const double rho = std::sqrt(dx * dx + dy * dy) / std::sqrt(g * g + s * s);
    const double theta = std::atan2(dy, dx);
    c = rho * std::cos(theta - rotation);
    r = rho * std::sin(theta - rotation);
  }
  FinishCell(c, r, column, row);
}

}  // namespace engine
