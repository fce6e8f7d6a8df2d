// The ten built-in palettes. Preset 1 is also the palette the program starts
// with and every palette read begins from.
#pragma once

#include <cstdint>

namespace app {

struct PalettePreset {
  const char* name;  // undo label and menu text
  bool stripes;
  uint8_t interior[3];  // red, green, blue of the interior colour
  // Points "x:y" in ascending x, blank-separated: red, green, blue of the even
  // set, then red, green, blue of the odd set.
  const char* curves[6];
};

inline constexpr int kPresetCount = 10;
extern const PalettePreset PalettePresets[kPresetCount];

}  // namespace app
