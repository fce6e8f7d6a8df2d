// Operands, guarded placement and kernel lookup shared by the kernel tests.
#pragma once

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixmath/WordArray.h"
#include "fixmath/support/KernelOracle.h"

namespace kerneltest {

using fixmath::KernelFn;
using fixmath::Word;
using oracle::Words;

inline constexpr Word kOnes = ~Word(0);
inline constexpr Word kTopBit = Word(1) << 63;
inline constexpr Word kNearTopPlus = 0xFFFFFFFF00000001;   // 2^64 - 2^32 + 1
inline constexpr Word kNearTopMinus = 0xFFFFFFFEFFFFFFFF;  // 2^64 - 2^32 - 1

// Word values at which carries, doublings and truncation go wrong first.
inline constexpr Word kEdgeWords[] = {1, kTopBit, kTopBit - 1, kOnes, kNearTopPlus, kNearTopMinus};

// The word counts in the ranges the kernels are built in: the straight-line
// members, then the three units of looped members.
struct WordCountRange {
  int first;
  int last;
};
inline constexpr WordCountRange kWordCountRanges[] = {{2, 32}, {33, 70}, {71, 100}, {101, 120}};
std::string RangeName(const testing::TestParamInfo<WordCountRange>& info);

// The kernels themselves, by word count (2..120), without the tables.
KernelFn MultiplyKernel(int n);
KernelFn SquareKernel(int n);

// Each word either one of kEdgeWords, zero or uniformly random.
Words MixedRandomWords(std::mt19937_64& random, int n);
Words UniformRandomWords(std::mt19937_64& random, int n);

// Zero, and every edge word in every word, in the top word only, in word 0 only,
// in the middle word only, and in words 0 and n-1.
std::vector<Words> StructuredOperands(int n);

struct GuardedCall {
  Words result;
  // Nothing outside the destination's n words changed, canaries included.
  bool wroteOnlyDestination = false;
};

// kernel(first, second) with each operand in a buffer of its own, at the given
// byte offset from 8-byte alignment, between canary words. The first operand's
// words are the destination's contents before the call.
GuardedCall CallApart(KernelFn kernel, const Words& first, const Words& second,
                      int firstByteOffset = 0, int secondByteOffset = 0);

// CallApart with both buffers' words around the operands random garbage, new
// for every call, instead of canaries: a kernel that read any of them would
// give a result the oracle does not.
GuardedCall CallAmidGarbage(KernelFn kernel, const Words& first, const Words& second,
                            std::mt19937_64& random);

// kernel(first, second) with both operands inside one buffer holding `contents`
// (between canary words): the first at word firstAt, the second at word secondAt,
// so that they may coincide or overlap. Reports the operands' values at entry.
GuardedCall CallWithin(KernelFn kernel, int n, const Words& contents, int firstAt, int secondAt,
                       Words& firstAtEntry, Words& secondAtEntry, int byteOffset = 0);

}  // namespace kerneltest
