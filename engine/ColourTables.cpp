/*
 * Precomputes the palette index and colour of each cell value in a fixed range, so that painting
 * needs a lookup instead of the mapping. Rebuild sets the limits, refills the byte table when the
 * cap allows and marks the colours stale. TrueColourTable then builds them on demand, keeping a
 * copy of the palette to tell whether they still fit, and ShowIterationLimit patches entries in
 * place. None of these takes paintLock, so locking is up to the caller.
 */
#include "engine/ColourTables.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace engine {

namespace {

std::atomic<DisplayDepthQuery> displayDepthQuery{nullptr};

}  // namespace

void SetDisplayDepthQuery(DisplayDepthQuery query) {
  displayDepthQuery.store(query);
}

int DisplayBitsPerPixel() {
  // Loaded once, so the pointer tested is the one called even if another is installed meanwhile.
  const DisplayDepthQuery query = displayDepthQuery.load();
  return query ? query() : 32;
}

ColourTables::ColourTables() {
  byteTable_.fill(kInteriorIndex);
}

void ColourTables::FillByteEntry(int value, bool trueColourDisplay) {
  uint8_t& entry = byteTable_[size_t(kZero + value)];
  const int limit = record.limit;
  if (trueColourDisplay) {
    entry =
        uint8_t(value < 0 || value >= limit ? kInteriorIndex : record.PaletteIndex(nullptr, value));
  } else {
    // 16-colour displays cycle counts through the system colours 1..15.
    entry = uint8_t(value >= 0 && value < limit ? value % 15 + 1 : 0);
  }
}

void ColourTables::Rebuild(int effectiveLimit, int highWaterCap) {
  hasCachedPalette_ = false;
  effectiveLimit_ = effectiveLimit;
  record.maximumIterations = effectiveLimit;
  record.limit = effectiveLimit;
  record.Prepare();
  usesTables_ = highWaterCap <= kTableCap;
  if (!usesTables_) return;
  const bool trueColourDisplay = DisplayBitsPerPixel() > 7;
  for (int v = kLowestValue; v <= kHighestValue; ++v) FillByteEntry(v, trueColourDisplay);
}

void ColourTables::ShowIterationLimit(int n) {
  const int old = record.limit;
  record.limit = n;
  if (!usesTables_) return;
  // Negative values map the same under any limit, so the range starts at 0; its end is exclusive.
  // Going from 1000 to 600 rewrites 600..999, and the rest stays valid because maximumIterations,
  // and with it the scale, is unchanged.
  const int from = std::clamp(std::min(old, n), 0, kHighestValue + 1);
  const int to = std::clamp(std::max(old, n), 0, kHighestValue + 1);
  const bool colours = hasCachedPalette_;
  const bool trueColourDisplay = DisplayBitsPerPixel() > 7;
  for (int v = from; v < to; ++v) {
    FillByteEntry(v, trueColourDisplay);
    // Keeps scaled true-colour painting in step with the indexes.
    if (colours) {
      colourTable_[size_t(kZero + v)] = trueColourDisplay
                                            ? record.InterpolatedColour(cachedPalette_.data(), v)
                                            : cachedPalette_[byteTable_[size_t(kZero + v)]];
    }
  }
}

bool ColourTables::ColourTableBuiltFrom(const Colour palette[256]) const {
  // Compares contents, not addresses, so a palette edited in place counts as another one.
  return hasCachedPalette_ &&
         std::memcmp(cachedPalette_.data(), palette, sizeof(Colour) * 256) == 0;
}

const Colour* ColourTables::TrueColourTable(const Colour palette[256]) {
  if (!usesTables_) return nullptr;
  if (!ColourTableBuiltFrom(palette)) BuildTrueColourTable(palette);
  return &colourTable_[kZero];
}

void ColourTables::BuildTrueColourTable(const Colour palette[256]) {
  record.maximumIterations = effectiveLimit_;
  record.limit = effectiveLimit_;
  record.Prepare();
  const bool trueColourDisplay = DisplayBitsPerPixel() > 7;
  for (int v = kLowestValue; v <= kHighestValue; ++v) {
    FillByteEntry(v, trueColourDisplay);
    colourTable_[size_t(kZero + v)] = trueColourDisplay ? record.InterpolatedColour(palette, v)
                                                        : palette[byteTable_[size_t(kZero + v)]];
  }
  std::memcpy(cachedPalette_.data(), palette, sizeof(Colour) * 256);
  hasCachedPalette_ = true;
}

}  // namespace engine
