// Typed coordinates and the Julia seed: each change is one undo step, and a
// typed range tells the caller how far to zoom afterwards.
#include <cmath>
#include <string>

#include "engine/FixedArithmetic.h"
#include "engine/FractalLocation.h"

namespace engine {

using namespace fixedarithmetic;

namespace {

// The first "|", else the first "/", else the first ":".
std::size_t FindSeparator(std::string_view text) {
  for (char separator : {'|', '/', ':'}) {
    const std::size_t at = text.find(separator);
    if (at != std::string_view::npos) return at;
  }
  return std::string_view::npos;
}

// The location keeps, and writes to files, 120-word numbers: a shorter seed is
// widened with zero low words instead of carrying whatever lay below it.
void AssignSeed(FixedNumber& seed, const FixedNumber& value) {
  seed.count = FixedNumber::kMaxWords;
  seed.SetZero().Add(value);
}

}  // namespace

int ParseCoordinateText(std::string_view text, FixedNumber& centre, FixedNumber* width) {
  const std::size_t separator = FindSeparator(text);
  if (separator == std::string_view::npos) return centre.Parse(text);
  centre.SetZero();
  if (width) width->SetZero();
  // The second value runs to the end of the text: after a fraction's digits
  // Parse ignores the rest, so "1.0|2.0|..." reads 2.0 there.
  FixedNumber a, b;
  a.count = b.count = centre.count;
  const int first = a.Parse(text.substr(0, separator));
  const int second = b.Parse(text.substr(separator + 1));
  if (first != FixedNumber::kParseOk) return first;
  if (second != FixedNumber::kParseOk) return second;
  centre = Half(Sum(a, b));
  if (width) *width = Magnitude(Difference(b, a));
  return FixedNumber::kParseOk;
}

bool FractalLocation::SetRealFromText(std::string_view text, double& zoomChange) {
  return SetPartFromText(text, zoomChange, true);
}

bool FractalLocation::SetImaginaryFromText(std::string_view text, double& zoomChange) {
  return SetPartFromText(text, zoomChange, false);
}

bool FractalLocation::SetPartFromText(std::string_view text, double& zoomChange, bool real) {
  FixedNumber present;
  GetCentre(real ? &present : nullptr, real ? nullptr : &present);
  // The window shows the value in this form; getting it back is no change.
  if (text == present.Format(precisionBits + 3, true)) return false;
  zoomChange = 0;
  FixedNumber value, width;
  width.SetZero();
  if (ParseCoordinateText(text, value, &width) != FixedNumber::kParseOk) return false;
  PushUndo(real ? kUndoChangedReal : kUndoChangedImaginary, false);
  FoldOffsets();
  const FixedNumber move = Difference(value, present);
  if (real) {
    for (FixedNumber* x : {&upperLeftX, &upperRightX, &bottomRightX}) x->Add(move);
  } else {
    for (FixedNumber* y : {&upperLeftY, &upperRightY, &bottomRightY}) y->Add(move);
  }
  FindSymmetryLines();
  // xmin|xmax|ymin|ymax typed into the real part: the rest sets the
  // imaginary part and the zoom.
  if (real) {
    const std::size_t first = FindSeparator(text);
    if (first != std::string_view::npos) {
      const std::string_view rest = text.substr(first + 1);
      const std::size_t second = FindSeparator(rest);
      if (second != std::string_view::npos) {
        SetImaginaryFromText(rest.substr(second + 1), zoomChange);
        return true;
      }
    }
  }
  // The range becomes the frame height. Through the logarithm, so that a
  // width too small for a double still gives a finite change.
  if (width.Sign() != 0) zoomChange = std::log2(4.201) - width.Log2Magnitude() - zoomCount;
  return true;
}

bool FractalLocation::SetJuliaSeed(const FixedNumber* x, const FixedNumber* y, bool pushUndo) {
  if ((!x || juliaX.IsNearlyEqual(*x)) && (!y || juliaY.IsNearlyEqual(*y))) return false;
  if (pushUndo) PushUndo(kUndoJuliaSeed, true);
  if (x) AssignSeed(juliaX, *x);
  if (y) AssignSeed(juliaY, *y);
  UpdateDerived();
  return true;
}

}  // namespace engine
