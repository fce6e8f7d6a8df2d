// Zpower's formula table: the ten formulas' names, the labels documents store,
// their symmetry, how far doubles serve them, and their descriptions.
#pragma once

namespace zpower {

// Null for an index outside 0 to 9.
const char* EquationLabel(int index);
const char* DisplayName(int index);

// Builds index's description into that formula's own buffer and returns it;
// null for an index outside 0 to 9. The buffers are shared by every caller of
// the loaded plug-in: user-interface thread only.
const char* Description(int index);

int ReflectType(int index, int mode);
int MaxFloatBits(int index);

// The word figure of the precision text.
int PrecisionWordFigure(int index, int bits);

}  // namespace zpower
