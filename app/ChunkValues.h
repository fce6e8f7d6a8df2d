// Fixed-width little-endian values written into and read from a chunk, for
// the chunk fields that the framework's Chunk has no typed operation for.
#pragma once

#include <cstdint>

#include "framework/ChunkList.h"

namespace app {

inline void WriteChunkByte(framework::Chunk* chunk, int value) {
  const uint8_t byte = uint8_t(value);
  chunk->Write(&byte, 1);
}

inline void WriteChunkInt16(framework::Chunk* chunk, int value) {
  const uint8_t bytes[2] = {uint8_t(value), uint8_t(uint32_t(value) >> 8)};
  chunk->Write(bytes, 2);
}

inline void WriteChunkInt32(framework::Chunk* chunk, int value) {
  const uint32_t word = uint32_t(value);
  const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16),
                            uint8_t(word >> 24)};
  chunk->Write(bytes, 4);
}

// Marks a value the reader replaced; the first error of a chunk sticks.
inline void SetChunkBadValue(framework::Chunk* chunk) {
  if (chunk->chunkError == framework::Chunk::kNoError) {
    chunk->chunkError = framework::Chunk::kBadValue;
  }
}

// A 16-bit signed value; outside min..max it becomes fallback with error 3.
// A short read keeps the caller's value, which is then range-tested, as the
// Chunk's own 32-bit read does.
inline void ReadChunkInt16(framework::Chunk* chunk, int16_t* out, int min, int max, int fallback) {
  uint8_t bytes[2];
  if (chunk->Read(bytes, 2)) *out = int16_t(uint16_t(bytes[0] | bytes[1] << 8));
  if (*out < min || *out > max) {
    *out = int16_t(fallback);
    SetChunkBadValue(chunk);
  }
}

}  // namespace app
