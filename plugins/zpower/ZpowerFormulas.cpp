/*
 * Answers questions about a formula by its index: names, labels and symmetry codes come from one
 * table, descriptions are composed on request, and the precision figures depend on whether the
 * exponent is fixed or comes from a settings block. Indexes are checked before they reach the
 * table or the text buffers.
 */
#include "plugins/zpower/ZpowerFormulas.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "plugins/zpower/ZpowerSettings.h"

namespace zpower {
namespace {

constexpr int kDescriptionSize = 1000;

struct Formula {
  const char* name;
  const char* label;
  int pointReflect;
  int juliaReflect;
};

constexpr int kNone = 0, kMirrorRealAxis = 1, kBothAxes = 3, kPointSymmetry = 4;

// Rows stand in index order, row i for power i + 3 up to row 7. Negating c negates the whole orbit
// of an odd power, which together with the mirror about the real axis gives both axes. For Julia
// sets (-z)^p = z^p holds for even p, hence their point symmetry.
constexpr Formula kFormulas[kFormulaCount] = {
    {"Mandelbrot Cubed", "Cubed", kBothAxes, kNone},
    {"Mandelbrot Fourth", "Fourth", kMirrorRealAxis, kPointSymmetry},
    {"Mandelbrot Fifth", "Fifth", kBothAxes, kNone},
    {"Mandelbrot Sixth", "Sixth", kMirrorRealAxis, kPointSymmetry},
    {"Mandelbrot Seventh", "Seventh", kBothAxes, kNone},
    {"Mandelbrot Eighth", "Eighth", kMirrorRealAxis, kPointSymmetry},
    {"Mandelbrot Ninth", "Ninth", kBothAxes, kNone},
    {"Mandelbrot Tenth", "Tenth", kMirrorRealAxis, kPointSymmetry},
    {"Mandelbrot Arbitrary Power", "ArbitraryExponent", kMirrorRealAxis, kNone},
    {"Mandelbrot Complex Power", "ComplexExponent", kNone, kNone},
};

char gDescriptions[kFormulaCount][kDescriptionSize];

bool Known(int index) {
  return index >= 0 && index < kFormulaCount;
}

}  // namespace

const char* EquationLabel(int index) {
  return Known(index) ? kFormulas[index].label : nullptr;
}

const char* DisplayName(int index) {
  return Known(index) ? kFormulas[index].name : nullptr;
}

const char* Description(int index) {
  if (!Known(index)) return nullptr;
  std::string formula;
  const char* suffix = "";
  if (HasSettings(index)) {
    formula = "Z = Z^N + C";
    suffix = index == kArbitraryPowerIndex ? ", where N is any real number"
                                           : ", where N is any complex number";
  } else {
    formula = "Z = Z * Z * Z";
    // Index 0 keeps the three factors; index 7 adds seven for the tenth power.
    for (int i = 0; i < index; ++i) formula += " * Z";
    formula += " + C";
  }
  std::snprintf(gDescriptions[index], kDescriptionSize,
                "The %s fractal is exactly the same as the classic Mandelbrot fractal except "
                "that instead of \"Z = Z * Z + C\" the formula is \"%s\"%s. There are strong "
                "thematic similarities between the two, with the main difference being the "
                "number of large bulbs. In general, if you raise Z to a higher power, you get "
                "more bulbs - always one less bulb than the power you raise Z to.",
                kFormulas[index].name, formula.c_str(), suffix);
  return gDescriptions[index];
}

int ReflectType(int index, int mode) {
  if (!Known(index)) return kNone;
  return mode == 0 ? kFormulas[index].pointReflect : kFormulas[index].juliaReflect;
}

int MaxFloatBits(int index) {
  return HasSettings(index) ? 48 : 50;
}

// Up to k bits the figure is 2, then it grows by one for every 60 bits begun: with k = 118, 119 to
// 178 bits give 3 and 179 gives 4. The max keeps small bit counts from going below 2.
int PrecisionWordFigure(int index, int bits) {
  const int k = HasSettings(index) ? 105 : 118;
  return (std::max(bits, k) - k + 59) / 60 + 2;
}

}  // namespace zpower
