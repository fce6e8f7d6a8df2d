#include "plugins/shell/PluginFixedRequest.h"

#include <algorithm>
#include <cstring>

namespace pluginshell {
namespace {

constexpr int kLocalBytes = 8 * FixedNumber::kMaxWords;

// 64-bit, so that no bits figure of the whole int range can overflow.
long long WordsAbove(int bits, int freeBits) {
  return (std::max<long long>(static_cast<long long>(bits) - freeBits, 0) + 59) / 60;
}

}  // namespace

int FixedWordCount(int bits, int freeBits, int extraWords) {
  return int(std::clamp<long long>(WordsAbove(bits, freeBits) + extraWords, FixedNumber::kMinWords,
                                   FixedNumber::kMaxWords));
}

int FixedWordFigure(int bits, int freeBits, int extraWords) {
  return int(WordsAbove(bits, freeBits) + extraWords);
}

void LoadHostNumber(FixedNumber& out, const std::uint64_t* host, std::int32_t byteLength, int n) {
  // The host's length as unsigned, capped at the local's bytes. A length the
  // host cannot have meant (negative) or a missing array gives zero rather
  // than a read far outside any array.
  std::size_t length = byteLength > 0 ? std::size_t(byteLength) : 0;
  if (host == nullptr) length = 0;
  const std::size_t copied = std::min<std::size_t>(length, kLocalBytes);
  auto* bytes = reinterpret_cast<unsigned char*>(out.words);
  std::memset(bytes, 0, kLocalBytes - copied);
  if (copied != 0) {
    std::memcpy(bytes + kLocalBytes - copied,
                reinterpret_cast<const unsigned char*>(host) + (length - copied), copied);
  }
  out.count = n;
}

void LoadFixedRequest(const CalcFixedRecord& request, int n, FixedRequestValues& values) {
  LoadHostNumber(values.z.x, request.x, request.byteLength, n);
  LoadHostNumber(values.z.y, request.y, request.byteLength, n);
  LoadHostNumber(values.c.x, request.seedX, request.byteLength, n);
  LoadHostNumber(values.c.y, request.seedY, request.byteLength, n);
  values.bailout.count = n;
  values.bailout.FromDouble(request.bailout);
}

}  // namespace pluginshell
