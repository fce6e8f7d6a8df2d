// Where a document looks in the complex plane and how its iteration grid
// samples that place: three corners, the per-cell column and row steps and the
// Julia seed in 120-word FixedNumbers, the values derived from them, the grid
// rows and columns that lie exactly on the axes, and the ring of 500 named
// undo steps. Every change happens on the user-interface thread while the
// document's calculation is stopped; workers only call PixelCoordinatesFixed
// and read the grid size and symmetry fields.
//
// Cell (a, b), column a from the left and row b from the top, samples
// UL + a * columnStep + b * rowStep. The frame as held is snapped so that a
// grid row and column lie exactly on the axes; the frame the user chose is the
// held one plus the snap offsets.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/FixedNumber.h"

namespace framework {
class ChunkList;
}

namespace engine {

using framework::ChunkList;

// Undo step names. A step merges only with the newest step of the same label,
// compared by address, so callers pass these very texts.
inline constexpr char kUndoZoomIn[] = "Zoom In";
inline constexpr char kUndoZoomOut[] = "Zoom Out";
inline constexpr char kUndoRotate[] = "Rotate";
inline constexpr char kUndoChangeNumZooms[] = "Change Num Zooms";
inline constexpr char kUndoReset[] = "Reset";
inline constexpr char kUndoKeyboardMove[] = "Keyboard Move";
inline constexpr char kUndoJuliaSeed[] = "Julia Seed";
inline constexpr char kUndoMove[] = "Move";
inline constexpr char kUndoZoom[] = "Zoom";
inline constexpr char kUndoChangedReal[] = "Changed Real";
inline constexpr char kUndoChangedImaginary[] = "Changed Imaginary";

// The compact state from which a frame is rebuilt for any grid: the unsnapped
// centre, the unsnapped midpoint of the top edge and the Julia seed. Also what
// the location chunk stores.
struct LocationUndoStep {
  const char* label = nullptr;  // lives for the whole run
  FixedNumber centreX, centreY;
  FixedNumber topMidX, topMidY;
  FixedNumber juliaX, juliaY;
};

class FractalLocation {
 public:
  static constexpr int kUndoSteps = 500;
  // The indexes of `approximations`, in the order of the numbers they copy.
  enum Approximation {
    kUpperLeftX,
    kUpperLeftY,
    kUpperRightX,
    kUpperRightY,
    kBottomRightX,
    kBottomRightY,
    kJuliaX,
    kJuliaY,
    kColumnStepX,
    kColumnStepY,
    kRowStepX,
    kRowStepY,
    kApproximations
  };

  // Every number 0 (the undo ring's too), no grid, then the default frame.
  FractalLocation();
  FractalLocation(const FractalLocation&) = delete;
  FractalLocation& operator=(const FractalLocation&) = delete;

  // The frame (-3, 2.1) .. (3, -2.1), squared for the grid; the seed stays.
  void SetDefault();
  // Steps (with a grid), approximations, precision bits, zoom count and
  // rotation from the corners; returns the rotation.
  double UpdateDerived();
  // Squares the pixels about the centre for the grid, keeping the height;
  // the derived values follow only with FindSymmetryLines.
  void ComputeSteps();
  // Drops the snap offsets, re-snaps the frame onto the axes where a grid row
  // or column can lie on them, and recomputes every derived value.
  void FindSymmetryLines();
  // Adds the snap offsets into the corners and clears them.
  void FoldOffsets();
  bool SetGridSize(int width, int height);
  // The unsnapped centre; either pointer may be null.
  void GetCentre(FixedNumber* x, FixedNumber* y) const;
  // The frame height, in double precision however deep the frame lies.
  void GetHeight(FixedNumber& result) const;
  // The frame of a duplicated document, for this location's own grid, with an
  // empty undo history.
  void CopyFrom(const FractalLocation& other);
  // All twelve numbers nearly equal.
  bool SameAs(const FractalLocation& other) const;
  // The frame has a width and a height, and its corners and the seed lie
  // within +-kSaturation, where the arithmetic on them holds.
  bool IsUsable() const;

  // Zoom by factor (above 1: in), the point under cell (a, b) moving to (c, d).
  void ZoomRect(int a, int b, int c, int d, double factor);
  // Zoom by 2^power about the centre, or centred on the origin.
  void ChangeZoomCount(double power, bool aboutOrigin);
  // Moves the picture content by whole cells.
  void Scroll(int dx, int dy);
  // Rotates the frame about its centre by angle radians; a frame left within
  // five cell widths of level is made exactly upright.
  void Rotate(double angle);
  // False when the centre already is (x, y) within IsNearlyEqual.
  bool SetCentre(const FixedNumber& x, const FixedNumber& y);

  // The complex point of cell (a, b), at 120 words; exactly 0 on the symmetry
  // column and row.
  void PixelToComplex(int a, int b, FixedNumber& x, FixedNumber& y) const;
  // The same as the top n words (2..120) of each coordinate, for a point
  // request; n-word arithmetic only.
  void PixelCoordinatesFixed(int a, int b, FixedNumber::Word* x, FixedNumber::Word* y, int n) const;
  // The same for fractional cell positions (posters, antialiasing).
  void PixelCoordinatesFromDouble(double a, double b, FixedNumber::Word* x, FixedNumber::Word* y,
                                  int n) const;
  // The cell nearest a point, kept within a range window drawing handles:
  // far points keep their direction from the upper left corner; results
  // that are not finite give (-1, -1).
  void ComplexToPixel(const FixedNumber& x, const FixedNumber& y, int& column, int& row) const;
  void ComplexToPixelFloat(double x, double y, int& column, int& row) const;

  // Records the present state as a new undo step before a change; with merge,
  // a step of the same label directly before it already holds the state.
  // Returns the number of the step that holds it.
  std::int32_t PushUndo(const char* label, bool merge);
  // Takes back step `step` (pushed with `label`) by a change that then changed
  // nothing, wherever steps pushed since have put it: they captured the same
  // state. False, with nothing changed, when that step was undone, replaced
  // or has left the ring.
  bool WithdrawUndoStep(std::int32_t step, const char* label);
  bool CanUndo() const { return undoBottom_ < undoCurrent_; }
  bool CanRedo() const { return undoCurrent_ < undoTop_; }
  // The labels of the steps that undo and redo would take; null when there
  // is none.
  const char* UndoLabel() const;
  const char* RedoLabel() const;
  // Undo and redo: each exchanges the present state with the step's. Nothing
  // happens when there is no such step.
  void StepBack();
  void StepForward();
  // The present position is what the document's file holds.
  void MarkSaved() { undoSaved_ = undoCurrent_; }
  bool IsAtSaved() const { return undoCurrent_ == undoSaved_; }
  // Positions in the history: steps are numbered from the first ever pushed,
  // and the present position is the number the next step pushed would get.
  // UndoBottom() <= CurrentStep() <= UndoTop(), UndoTop() - UndoBottom() <=
  // kUndoSteps; SavedStep() is -1 once the saved position is unreachable.
  std::int32_t UndoBottom() const { return undoBottom_; }
  std::int32_t CurrentStep() const { return undoCurrent_; }
  std::int32_t UndoTop() const { return undoTop_; }
  std::int32_t SavedStep() const { return undoSaved_; }
  void CaptureState(LocationUndoStep& step) const;
  // Rebuilds seed, steps and corners from a step for the present grid.
  void ApplyState(const LocationUndoStep& step);

  // Appends the "KVPL" chunk (nothing when the list cannot add one).
  void WriteChunk(ChunkList& list) const;
  // Applies the list's "KVPL" chunk. False, with the default frame, when the
  // list has none or it is damaged: any error in the chunk (its error code
  // says which), or a frame that is not IsUsable.
  bool ReadChunk(ChunkList& list);
  // Reads a location file of the older kinds (text keys or a binary "KVPL"
  // block). False when the file cannot be opened (location unchanged) or is
  // not such a file (default frame).
  bool LoadLocationFile(const char* path);

  // The centre's real or imaginary part typed as text: a value, or a range
  // a|b (also a/b, a:b) that sets the centre to its midpoint and sets
  // zoomChange to the zoom that makes the range the frame height. Typed into
  // the real part, xmin|xmax|ymin|ymax sets both parts. False, with nothing
  // changed, when the text is the displayed value or does not parse.
  bool SetRealFromText(std::string_view text, double& zoomChange);
  bool SetImaginaryFromText(std::string_view text, double& zoomChange);
  // Sets the given seed coordinates (either may be null); false when they are
  // nearly equal to the present ones. Successive seed changes merge into one
  // undo step.
  bool SetJuliaSeed(const FixedNumber* x, const FixedNumber* y, bool pushUndo);

  std::int32_t precisionBits = 0;  // the smaller LeadingBits of the column step's parts
  double zoomCount = 0;            // log2(4.201 / frame height)
  double rotation = 0;             // -atan2(columnStepY, columnStepX)
  FixedNumber upperLeftX, upperLeftY;
  FixedNumber upperRightX, upperRightY;
  FixedNumber bottomRightX, bottomRightY;
  FixedNumber juliaX, juliaY;
  FixedNumber columnStepX, columnStepY;
  FixedNumber rowStepX, rowStepY;  // downward
  double approximations[kApproximations] = {};
  FixedNumber snapOffsetX, snapOffsetY;
  std::int32_t gridWidth = 0;
  std::int32_t gridHeight = 0;
  std::int32_t symmetryRow = -1;     // grid row on the real axis
  std::int32_t symmetryColumn = -1;  // grid column on the imaginary axis

 private:
  LocationUndoStep& Slot(std::int32_t step) const { return undoRing_[step % kUndoSteps]; }
  // Stores the present state into the step and applies what it held.
  void SwapUndoState(LocationUndoStep& step);
  // UL, UR and BR about the centre (cx, cy) from the steps and the grid size.
  void RebuildCorners(const FixedNumber& cx, const FixedNumber& cy);
  bool IsUpright() const;
  bool SetPartFromText(std::string_view text, double& zoomChange, bool real);

  // Step k lives in Slot(k); the positions keep the invariants stated at
  // CurrentStep().
  std::int32_t undoBottom_ = 0;
  std::int32_t undoTop_ = 0;
  std::int32_t undoCurrent_ = 0;
  std::int32_t undoSaved_ = 0;
  // About 3 MB: on the heap, so that a location fits any thread's stack.
  std::unique_ptr<LocationUndoStep[]> undoRing_;
};

// Splits "a|b" (or "a/b", "a:b") into its midpoint and width; a text without
// a separator is one value. Returns FixedNumber::Parse's first non-zero
// result, or 0. The numbers take the centre's count.
int ParseCoordinateText(std::string_view text, FixedNumber& centre, FixedNumber* width);

}  // namespace engine
