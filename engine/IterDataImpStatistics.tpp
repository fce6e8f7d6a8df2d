// The read-only scans of IterDataImp<T>: totals, the histogram and the search
// for interesting places; included by IterDataImp.cpp only. They may run
// while workers calculate and then see a snapshot good enough for display.

#include "framework/Stopwatch.h"

namespace engine {

template <class T>
void IterDataImp<T>::Statistics(double* sum, int* calculated, int* guessed) {
  *sum = 0.0;
  *calculated = 0;
  *guessed = 0;
  if (!cells_) return;
  const int limit = effectiveLimit_;
  const uint32_t threshold = ~static_cast<uint32_t>(limit);
  const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  double total = 0.0;
  int count = 0;
  int guesses = 0;
  for (size_t i = 0; i < n; ++i) {
    const T cell = Load(i);
    int v = ValueOf(cell);
    if (static_cast<uint32_t>(v) > threshold) continue;
    ++count;
    guesses += cell & 1;
    if (v < 0) v = ~v;
    total += std::min(v, limit);
  }
  *sum = total;
  *calculated = count;
  *guessed = guesses;
}

template <class T>
void IterDataImp<T>::Histogram(int* minimum, int* bucketWidth, int* buckets, int bucketCount) {
  const int limit = effectiveLimit_;
  const int w = bucketCount > 0 ? (limit + bucketCount - 1) / bucketCount : 0;
  *bucketWidth = w;
  *minimum = limit - 1;
  if (bucketCount <= 0) return;
  std::fill_n(buckets, bucketCount, 0);
  if (!cells_ || w == 0) return;
  const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  int smallest = limit - 1;
  for (size_t i = 0; i < n; ++i) {
    const int v = ValueOf(Load(i));
    if (static_cast<uint32_t>(v) >= static_cast<uint32_t>(limit)) continue;
    ++buckets[v / w];
    smallest = std::min(smallest, v);
  }
  *minimum = smallest;
}

template <class T>
bool IterDataImp<T>::FindInterestingPlace(int* foundX, int* foundY) {
  if (!cells_) return false;
  const int a = (width_ - 4) / 3;
  const int b = (height_ - 4) / 3;
  if (a <= 0 || b <= 0) return false;
  const uint32_t t = static_cast<uint32_t>(a) * static_cast<uint32_t>(b);
  uint32_t mask = 1;
  while (mask < 4 * t) mask = mask << 1 | 1;
  // Every search starts elsewhere.
  uint32_t d = static_cast<uint32_t>(static_cast<int64_t>(framework::GetSeconds() * 1000.0)) * 4u + 2u;
  for (uint32_t draw = 0; draw < t; ++draw) {
    // Nothing bounds how long the sequence takes to land below t, so a draw
    // that has not landed within mask + 1 steps is given up, never spun on.
    bool landed = false;
    for (uint32_t tries = 0; tries <= mask && !landed; ++tries) {
      d = (d * (d + 1)) & mask;
      landed = d / 4 < t;
    }
    if (!landed) continue;
    const int i = static_cast<int>(d / 4);
    const int x = 2 + 3 * (i % a);
    const int y = 2 + 3 * (i / a);
    const int own = Value(x, y);
    if (own < 1) continue;
    int lo = own;
    int hi = own;
    for (int cy = y - 1; cy <= y + 2; ++cy) {
      for (int cx = x - 1; cx <= x + 2; ++cx) {
        const int v = Value(cx, cy);
        if (v < 1) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
    if (hi - lo > 5) {
      *foundX = x;
      *foundY = y;
      return true;
    }
  }
  return false;
}

}  // namespace engine
