// The row kernel of the first look of the grid's last phase: which guessed
// cells of a row have a 3 x 3 neighbourhood of more than one value. Built
// with the vectoriser on, since it runs over every cell of the picture.
#pragma once

#include <cstdint>

namespace engine {

// marks[i] = 1 when cell mid[i] is guessed and any of its eight neighbours
// (in up, mid and down, indexes i - 1 to i + 1) holds another value; else 0.
// Cells are (value << 1) | guessed. Reads up[-1] to up[count], and likewise
// for mid and down.
template <class T>
void MarkMixedNeighbourhoods(const T* up, const T* mid, const T* down, int count, uint8_t* marks);

extern template void MarkMixedNeighbourhoods<short>(const short*, const short*, const short*, int,
                                                    uint8_t*);
extern template void MarkMixedNeighbourhoods<int>(const int*, const int*, const int*, int,
                                                  uint8_t*);

}  // namespace engine
