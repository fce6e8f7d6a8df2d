// Products of three-word numbers straight into the engine's four-word
// fixed-point format (67 integer bits): a four-word number whose top word only
// extends the sign of the word below is the three-word number X / 2^189, so the
// product of two such numbers is the high half of the three-word product,
// shifted left by 3 bits. These form it in one short pass instead of the
// general kernel path; the high half follows the column rule of the kernels for
// three words (the products of column 2 give only their high halves).
#pragma once

#include "fixmath/WordArray.h"

namespace fixmath {

// a[0..3] = 8 * S, where S is the truncated high half of the signed product of
// the three-word two's-complement numbers a[0..2] and b[0..2]: the column rule
// on the unsigned words, less b when a is negative and less a when b is
// negative. S lies at most 4 below floor(a*b / 2^192) and never above it.
// a[3] is written, never read; b is only read and may be a itself (every word
// is read before any is stored), which gives the square of a[0..2].
void FixedMultiply3To4(Word* a, const Word* b);

// destination[0..3] = 8 * T, where T is the column rule's high half of the
// square of source[0..2] read as an unsigned number (the same words the rule
// gives for two equal operands). destination may be source, so that a
// four-word number is squared in place from its low three words.
void FixedSquare3To4(Word* destination, const Word* source);

}  // namespace fixmath
