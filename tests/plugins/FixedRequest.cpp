/*
 * Turns rational or ready-made word arrays into a fixed-point calculation record whose number
 * pointers lead into guarded memory. The constructors choose the word count and convert, then Fill
 * copies each array into its own mapping and points the record there. The record borrows that
 * memory, so it is usable only while its FixedRequest lives.
 */
#include "FixedRequest.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

GuardedWords::GuardedWords(const model::Words& words, Placement placement) {
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  const std::size_t bytes = words.size() * sizeof(std::uint64_t);
  if (bytes > page) std::abort();
  mapping_ = mmap(nullptr, 3 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) std::abort();
  char* readable = static_cast<char*>(mapping_) + page;
  if (mprotect(readable, page, PROT_READ | PROT_WRITE) != 0) std::abort();
  // Both offsets are multiples of 8, so the words stay aligned; 4 words on a 4096-byte page start
  // at 4064 and end exactly at the guard page.
  char* start = placement == Placement::kAgainstEnd ? readable + page - bytes : readable;
  words_ = reinterpret_cast<std::uint64_t*>(start);
  std::memcpy(words_, words.data(), bytes);
}

GuardedWords::~GuardedWords() {
  munmap(mapping_, 3 * std::size_t(sysconf(_SC_PAGESIZE)));
}

int FixedRequest::HostWordCount(int bits) {
  // Widened before adding, so a huge bit count cannot overflow; 179 bits give 240 / 62 + 2 = 5
  // words.
  return int(std::clamp((static_cast<long long>(bits) + 61) / 62 + 2, 4LL, 120LL));
}

FixedRequest::FixedRequest(int bits, const mpq_class& x, const mpq_class& y, int maxIterations,
                           Placement placement) {
  const int g = HostWordCount(bits);
  // The empty seeds are never read: a point request copies only the first two arrays.
  Fill(bits, g, {model::HostNumber(x, g), model::HostNumber(y, g), {}, {}}, true, maxIterations,
       placement);
}

FixedRequest::FixedRequest(int bits, const mpq_class& x, const mpq_class& y, const mpq_class& seedX,
                           const mpq_class& seedY, int maxIterations, Placement placement) {
  const int g = HostWordCount(bits);
  Fill(bits, g,
       {model::HostNumber(x, g), model::HostNumber(y, g), model::HostNumber(seedX, g),
        model::HostNumber(seedY, g)},
       false, maxIterations, placement);
}

FixedRequest::FixedRequest(int bits, int g, const std::array<model::Words, 4>& numbers,
                           int maxIterations, Placement placement) {
  Fill(bits, g, numbers, false, maxIterations, placement);
}

void FixedRequest::Fill(int bits, int g, const std::array<model::Words, 4>& numbers,
                        bool pointRequest, int maxIterations, Placement placement) {
  const int arrays = pointRequest ? 2 : 4;
  for (int i = 0; i < arrays; ++i) {
    arrays_[i] = std::make_unique<GuardedWords>(numbers[i], placement);
  }
  record_.mode = pointRequest ? 0 : 1;
  record_.maxIterations = maxIterations;
  record_.precisionBits = bits;
  record_.byteLength = 8 * g;
  // With two arrays, entries 2 and 3 map back to 0 and 1, so writing a seed word also changes x or
  // y.
  for (int i = 0; i < 4; ++i) numbers_[i] = arrays_[i < arrays ? i : i - 2]->data();
  record_.x = numbers_[0];
  record_.y = numbers_[1];
  record_.seedX = numbers_[2];
  record_.seedY = numbers_[3];
}
