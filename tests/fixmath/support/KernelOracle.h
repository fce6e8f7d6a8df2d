// Reference results for the high-half word-array kernels, computed with GMP and
// sharing no code with them. Word arrays are 64-bit words, least significant first.
//
// The column rule for n-word a and b:
//   T = sum over i+j = n-1 of hi(a_i*b_j) + sum over i+j >= n of a_i*b_j*2^(64(i+j-n)).
#pragma once

#include <cstdint>
#include <vector>

namespace oracle {

using Words = std::vector<std::uint64_t>;

// T straight from the definition, term by term with big integers. Slow (about
// n^3 word operations); use it to confirm the fast identity on a sample.
Words HighProductByDefinition(const Words& a, const Words& b);

// T from one full GMP product P = a*b (mpn_mul_n): the top n words of P less what
// the dropped part carried into them. That carry is recovered exactly from word
// n-1 of P and the products of columns n-1 and n-2 alone, so this costs one GMP
// product and 2n word products.
Words HighProductFromFullProduct(const Words& a, const Words& b);

// The same for a*a, from one mpn_sqr.
Words HighSquareFromFullSquare(const Words& a);

// F = floor(a*b / 2^(64n)), the exact high half.
Words ExactHighHalf(const Words& a, const Words& b);

// F - r for a result r of n words: the units by which r falls short of the exact
// high half. Negative when r lies above it; saturates at +-2^62.
long long Shortfall(const Words& a, const Words& b, const Words& r);

}  // namespace oracle
