// The colour state of an iteration grid: its mapping record, the lookup
// tables that turn a cell value into a palette index or a colour with one
// load.
//
// The tables cover the values -20001..20000, every value a grid whose
// high-water cap is at most 20000 can hold; above that cap they are not used
// and every consumer maps through the record instead.
//
// Threads: the tables are rebuilt on the user-interface thread while no
// worker runs, except that a painter finding the colour table built from
// another palette rebuilds it. `paintLock` makes that safe: painters hold it
// shared while they read the tables, the bitmap's colour table and write
// pixels; a rebuild of the colour table holds it exclusively, and so must
// whoever reads the pixels of a bitmap the workers paint into, or changes its
// colour table, while they may be painting. It is a leaf: nothing else is
// locked or waited for while it is held.
#pragma once

#include <array>
#include <cstdint>
#include <shared_mutex>

#include "engine/ColourMapParams.h"

namespace engine {

// The display's bits per pixel as the tables need it: 7 or fewer selects the
// 16-colour table. Without a query installed the display is true colour.
using DisplayDepthQuery = int (*)();
void SetDisplayDepthQuery(DisplayDepthQuery query);
int DisplayBitsPerPixel();

class ColourTables {
 public:
  static constexpr int kLowestValue = -20001;
  static constexpr int kHighestValue = 20000;
  // The highest high-water cap the tables serve.
  static constexpr int kTableCap = 20000;

  ColourTables();

  // Takes the effective limit and the grid's high-water cap: the record's
  // limits become the effective limit, and the byte table is refilled when
  // the cap allows. The colour table becomes stale.
  void Rebuild(int effectiveLimit, int highWaterCap);
  // Counts at or above n now show as the interior; only the record's limit
  // and the table entries between the old and the new limit change.
  void ShowIterationLimit(int n);

  // Indexed by value (-20001..20000); null above the table cap.
  const uint8_t* ByteTable() const { return usesTables_ ? &byteTable_[kZero] : nullptr; }
  // Indexed by value; rebuilt first when built from another palette; null
  // above the table cap.
  const Colour* TrueColourTable(const Colour palette[256]);
  bool ColourTableBuiltFrom(const Colour palette[256]) const;
  // The record when the tables are not used, else null.
  const ColourMapParams* ColourMapRecord() const { return usesTables_ ? nullptr : &record; }

  // The palette index of a cell value.
  int IndexOf(int value) const {
    if (usesTables_ && uint32_t(value - kLowestValue) <= uint32_t(kHighestValue - kLowestValue)) {
      return byteTable_[size_t(kZero + value)];
    }
    return record.PaletteIndex(nullptr, value);
  }
  // The colour of a cell value; `palette` is the one the colour table was
  // built from (painters make sure of that under paintLock).
  Colour ColourOf(int value, const Colour palette[256]) const {
    if (usesTables_ && uint32_t(value - kLowestValue) <= uint32_t(kHighestValue - kLowestValue)) {
      return colourTable_[size_t(kZero + value)];
    }
    return record.InterpolatedColour(palette, value);
  }

  int EffectiveLimit() const { return effectiveLimit_; }

  ColourMapParams record;
  mutable std::shared_mutex paintLock;

 private:
  static constexpr int kZero = -kLowestValue;  // where value 0 sits
  void FillByteEntry(int value, bool trueColourDisplay);
  void BuildTrueColourTable(const Colour palette[256]);

  bool usesTables_ = true;
  int effectiveLimit_ = 0;
  // Two spare bytes past the last value keep the original block's size.
  std::array<uint8_t, 40004> byteTable_{};
  std::array<Colour, 40002> colourTable_{};
  std::array<Colour, 256> cachedPalette_{};
  bool hasCachedPalette_ = false;
};

}  // namespace engine
