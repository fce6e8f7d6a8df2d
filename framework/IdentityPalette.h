// The program's colours for 8-bit pictures, shared by every 8-bit bitmap in
// palette mode.
#pragma once

#include <cstdint>
#include <mutex>

#include "framework/ColourTableEntry.h"

namespace framework {

// One entry of the IdentityPalette.
struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t flags = 0;  // kPaletteReserved, kPaletteNoCollapse
};
static_assert(sizeof(PaletteEntry) == 4);
inline constexpr uint8_t kPaletteReserved = 0x01;
inline constexpr uint8_t kPaletteNoCollapse = 0x04;

// The program's colours for 8-bit pictures: the colour Parts write them, and
// the colour table of every 8-bit bitmap in palette mode follows them. Used
// on the user-interface thread only.
extern PaletteEntry IdentityPalette[256];

// Painting workers copy the IdentityPalette while the user-interface thread
// may rewrite it (a palette edit repaints the views only after the writes):
// every write holds this lock, and every copy is taken under it, so a worker
// never sees a table half rewritten. Reads on the user-interface thread need
// not take it; no write calls out while holding it.
std::mutex& IdentityPaletteLock();

// The IdentityPalette as a colour table (blue, green, red, 0), copied under
// the IdentityPaletteLock; always true.
bool GetIdentityColourTable(ColourTableEntry table[256]);

// Makes the palette the display uses from the IdentityPalette and writes it
// back into it: the whole palette belongs to the program, so entries 1 to 254
// are the program's colours (reserved, no-collapse) and entries 0 and 255 are
// black and white.
void BuildIdentityPalette(PaletteEntry logicalPalette[256]);

}  // namespace framework
