// Zpower's settings block: the exponent N of the two exponent formulas
// (indexes 8 and 9), made by Constructor, saved by the explorer in documents
// byte for byte and handed back when a document opens. Indexes 0 to 7 have none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zpower {

inline constexpr int kFormulaCount = 10;
inline constexpr int kArbitraryPowerIndex = 8;
inline constexpr int kComplexPowerIndex = 9;

// The block is a file format: 24 bytes, little-endian.
struct ZpowerSettings {
  std::int32_t version;
  std::uint8_t padding[4];
  double exponentRe;
  double exponentIm;
};
static_assert(std::is_standard_layout_v<ZpowerSettings> &&
              std::is_trivially_copyable_v<ZpowerSettings>);
static_assert(sizeof(ZpowerSettings) == 24);
static_assert(offsetof(ZpowerSettings, version) == 0);
static_assert(offsetof(ZpowerSettings, exponentRe) == 8);
static_assert(offsetof(ZpowerSettings, exponentIm) == 16);

inline constexpr std::int32_t kSettingsVersion = 1;
// The range the setup dialog lets a user enter; saved blocks are held to it.
inline constexpr double kMinExponent = 0.0;
inline constexpr double kMaxExponent = 50.0;

constexpr bool HasSettings(int index) {
  return index == kArbitraryPowerIndex || index == kComplexPowerIndex;
}

// The block a new formula starts with.
ZpowerSettings DefaultSettings(int index);

// The block for a formula bound from a saved block of `savedSize` bytes (saved
// null or savedSize below 4: none was saved). False for a block of a later
// version, which this plug-in cannot read. A field the saved block is too short
// to hold keeps its default, and so does one that is not finite; the others are
// held to the dialog's range, so nothing a document says reaches an undefined
// conversion or an endless series.
bool SettingsFromSaved(int index, const void* saved, int savedSize, ZpowerSettings& result);

// Constructor's work: for indexes 8 and 9 replaces *block by a new zeroed block
// (*size = 24); other indexes have no block and keep both as they are. 0 when
// the saved block is of a later version or memory runs out.
int ConstructSettings(int index, void** block, int* size);
void DestroySettings(void* block);

// "Exponent: %1.3f" for a real exponent, "Exponent: (%1.3f, %1.3f)" otherwise
// (a NaN imaginary part included), cut to textSize bytes with the terminator;
// returns the characters stored. Indexes without a block write nothing.
int DescribeSettings(int index, const void* block, char* text, int textSize);

}  // namespace zpower
