#include "fixmath/WordArrayPrimitives.h"

#include <emmintrin.h>

#include <cstdint>

#include "fixmath/ColumnSum.h"

#if !defined(__x86_64__)
#error "the word-array primitives are written for x86-64"
#endif

// The add and subtract chains and the product by a word are inline assembly:
// compiled C++ saves and restores the carry flag between words, which costs
// about twice as much per word. Inside the loops only lea, inc and dec move
// addresses and counters, since they leave the carry flag as it is.

namespace fixmath {

using detail::DoubleWord;
using detail::HighWord;
using detail::MultiplyWords;

namespace {

// out = a op b over count words (count >= 1) with the carry or borrow chained
// through the carry flag: count mod 4 single words, then four words per step.
// Each step reads all its words of a and b before it stores any of out, so
// out may be a or b.
// clang-format off
#define FIXMATH_CARRY_CHAIN(op)                \
  "xorl %k[w0], %k[w0]\n\t" /* CF = 0 */       \
  "testq %[singles], %[singles]\n\t"           \
  "jz 2f\n"                                    \
  "1:\n\t"                                     \
  "movq (%[a]), %[w0]\n\t"                     \
  op " (%[b]), %[w0]\n\t"                      \
  "movq %[w0], (%[out])\n\t"                   \
  "leaq 8(%[a]), %[a]\n\t"                     \
  "leaq 8(%[b]), %[b]\n\t"                     \
  "leaq 8(%[out]), %[out]\n\t"                 \
  "decq %[singles]\n\t"                        \
  "jnz 1b\n"                                   \
  "2:\n\t"                                     \
  "jrcxz 4f\n"                                 \
  "3:\n\t"                                     \
  "movq (%[a]), %[w0]\n\t"                     \
  "movq 8(%[a]), %[w1]\n\t"                    \
  "movq 16(%[a]), %[w2]\n\t"                   \
  "movq 24(%[a]), %[w3]\n\t"                   \
  op " (%[b]), %[w0]\n\t"                      \
  op " 8(%[b]), %[w1]\n\t"                     \
  op " 16(%[b]), %[w2]\n\t"                    \
  op " 24(%[b]), %[w3]\n\t"                    \
  "movq %[w0], (%[out])\n\t"                   \
  "movq %[w1], 8(%[out])\n\t"                  \
  "movq %[w2], 16(%[out])\n\t"                 \
  "movq %[w3], 24(%[out])\n\t"                 \
  "leaq 32(%[a]), %[a]\n\t"                    \
  "leaq 32(%[b]), %[b]\n\t"                    \
  "leaq 32(%[out]), %[out]\n\t"                \
  "decq %[steps]\n\t"                          \
  "jnz 3b\n"                                   \
  "4:"

#define FIXMATH_CARRY_CHAIN_OPERANDS                                       \
  : [a] "+r"(a), [b] "+r"(b), [out] "+r"(out), [singles] "+r"(singles),  \
    [steps] "+c"(steps), [w0] "=&r"(w0), [w1] "=&r"(w1), [w2] "=&r"(w2), \
    [w3] "=&r"(w3)                                                         \
  :                                                                        \
  : "cc", "memory"
// clang-format on

void AddWords(const Word* a, const Word* b, Word* out, int count) {
  long singles = count % 4, steps = count / 4;  // steps in rcx, for jrcxz
  Word w0, w1, w2, w3;
  asm volatile(FIXMATH_CARRY_CHAIN("adcq") FIXMATH_CARRY_CHAIN_OPERANDS);
}

void SubtractWords(const Word* a, const Word* b, Word* out, int count) {
  long singles = count % 4, steps = count / 4;
  Word w0, w1, w2, w3;
  asm volatile(FIXMATH_CARRY_CHAIN("sbbq") FIXMATH_CARRY_CHAIN_OPERANDS);
}

#undef FIXMATH_CARRY_CHAIN_OPERANDS
#undef FIXMATH_CARRY_CHAIN

}  // namespace

void FixedAddInPlace(const Word* source, Word* destination, int count) {
  if (count >= 2) AddWords(destination, source, destination, count);
}

void FixedSubtractInPlace(const Word* source, Word* destination, int count) {
  if (count >= 2) SubtractWords(destination, source, destination, count);
}

void FixedAdd3(const Word* a, const Word* b, Word* out, int count) {
  if (count >= 4) AddWords(a, b, out, count);
}

void FixedSubtract3(const Word* a, const Word* b, Word* out, int count) {
  if (count >= 4) SubtractWords(a, b, out, count);
}

// -w = ~w + 1, and the +1 carries only through the low words that are zero
// (which stay zero): the lowest non-zero word is negated and every word above
// it simply complemented, two at a time, with no carry chain at all.
void FixedNegateInPlace(Word* words, int count) {
  if (count < 2) return;
  long i = 0;
  while (LoadWord(words, i) == 0) {
    if (++i == count) return;
  }
  StoreWord(words, i, Word(0) - LoadWord(words, i));
  ++i;
  // Pairs that start on a 16-byte boundary never straddle a cache line.
  if (i < count && reinterpret_cast<std::uintptr_t>(words + i) % 16 == 8) {
    StoreWord(words, i, ~LoadWord(words, i));
    ++i;
  }
  const __m128i ones = _mm_set1_epi64x(-1);
  for (; i + 2 <= count; i += 2) {
    auto* pair = reinterpret_cast<__m128i*>(words + i);
    _mm_storeu_si128(pair, _mm_xor_si128(_mm_loadu_si128(pair), ones));
  }
  if (i < count) StoreWord(words, i, ~LoadWord(words, i));
}

// Each word takes the top bits of the word below as it was before the shift.
// Going from the top down, that word is still unchanged when it is read, so a
// step needs only the words it writes and the one below them, and two words
// move per step: in one SSE2 register on longer arrays, in two general
// registers on short ones, where the vector form measured slower.
void FixedShiftLeftBits(Word* words, unsigned bits, int count) {
  if (count < 2) return;
  const unsigned up = bits & 63;
  if (up == 0) return;  // and a shift of a word by 64 would be undefined below
  const unsigned down = 64 - up;
  constexpr int kVectorFrom = 16;
  long i = count - 1;  // the highest word still to write
  if (count >= kVectorFrom) {
    const __m128i vectorUp = _mm_cvtsi32_si128(int(up));
    const __m128i vectorDown = _mm_cvtsi32_si128(int(down));
    for (; i >= 2; i -= 2) {
      auto* pair = reinterpret_cast<__m128i*>(words + i - 1);
      const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i - 2));
      _mm_storeu_si128(pair, _mm_or_si128(_mm_sll_epi64(_mm_loadu_si128(pair), vectorUp),
                                          _mm_srl_epi64(below, vectorDown)));
    }
  }
  Word high = LoadWord(words, i);
  for (; i >= 2; i -= 2) {
    const Word middle = LoadWord(words, i - 1);
    const Word low = LoadWord(words, i - 2);
    StoreWord(words, i, (high << up) | (middle >> down));
    StoreWord(words, i - 1, (middle << up) | (low >> down));
    high = low;
  }
  if (i == 1) {  // an even count leaves words 1 and 0
    const Word low = LoadWord(words, 0);
    StoreWord(words, 1, (high << up) | (low >> down));
    high = low;
  }
  StoreWord(words, 0, high << up);
}

// Two words per step: both products are formed before the carry chain adds
// them up, so the chain costs three additions per two words.
void FixedMultiplyByWord(const Word* source, Word* destination, Word factor, int count) {
  if (count < 2) return;
  Word carry = 0;
  const long odd = count & 1;
  if (odd) {
    const DoubleWord product = MultiplyWords(LoadWord(source, 0), factor);
    StoreWord(destination, 0, Word(product));
    carry = HighWord(product);
  }
  long index = odd - long(count);
  Word low, high;
  asm volatile(
      "1:\n\t"
      "movq (%[source],%[index],8), %%rax\n\t"
      "mulq %[factor]\n\t"
      "movq %%rax, %[low]\n\t"
      "movq %%rdx, %[high]\n\t"
      "movq 8(%[source],%[index],8), %%rax\n\t"
      "mulq %[factor]\n\t"
      "addq %[carry], %[low]\n\t"
      "adcq %[high], %%rax\n\t"
      "adcq $0, %%rdx\n\t"
      "movq %[low], (%[destination],%[index],8)\n\t"
      "movq %%rax, 8(%[destination],%[index],8)\n\t"
      "movq %%rdx, %[carry]\n\t"
      "addq $2, %[index]\n\t"
      "jnz 1b"
      : [index] "+r"(index), [carry] "+r"(carry), [low] "=&r"(low), [high] "=&r"(high)
      : [source] "r"(source + count), [destination] "r"(destination + count), [factor] "r"(factor)
      : "rax", "rdx", "cc", "memory");
}

namespace {

// high:low / divisor with high < divisor, by the processor's own division.
Word DivideTwoWords(Word high, Word low, Word divisor, Word& remainder) {
  Word quotient;
  asm("divq %[divisor]"
      : "=a"(quotient), "=d"(remainder)
      : "a"(low), "d"(high), [divisor] "r"(divisor)
      : "cc");
  return quotient;
}

}  // namespace

// A hardware division per word is slower than multiplying by a reciprocal of
// the divisor formed once per call (division by an invariant integer): each
// step estimates the quotient word from the reciprocal and corrects it at most
// twice. The divisor is normalised to a set top bit and the dividend shifted
// along by the same amount, which leaves the quotient as it is.
void FixedDivideByWord(const Word* source, Word* destination, Word divisor, int count) {
  if (count < 2 || divisor == 0) return;
  const int normalise = __builtin_clzll(divisor);
  const int back = 63 - normalise;  // (w >> 1) >> back is w >> (64 - normalise), 0 when that is 64
  const Word d = divisor << normalise;
  Word unused;
  const Word reciprocal = DivideTwoWords(~d, ~Word(0), d, unused);  // floor((2^128-1)/d) - 2^64

  Word word = LoadWord(source, count - 1);
  Word remainder = (word >> 1) >> back;
  for (long i = count - 1; i >= 0; --i) {
    const Word below = i > 0 ? LoadWord(source, i - 1) : 0;
    const Word low = (word << normalise) | ((below >> 1) >> back);
    word = below;

    DoubleWord estimate = MultiplyWords(reciprocal, remainder);
    estimate += (DoubleWord(remainder) << 64) | low;
    Word quotient = HighWord(estimate) + 1;
    Word rest = low - quotient * d;
    if (rest > Word(estimate)) {
      --quotient;
      rest += d;
    }
    if (rest >= d) {
      ++quotient;
      rest -= d;
    }
    StoreWord(destination, i, quotient);
    remainder = rest;
  }
}

}  // namespace fixmath
