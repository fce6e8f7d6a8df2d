// Fixed-point point requests built as the explorer builds them: each number the
// top g words of its value with 67 integer bits, g = (bits + 61) / 62 + 2
// clamped to 4..120, and in a point request the seed pointers equal to x and y.
// Every array lies against a page the process may not touch, so that a read
// beyond its ends faults.
#pragma once

#include <gmpxx.h>

#include <array>
#include <memory>

#include "MandelbrotModel.h"
#include "engine/PluginInterface.h"

// g words at the start or at the end of a readable page, between two pages that
// fault on any access.
class GuardedWords {
 public:
  enum class Placement { kAgainstEnd, kAgainstStart };
  GuardedWords(const model::Words& words, Placement placement);
  GuardedWords(const GuardedWords&) = delete;
  GuardedWords& operator=(const GuardedWords&) = delete;
  ~GuardedWords();

  std::uint64_t* data() { return words_; }

 private:
  void* mapping_ = nullptr;
  std::uint64_t* words_ = nullptr;
};

class FixedRequest {
 public:
  using Placement = GuardedWords::Placement;

  static int HostWordCount(int bits);

  // A point request: c = z0 = (x, y).
  FixedRequest(int bits, const mpq_class& x, const mpq_class& y, int maxIterations,
               Placement placement = Placement::kAgainstEnd);
  // A Julia request: z0 = (x, y), c = (seedX, seedY).
  FixedRequest(int bits, const mpq_class& x, const mpq_class& y, const mpq_class& seedX,
               const mpq_class& seedY, int maxIterations,
               Placement placement = Placement::kAgainstEnd);
  // Arrays of g words as given (for requests no explorer would build).
  FixedRequest(int bits, int g, const std::array<model::Words, 4>& numbers, int maxIterations,
               Placement placement = Placement::kAgainstEnd);

  engine::CalcFixedRecord& record() { return record_; }
  // Word `index` of number `which` (0 x, 1 y, 2 seedX, 3 seedY).
  std::uint64_t& word(int which, int index) { return numbers_[which][index]; }

 private:
  void Fill(int bits, int g, const std::array<model::Words, 4>& numbers, bool pointRequest,
            int maxIterations, Placement placement);

  std::array<std::unique_ptr<GuardedWords>, 4> arrays_;
  std::array<std::uint64_t*, 4> numbers_{};
  engine::CalcFixedRecord record_;
};
