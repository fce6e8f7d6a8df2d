// The row codings of the iteration data chunk: how one row of grid cells is
// stored. Cells are raw (value << 1 with the guessed flag in bit 0),
// little-endian, in the grid's cell width.
//
// Coding 1 (the one written): segments, each a run header and its data.
// The header's first byte holds the count field n in bits 0-4, the operation
// in bits 5-6 and a continuation flag in bit 7; each continuation byte adds
// its low 7 bits times 32, then times 32 x 128. Operations:
//   0x00  n + 2 equal cells; one raw cell follows
//   0x20  n + 2 equal cells of value previous + d; one signed byte d follows
//   0x40  n + 1 raw cells follow
//   0x60  n + 1 cells, each the previous one plus a signed byte that follows
// "Previous" is 0 at the start of every row and then the last cell produced.
// Coding 2 is coding 1 of values without the flag. Coding 0: 2-byte signed
// tokens; -k is followed by k raw cells, t >= 0 by one raw cell standing for
// t + 3 equal cells.
#pragma once

#include <cstdint>

namespace framework {
class AbstractFile;
class Chunk;
}  // namespace framework

namespace engine {

// The most a reader takes of a run header: three bytes.
inline constexpr int kMaxRunCount = (1 << 19) - 1;
// The fewest bytes any coding stores a row of `count` cells in: a segment
// takes two bytes at least and covers kMaxRunCount + 2 cells at most.
inline constexpr int64_t MinRowBytes(int64_t count) {
  return 2 * ((count + kMaxRunCount + 1) / (kMaxRunCount + 2));
}

// Writes the header of a segment; false when the write fails.
bool WriteRunHeader(framework::AbstractFile* stream, int n, int operation);

// Code one row with coding 1; false when a write fails.
bool WriteIterationRow16(const int16_t* cells, int count, framework::AbstractFile* stream);
bool WriteIterationRow32(const int32_t* cells, int count, framework::AbstractFile* stream);

// Decode one row of coding 1 (or 2, whose cells the caller then shifts).
// False when the data end before the row is full, or a segment would pass its
// end; the cells decoded so far are kept.
bool ReadIterationRow16(int16_t* cells, int count, framework::Chunk* chunk);
bool ReadIterationRow32(int32_t* cells, int count, framework::Chunk* chunk);
// Decode one row of coding 0, likewise.
bool ReadIterationRowOld16(int16_t* cells, int count, framework::Chunk* chunk);
bool ReadIterationRowOld32(int32_t* cells, int count, framework::Chunk* chunk);

}  // namespace engine
