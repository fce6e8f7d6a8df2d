// Fractal locations for the engine's tests: built on the heap (the undo ring
// makes them about 3 MB) and written out for the location oracle.
#pragma once

#include <memory>
#include <string>

#include "engine/FractalLocation.h"

namespace engine {

namespace fixedtest {

// A location with the default frame on a grid of the given size.
std::unique_ptr<FractalLocation> MakeLocation(int width, int height);

// The frame as the location oracle reads it: grid size, symmetry row and
// column, zoom count, rotation, precision bits and the fourteen numbers.
std::string FrameText(const FractalLocation& location);

// Words of the value as text for the oracle.
std::string WordsText(const FixedNumber::Word* words, int n);

}  // namespace fixedtest

}  // namespace engine
