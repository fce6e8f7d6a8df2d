// Zpower's double-precision path: z <- z^p + c for p = 3 to 10 (indexes 0 to
// 7), and z <- z^N + c for the exponent N of the settings block (index 8 real,
// index 9 complex), with an in-set shortcut for the integer powers' main body.
// Every operation is evaluated in the order written, so counts and final points
// are fixed to the last bit.
#pragma once

#include "engine/PluginInterface.h"

namespace zpower {

struct Complex {
  double x;
  double y;
};

// Whether the pixel (x, y) passes one of index's ellipse or disc tests of the
// main body (indexes 0 to 7; the others have none).
bool InsideByShortcut(int index, double x, double y);

// Picks the kernel by index and exponent and runs it from z with the constant c.
// finalZ, when not null, receives the last orbit point (the exact loop then
// runs); the complex kernel always delivers it. An index outside 0 to 9, or an
// exponent formula without its block, gives 0 and leaves finalZ alone.
int FloatDispatch(int index, int maxIterations, Complex z, Complex c, double bailout,
                  const void* settings, Complex* finalZ);

// The point functions: the record's (x, y) start the orbit, its seed is c; x and
// y come back as the final z where a kernel delivered one.
int CountPointFloat(int index, engine::CalcFloatRecord& request);
int CountJuliaFloat(int index, engine::CalcFloatRecord& request);

// The power p (2 to 10) of the integer kernel that index and settings choose;
// 1 for the real kernel, -1 for the complex one, 0 for an index outside 0 to 9
// or an exponent formula without its block. The exponent goes to the pointers
// that are not null.
int KernelPower(int index, const void* settings, double* exponentRe, double* exponentIm);

}  // namespace zpower
