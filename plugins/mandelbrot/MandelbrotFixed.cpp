#include "plugins/mandelbrot/MandelbrotFixed.h"

#include <algorithm>
#include <cstring>

#include "plugins/mandelbrot/MandelbrotIterateFixed.h"

namespace mandelbrot {
namespace {

constexpr Word kAllOnes = ~Word(0);

// The explorer's word count, or 0 when the arrays cannot hold a number (its
// binary point lies in word g - 2).
int HostWordCount(const engine::CalcFixedRecord& request) {
  const int g = request.byteLength / 8;
  return g >= 2 ? g : 0;
}

// -2 <= x < 0: the top word (whole-number bits above the lowest three) all
// ones, and the top two bits of the word below set.
bool OnNegativeRealSegment(const engine::CalcFixedRecord& request, int g) {
  if (request.x[g - 1] != kAllOnes || (request.x[g - 2] >> 62) != 3) return false;
  const Word* y = request.y;
  return std::all_of(y + 1, y + g, [&](Word word) { return word == y[0]; });
}

// floor(32 v) for |v| < 2^58, from the low 56 bits of the top word and the top 8
// bits of the word below; in -64..64 for v in [-2, 2.03125).
bool WithinPixelRange(const Word* number, int g) {
  const auto scaled = static_cast<long long>((number[g - 1] << 8) | (number[g - 2] >> 56));
  return scaled >= -64 && scaled <= 64;
}

}  // namespace

int WorkingWordCount(int bits) {
  const long long n = (static_cast<long long>(bits) - 58) / 62 + 2;
  return int(std::clamp<long long>(n, kMinIterateWords, kMaxIterateWords));
}

namespace {

// The routine of n words for a request; pointMode picks, at 2 and 3 words,
// the routines under which an orbit leaving the working range escapes.
IterateFn RoutineFor(int n, bool pointMode) {
  if (pointMode && n == 2) return &MandelbrotIterateFixed<2, NoTrace, true>;
  if (pointMode && n == 3) return &MandelbrotIterateFixed<3, NoTrace, true>;
  return MandelbrotIterateFixedTable[n];
}

int Count(const engine::CalcFixedRecord& request, bool pointMode) {
  if (request.maxIterations <= 0) return 0;
  const int g = HostWordCount(request);
  if (g == 0) return 0;
  const int n = WorkingWordCount(request.precisionBits);
  const IterateFn iterate = RoutineFor(n, pointMode);
  const Word* numbers[4] = {request.x, request.y, request.seedX, request.seedY};

  const int offset = g - n - 1;  // the host word that becomes working word 0
  if (offset >= 0) {
    return iterate(numbers[0] + offset, numbers[1] + offset, numbers[2] + offset,
                   numbers[3] + offset, request.maxIterations);
  }
  // Host words 0 .. g-2 fill the top g-1 working words; the words below are 0.
  const int missing = -offset;
  Word windows[4][kMaxIterateWords] = {};
  for (int i = 0; i < 4; ++i) {
    std::memcpy(windows[i] + missing, numbers[i], std::size_t(g - 1) * sizeof(Word));
  }
  return iterate(windows[0], windows[1], windows[2], windows[3], request.maxIterations);
}

}  // namespace

int CountJuliaFixed(const engine::CalcFixedRecord& request) {
  return Count(request, false);
}

int CountPointFixed(const engine::CalcFixedRecord& request) {
  if (request.maxIterations <= 0) return 0;
  const int g = HostWordCount(request);
  if (g == 0) return 0;
  if (OnNegativeRealSegment(request, g)) return request.maxIterations;
  if (!WithinPixelRange(request.x, g) || !WithinPixelRange(request.y, g)) return 0;
  return Count(request, true);
}

}  // namespace mandelbrot
