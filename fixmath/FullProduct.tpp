// Definition of FullProduct<m> and FullSquare<m>, included only by their
// instantiation unit.
//
// Below kKaratsubaWords words a straight-line column form; from there one
// level of Karatsuba's method over the products of the halves, each of those
// again one of these routines. With a = a0 + a1*B^k (k = ceil(m/2) low words,
// B = 2^64) and b likewise:
//
//   a*b = z0 + z1*B^k + z2*B^(2k),  z0 = a0*b0,  z2 = a1*b1,
//   z1 = a0*b1 + a1*b0 = z0 + z2 - (a0 - a1)*(b0 - b1),
//
// three products of about m/2 words instead of four. The differences are
// formed as magnitudes with their signs, so every product is of unsigned
// numbers; z1 is exact and below 2*B^(2k).
#pragma once

#include "fixmath/FullProduct.h"
#include "fixmath/KernelThresholds.h"
#include "fixmath/StraightColumns.h"
#include "fixmath/WordPasses.h"

namespace fixmath::detail {

// r = z0 + z2*B^(2k) on entry, the outer products of an M-word product split
// after k words; adds z1*B^k with z1 = z0 + z2 - D, D = (a0-a1)(b0-b1), of
// which t = |D| is given and `subtract` says D = +t. With z0 = L0 + H0*B^k and
// z2 = L2 + H2*B^k (H2 shorter by 2(k-m) words), H = H0 + L2 serves twice:
//
//   r = L0 + (L0 + H)*B^k + (H + H2)*B^(2k) + H2*B^(3k) -+ t*B^k,
//
// each carry taken where it falls. Everything is modulo B^(2M), and the
// product is below that, so what would carry out of the top is zero.
template <int M, int K>
[[gnu::always_inline]] inline void AddKaratsubaMiddle(Limb* r, const Limb* t, bool subtract) {
  constexpr int high = 2 * (M - K) - K;  // the words of H2
  const unsigned char carryH = AddWords<K>(r + 2 * K, r + K, r + 2 * K);
  const unsigned char carryLow = AddWords<K>(r + K, r, r + 2 * K);
  unsigned char carryHigh = AddWords<high>(r + 2 * K, r + 2 * K, r + 3 * K);
  if constexpr (high < K) carryHigh = AddCarry<K - high>(r + 2 * K + high, carryHigh);
  Increment<2 * M - 2 * K>(r + 2 * K, Limb(carryLow) + carryH);
  Increment<high>(r + 3 * K, Limb(carryHigh) + carryH);
  if (subtract) {
    Decrement<high>(r + 3 * K, SubtractWords<2 * K>(r + K, r + K, t));
  } else {
    Increment<high>(r + 3 * K, AddWords<2 * K>(r + K, r + K, t));
  }
}

template <int M>
void FullProduct(Limb* r, const Word* a, const Word* b) {
  if constexpr (M < kKaratsubaWords) {
    FullProductStraight<M>(Words(r), a, b);
  } else {
    constexpr int k = (M + 1) / 2;
    Limb da[k], db[k], t[2 * k];
    const bool aLess = AbsoluteDifference<k, M - k>(da, a, a + k);
    const bool bLess = AbsoluteDifference<k, M - k>(db, b, b + k);
    FullProduct<k>(r, a, b);
    FullProduct<M - k>(r + 2 * k, a + k, b + k);
    FullProduct<k>(t, Words(da), Words(db));
    // (a0-a1)(b0-b1) = +t when both differences have the same sign.
    AddKaratsubaMiddle<M, k>(r, t, aLess == bLess);
  }
}

template <int M>
void FullSquare(Limb* r, const Word* s) {
  if constexpr (M < kKaratsubaSquareWords) {
    FullSquareStraight<M>(Words(r), s);
  } else {
    constexpr int k = (M + 1) / 2;
    Limb d[k], t[2 * k];
    AbsoluteDifference<k, M - k>(d, s, s + k);
    FullSquare<k>(r, s);
    FullSquare<M - k>(r + 2 * k, s + k);
    FullSquare<k>(t, Words(d));
    AddKaratsubaMiddle<M, k>(r, t, true);
  }
}

}  // namespace fixmath::detail
