// How a formula plug-in turns the explorer's fixed-point request into local
// FixedNumbers, and the word figures of its precision text. The classic set
// works on the explorer's arrays instead and uses none of this.
#pragma once

#include <cstdint>

#include "engine/FixedNumber.h"
#include "engine/PluginInterface.h"

namespace pluginshell {

using engine::CalcFixedRecord;
using engine::FixedNumber;
using engine::FixedPair;

// The fixed path's word count for `bits` precision bits: (max(bits - freeBits,
// 0) + 59) / 60 + extraWords, held to FixedNumber's 4 to 120 words. The
// defaults are those of Quadrix, Sundry and Veiled (4 words up to 88 bits, 5
// up to 148); Zpower passes its own.
int FixedWordCount(int bits, int freeBits = 88, int extraWords = 4);

// The word figure w of DescribeCurrentPrecision's "%d bit calcs" (64 w bits):
// (max(bits - freeBits, 0) + 59) / 60 + extraWords, not held to any limit.
// The defaults are those of Quadrix, Sundry and Veiled, one below their word
// count.
int FixedWordFigure(int bits, int freeBits = 88, int extraWords = 3);

// out = the host's number of `byteLength` bytes at `host` with count n: the
// top min(byteLength, 960) bytes (byteLength read as unsigned) become the top
// bytes of out's 120 words, the bytes below them zero. Both forms have 67
// integer bits, so the value is unchanged; a shorter host number reads as if
// its missing low words were zero. Reads only those bytes of `host`.
void LoadHostNumber(FixedNumber& out, const std::uint64_t* host, std::int32_t byteLength, int n);

// A request's numbers at n words: z from x and y, c from the seed (equal to
// the pixel in a point request), the bailout from its double. The host's
// arrays are only read.
struct FixedRequestValues {
  FixedPair z;
  FixedPair c;
  FixedNumber bailout;
};
void LoadFixedRequest(const CalcFixedRecord& request, int n, FixedRequestValues& values);

}  // namespace pluginshell
