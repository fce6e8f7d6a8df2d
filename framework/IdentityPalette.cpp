#include "framework/IdentityPalette.h"

#include <cstring>

namespace framework {

PaletteEntry IdentityPalette[256];

std::mutex& IdentityPaletteLock() {
  static std::mutex lock;
  return lock;
}

bool GetIdentityColourTable(ColourTableEntry table[256]) {
  std::lock_guard guard(IdentityPaletteLock());
  for (int i = 0; i < 256; ++i) {
    const PaletteEntry& entry = IdentityPalette[i];
    table[i] = {entry.blue, entry.green, entry.red, 0};
  }
  return true;
}

void BuildIdentityPalette(PaletteEntry logicalPalette[256]) {
  // Displays have no palette hardware here, so the palette never has to share
  // entries with system colours.
  for (int i = 1; i < 255; ++i) {
    logicalPalette[i] = IdentityPalette[i];
    logicalPalette[i].flags = kPaletteReserved | kPaletteNoCollapse;
  }
  logicalPalette[0] = {0, 0, 0, 0};
  logicalPalette[255] = {255, 255, 255, 0};
  std::lock_guard guard(IdentityPaletteLock());
  std::memcpy(IdentityPalette, logicalPalette, sizeof IdentityPalette);
}

}  // namespace framework
