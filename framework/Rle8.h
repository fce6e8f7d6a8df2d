// Run-length coding of 8-bit BMP pixel rows (BMP compression 1). The encoder
// writes the strict form every reader accepts: each row ends with 0, 0 (end
// of line) and the last also with 0, 1 (end of bitmap); the decoder is
// AbstractBitmap::DecodeRle8.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/AbstractFile.h"

namespace framework {

// The most bytes EncodeRle8Row writes for a row of width pixels.
constexpr size_t Rle8RowBound(size_t width) {
  return 2 * width + 4;
}

// Codes one row of width pixels into out (at least Rle8RowBound(width)
// bytes): runs of equal pixels (up to 255) as count and index, and, when
// stretches is set, stretches of differing pixels (3 to 252) as 0, count, the
// indexes and a padding byte when the count is odd. Short look-aheads decide
// between the two, so that a pixel is not spent on a run when a longer one
// follows. Returns the number of bytes written, the end of line (and with
// last, the end of bitmap) included.
//
// Some readers place the padding byte of a stretch by its offset in the file
// rather than in the pixel data, so pixel data at an odd file offset must be
// coded without stretches (Rle8StretchesAllowed).
size_t EncodeRle8Row(const uint8_t* row, int width, bool last, bool stretches, uint8_t* out);

// EncodeRle8Row straight into the stream, through a small buffer of its own;
// *written receives the number of bytes coded. False when a write failed.
bool WriteRle8Row(AbstractFile* stream, const uint8_t* row, int width, bool last, bool stretches,
                  uint64_t* written);

constexpr bool Rle8StretchesAllowed(uint64_t pixelOffset) {
  return pixelOffset % 2 == 0;
}

}  // namespace framework
