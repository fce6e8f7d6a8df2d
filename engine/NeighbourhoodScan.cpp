/*
 * Flags the guessed cells of one row that touch a different value, without branches so that the
 * loop vectorises; marks must not overlap the rows.
 */
#include "engine/NeighbourhoodScan.h"

namespace engine {

template <class T>
void MarkMixedNeighbourhoods(const T* __restrict up, const T* __restrict mid,
                             const T* __restrict down, int count, uint8_t* __restrict marks) {
  for (int i = 0; i < count; ++i) {
    const int c = mid[i];
    // Values differ when the cells differ above the guessed flag.
    const auto differs = [c](int other) { return ((c ^ other) >> 1) != 0; };
    // Bitwise operators keep jumps out of the loop. With c = 7 (value 3, guessed), a neighbour 6
    // gives 7 ^ 6 = 1, shifted to 0: the same value.
    marks[i] =
        uint8_t(c & 1) & uint8_t(differs(up[i - 1]) | differs(up[i]) | differs(up[i + 1]) |
                                 differs(mid[i - 1]) | differs(mid[i + 1]) | differs(down[i - 1]) |
                                 differs(down[i]) | differs(down[i + 1]));
  }
}

template void MarkMixedNeighbourhoods<short>(const short*, const short*, const short*, int,
                                             uint8_t*);
template void MarkMixedNeighbourhoods<int>(const int*, const int*, const int*, int, uint8_t*);

}  // namespace engine
