/*
 * Creates, restores and describes the exponent block. ConstructSettings has SettingsFromSaved lay
 * the saved fields over the defaults, then hands the caller a heap block that DestroySettings must
 * release. Blocks are read through memcpy, so the caller's pointer may have any alignment.
 */
#include "plugins/zpower/ZpowerSettings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zpower {
namespace {

// The version word, the real part and the imaginary part end here.
constexpr int kVersionEnd = 4;
constexpr int kRealEnd = 16;
constexpr int kImaginaryEnd = 24;

double ReadDouble(const void* block, int offset) {
  double value;
  std::memcpy(&value, static_cast<const unsigned char*>(block) + offset, sizeof value);
  return value;
}

double Sanitised(double saved, double fallback) {
  // Infinity falls back to the default, not to the nearest limit. Finite values are clamped: 60
  // becomes 50 and -1 becomes 0.
  if (!std::isfinite(saved)) return fallback;
  return std::fmin(std::fmax(saved, kMinExponent), kMaxExponent);
}

}  // namespace

ZpowerSettings DefaultSettings(int index) {
  ZpowerSettings settings;
  std::memset(&settings, 0, sizeof settings);
  settings.version = kSettingsVersion;
  settings.exponentRe = 2.5;
  settings.exponentIm = index == kComplexPowerIndex ? 0.5 : 0.0;
  return settings;
}

bool SettingsFromSaved(int index, const void* saved, int savedSize, ZpowerSettings& result) {
  result = DefaultSettings(index);
  if (saved == nullptr || savedSize < kVersionEnd) return true;
  std::int32_t version;
  std::memcpy(&version, saved, sizeof version);
  if (version > kSettingsVersion) return false;
  if (savedSize >= kRealEnd) result.exponentRe = Sanitised(ReadDouble(saved, 8), result.exponentRe);
  // A version 0 block supplies its real part only, so the imaginary part stays at the default, 0.5
  // for index 9. A block of 20 bytes ends the same way, whatever its version.
  if (version >= 1 && savedSize >= kImaginaryEnd)
    result.exponentIm = Sanitised(ReadDouble(saved, 16), result.exponentIm);
  return true;
}

// The incoming *block is only read and is not freed here. When 0 is returned, *block and *size
// keep their values.
int ConstructSettings(int index, void** block, int* size) {
  if (!HasSettings(index)) return 1;
  const void* saved = block != nullptr ? *block : nullptr;
  const int savedSize = size != nullptr ? *size : 0;
  ZpowerSettings settings;
  if (!SettingsFromSaved(index, saved, savedSize, settings)) return 0;
  if (block == nullptr || size == nullptr) return 0;
  // calloc: the padding that travels into documents is zero, never heap contents.
  void* made = std::calloc(1, sizeof(ZpowerSettings));
  if (made == nullptr) return 0;
  std::memcpy(made, &settings, sizeof settings);
  *block = made;
  *size = int(sizeof(ZpowerSettings));
  return 1;
}

void DestroySettings(void* block) {
  std::free(block);
}

int DescribeSettings(int index, const void* block, char* text, int textSize) {
  if (!HasSettings(index) || block == nullptr || text == nullptr || textSize <= 0) return 0;
  ZpowerSettings settings;
  std::memcpy(&settings, block, sizeof settings);
  const std::size_t size = std::size_t(textSize);
  const int length = settings.exponentIm == 0.0
                         ? std::snprintf(text, size, "Exponent: %1.3f", settings.exponentRe)
                         : std::snprintf(text, size, "Exponent: (%1.3f, %1.3f)",
                                         settings.exponentRe, settings.exponentIm);
  if (length < 0) return 0;
  // snprintf returns the length the whole text needs: "Exponent: 2.500" has 15 characters, so with
  // textSize 10 the text is cut and 9 is returned.
  return length < textSize ? length : textSize - 1;
}

}  // namespace zpower
