#include "KernelOracle.h"

#include <gmp.h>

#include <stdexcept>

namespace oracle {
namespace {

static_assert(sizeof(mp_limb_t) == sizeof(std::uint64_t) && GMP_NUMB_BITS == 64,
              "the oracle reads word arrays as GMP limbs");
static_assert(sizeof(unsigned long) == sizeof(std::uint64_t), "mpz_*_ui take whole words");

using DoubleWord = unsigned __int128;

int WordCount(const Words& a, const Words& b) {
  if (a.size() != b.size() || a.empty()) throw std::invalid_argument("operands of unequal size");
  return int(a.size());
}

const mp_limb_t* Limbs(const Words& w) {
  return reinterpret_cast<const mp_limb_t*>(w.data());
}
mp_limb_t* Limbs(Words& w) {
  return reinterpret_cast<mp_limb_t*>(w.data());
}

// The full product P holds 2^(64n)*T + V*2^(64(n-1)) + (less than 2^(64(n-1))),
// where V collects the low halves of column n-1 and what the columns below carry
// into it. So floor(P / 2^(64n)) = T + floor(V / 2^64), and V = word n-1 of P
// (mod 2^64). E, the low halves of column n-1 plus the high halves of column n-2,
// satisfies E <= V < E + 2n; this pins V down from its low word.
Words HighFromFull(const Words& a, const Words& b, const Words& full) {
  const int n = int(a.size());
  DoubleWord e = 0;
  for (int i = 0; i < n; ++i) e += std::uint64_t(DoubleWord(a[i]) * b[n - 1 - i]);
  for (int i = 0; i + 1 < n; ++i) e += (DoubleWord(a[i]) * b[n - 2 - i]) >> 64;
  const DoubleWord v = e + std::uint64_t(full[n - 1] - std::uint64_t(e));
  Words t(full.begin() + n, full.end());
  const mp_limb_t borrow = mpn_sub_1(Limbs(t), Limbs(t), n, std::uint64_t(v >> 64));
  if (borrow != 0) throw std::logic_error("oracle identity broken");
  return t;
}

Words FullProduct(const Words& a, const Words& b) {
  const int n = WordCount(a, b);
  Words full(2 * n);
  mpn_mul_n(Limbs(full), Limbs(a), Limbs(b), n);
  return full;
}

}  // namespace

Words HighProductByDefinition(const Words& a, const Words& b) {
  const int n = WordCount(a, b);
  mpz_t sum, term;
  mpz_init(sum);
  mpz_init(term);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (i + j < n - 1) continue;
      mpz_set_ui(term, a[i]);
      mpz_mul_ui(term, term, b[j]);
      if (i + j == n - 1) {
        mpz_fdiv_q_2exp(term, term, 64);
      } else {
        mpz_mul_2exp(term, term, 64 * (i + j - n));
      }
      mpz_add(sum, sum, term);
    }
  }
  if (mpz_sizeinbase(sum, 2) > std::size_t(64 * n)) throw std::logic_error("rule exceeds n words");
  Words t(n);
  for (int m = 0; m < n; ++m) t[m] = mpz_getlimbn(sum, m);
  mpz_clear(term);
  mpz_clear(sum);
  return t;
}

Words HighProductFromFullProduct(const Words& a, const Words& b) {
  return HighFromFull(a, b, FullProduct(a, b));
}

Words HighSquareFromFullSquare(const Words& a) {
  const int n = int(a.size());
  Words full(2 * n);
  mpn_sqr(Limbs(full), Limbs(a), n);
  return HighFromFull(a, a, full);
}

Words ExactHighHalf(const Words& a, const Words& b) {
  const Words full = FullProduct(a, b);
  return Words(full.begin() + a.size(), full.end());
}

long long Shortfall(const Words& a, const Words& b, const Words& r) {
  const int n = WordCount(a, b);
  if (int(r.size()) != n) throw std::invalid_argument("result of the wrong size");
  constexpr long long kSaturated = 1LL << 62;
  const Words f = ExactHighHalf(a, b);
  Words difference(n);
  const bool negative = mpn_cmp(Limbs(f), Limbs(r), n) < 0;
  if (negative) {
    mpn_sub_n(Limbs(difference), Limbs(r), Limbs(f), n);
  } else {
    mpn_sub_n(Limbs(difference), Limbs(f), Limbs(r), n);
  }
  long long magnitude = difference[0] < std::uint64_t(kSaturated)
                            ? static_cast<long long>(difference[0])
                            : kSaturated;
  for (int m = 1; m < n; ++m) {
    if (difference[m] != 0) magnitude = kSaturated;
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace oracle
