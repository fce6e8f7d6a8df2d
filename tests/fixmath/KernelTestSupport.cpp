/*
 * Builds compile-time tables of the multiply and square kernels indexed by word count, generates
 * operands, and runs kernels inside guarded buffers. Each call helper copies the operands into a
 * GuardedBuffer, which keeps a snapshot of its bytes, runs the kernel on pointers into it, then
 * reads the result back and compares the remaining bytes with the snapshot. Separate buffers serve
 * operands that lie apart, and one shared buffer serves operands that may overlap. The random
 * helpers advance the caller's generator, so the order of calls decides the values drawn.
 */
#include "KernelTestSupport.h"

#include <array>
#include <cstring>
#include <utility>

#include "fixmath/FixedMultiplyKernel.h"
#include "fixmath/FixedSquareKernel.h"

namespace kerneltest {
namespace {

// Whole words kept before and after the contents. The buffer has one more word to absorb the byte
// offset: at offset 6 the contents still have 34 bytes behind them, more than the 32 of four guard
// words.
constexpr int kGuardWords = 4;
constexpr unsigned char kCanary = 0xA5;

using KernelList = std::array<KernelFn, fixmath::kKernelTableSlots>;

// The two null entries stand for counts 0 and 1, so that a kernel's index equals its word count: N
// = 0 lands at index 2 as the two-word kernel.
template <std::size_t... N>
constexpr KernelList MultiplyKernels(std::index_sequence<N...>) {
  return {nullptr, nullptr, &fixmath::FixedMultiplyKernel<int(N) + 2>...};
}

template <std::size_t... N>
constexpr KernelList SquareKernels(std::index_sequence<N...>) {
  return {nullptr, nullptr, &fixmath::FixedSquareKernel<int(N) + 2>...};
}

// One less than the largest count, because the sequence starts at 0 and the kernels at 2: a
// maximum of 120 needs 119 indices, 0 to 118.
constexpr auto kWordCounts = std::make_index_sequence<fixmath::kMaxKernelWords - 1>{};
constexpr KernelList kMultiplyKernels = MultiplyKernels(kWordCounts);
constexpr KernelList kSquareKernels = SquareKernels(kWordCounts);

// Words at a byte offset inside a canary-filled buffer.
class GuardedBuffer {
 public:
  // The guard bytes are canaries, or random garbage when `garbage` is given.
  GuardedBuffer(const Words& contents, int byteOffset, std::mt19937_64* garbage = nullptr)
      : bytes_((contents.size() + 2 * kGuardWords + 1) * 8, kCanary),
        start_(kGuardWords * 8 + byteOffset) {
    if (garbage != nullptr) {
      for (unsigned char& byte : bytes_) byte = static_cast<unsigned char>((*garbage)());
    }
    std::memcpy(bytes_.data() + start_, contents.data(), contents.size() * 8);
    // The snapshot must follow the copy of the contents, or the contents themselves would count as
    // changes.
    before_ = bytes_;
  }

  Word* At(int word) { return reinterpret_cast<Word*>(bytes_.data() + start_ + 8 * word); }

  Words Read(int word, int count) const {
    Words out(count);
    std::memcpy(out.data(), bytes_.data() + start_ + 8 * word, 8 * std::size_t(count));
    return out;
  }

  // True when no byte outside words [first, first + count) differs from construction.
  bool ChangedOnlyWithin(int first, int count) const {
    // A count of 0 makes the range empty, so every byte must be unchanged. The callers use this
    // for source buffers.
    const std::size_t from = start_ + 8 * std::size_t(first);
    const std::size_t to = from + 8 * std::size_t(count);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      if ((i < from || i >= to) && bytes_[i] != before_[i]) return false;
    }
    return true;
  }

 private:
  std::vector<unsigned char> bytes_;
  std::vector<unsigned char> before_;
  std::size_t start_;
};

}  // namespace

std::string RangeName(const testing::TestParamInfo<WordCountRange>& info) {
  return "n" + std::to_string(info.param.first) + "to" + std::to_string(info.param.last);
}

KernelFn MultiplyKernel(int n) {
  // Counts 0 and 1 return null, and a count outside the table makes at() throw instead of reading
  // past it.
  return kMultiplyKernels.at(n);
}
KernelFn SquareKernel(int n) {
  return kSquareKernels.at(n);
}

Words UniformRandomWords(std::mt19937_64& random, int n) {
  Words w(n);
  for (Word& x : w) x = random();
  return w;
}

Words MixedRandomWords(std::mt19937_64& random, int n) {
  // With six edge words there are eight choices: picks 0 to 5 take an edge word, 6 gives zero and
  // 7 draws a fresh random word.
  constexpr int kChoices = int(std::size(kEdgeWords)) + 2;
  Words w(n);
  for (Word& x : w) {
    const int pick = int(random() % kChoices);
    if (pick < int(std::size(kEdgeWords))) {
      x = kEdgeWords[pick];
    } else {
      x = pick == kChoices - 1 ? random() : 0;
    }
  }
  return w;
}

std::vector<Words> StructuredOperands(int n) {
  std::vector<Words> operands{Words(n, 0)};
  for (Word x : kEdgeWords) {
    operands.push_back(Words(n, x));
    // Positions may coincide for small n: at n = 2 both n - 1 and n / 2 are 1, which merely
    // repeats an operand.
    for (int at : {n - 1, 0, n / 2}) {
      Words w(n, 0);
      w[at] = x;
      operands.push_back(w);
    }
    Words ends(n, 0);
    ends[0] = ends[n - 1] = x;
    operands.push_back(ends);
  }
  return operands;
}

GuardedCall CallApart(KernelFn kernel, const Words& first, const Words& second, int firstByteOffset,
                      int secondByteOffset) {
  const int n = int(first.size());
  GuardedBuffer destination(first, firstByteOffset);
  GuardedBuffer source(second, secondByteOffset);
  kernel(destination.At(0), source.At(0));
  // The source is checked over its whole buffer, contents included, while the destination may
  // change in its n words.
  return {destination.Read(0, n),
          destination.ChangedOnlyWithin(0, n) && source.ChangedOnlyWithin(0, 0)};
}

GuardedCall CallAmidGarbage(KernelFn kernel, const Words& first, const Words& second,
                            std::mt19937_64& random) {
  const int n = int(first.size());
  // Filling the buffers draws from the caller's generator, so the surrounding bytes differ from
  // one call to the next.
  GuardedBuffer destination(first, 0, &random);
  GuardedBuffer source(second, 0, &random);
  kernel(destination.At(0), source.At(0));
  return {destination.Read(0, n),
          destination.ChangedOnlyWithin(0, n) && source.ChangedOnlyWithin(0, 0)};
}

GuardedCall CallWithin(KernelFn kernel, int n, const Words& contents, int firstAt, int secondAt,
                       Words& firstAtEntry, Words& secondAtEntry, int byteOffset) {
  GuardedBuffer buffer(contents, byteOffset);
  // Both operands are read before the call, because an overlapping destination would overwrite the
  // second one's words.
  firstAtEntry = buffer.Read(firstAt, n);
  secondAtEntry = buffer.Read(secondAt, n);
  kernel(buffer.At(firstAt), buffer.At(secondAt));
  return {buffer.Read(firstAt, n), buffer.ChangedOnlyWithin(firstAt, n)};
}

}  // namespace kerneltest
