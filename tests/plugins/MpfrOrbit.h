// The escape count of z <- z^2 + c computed with MPFR at a chosen precision, for
// comparison with the plug-in where rounding cannot have changed the count.
#pragma once

#include <gmpxx.h>

namespace truth {

struct Orbit {
  int count = 0;  // the first k with |z_k|^2 >= 4, or the limit
  // How far the tested points stay from the escape circle, measured against
  // how strongly an error in c has grown by then: log2 of the least over the
  // tested points of ||z_k|^2 - 4| / (1 + |z_k| |dz_k/dc|). A count computed
  // with errors far below 2^clearanceLog2 is the true count.
  double clearanceLog2 = 0.0;
};

Orbit EscapeCount(const mpq_class& x0, const mpq_class& y0, const mpq_class& cx,
                  const mpq_class& cy, int maxIterations, int precisionBits);

// The count, when it is certain: the same at precisionBits and at twice that,
// with a clearance above 2^minimumClearanceLog2; else -1.
int CertainEscapeCount(const mpq_class& x0, const mpq_class& y0, const mpq_class& cx,
                       const mpq_class& cy, int maxIterations, int precisionBits,
                       double minimumClearanceLog2);

// The escape count of z <- z^N + c for a complex exponent N = (re, im), with
// z^N = exp(N log z) on the principal branch and 0^N = 0, and the least
// distance ||z_k|^2 - 4| of the tested points as log2 in clearanceLog2.
Orbit ComplexPowerEscapeCount(const mpq_class& x0, const mpq_class& y0, const mpq_class& cx,
                              const mpq_class& cy, double re, double im, int maxIterations,
                              int precisionBits);

}  // namespace truth
