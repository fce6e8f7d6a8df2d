// Filling a keyframe from a movie file: JPEG keyframes through the JPEG
// library over the program's byte streams (BMP keyframes go through the
// framework's BMP reader, told whether the frame holds a colour table), and
// the colour-table rotation of colour cycling.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/AbstractFile.h"
#include "framework/ColourTableEntry.h"
#include "player/NoGdiBitmap.h"

namespace player {

// What a decoded frame may be: at most maxSide pixels a side, maxPixels
// pixels and maxPixelBytes of pixel memory (rows padded to 4 bytes) and,
// when width and height are not 0, exactly that size. Checked before any
// pixel memory is allocated.
struct FrameLimits {
  int maxSide = kMaxKeyframeSide;
  int64_t maxPixels = kMaxKeyframePixels;
  uint64_t maxPixelBytes = NoGdiBitmap::kMaxPixelBytes;
  int width = 0;
  int height = 0;
};

// Why a frame that could otherwise be read was refused.
enum class FrameRefusal {
  kNone,
  kTooLarge,       // beyond maxSide or maxPixels
  kOverBudget,     // beyond maxPixelBytes
  kTooLittleData,  // more pixels than its data can stand for
};

// A JPEG image stands for at most this many pixel bytes a byte of its data
// (and a little over): every 8 x 8 block of a Huffman-coded image takes at
// least one bit, and a grey block comes out as 192 bytes. An image whose
// data ends long before its pixels (its scan cut off) is refused as soon as
// it passes this, before it costs what its header claims.
inline constexpr uint64_t kMaxJpegExpansion = 1536;
inline constexpr uint64_t kJpegExpansionSlack = 65536;

// Decodes one JPEG image (start of image to end of image) from the file's
// position into the bitmap as 3-byte blue-green-red pixels, leaving the file
// right after the last byte the decoder used. Images that do not decode to
// three colour components, beyond the limits (said in *refusal when given),
// or that the library cannot read fail; a fatal error of the library ends
// this call, never the process.
// Data cut off inside the image decode with the library's warning, the rest
// of the image as the library fills it; data ending before the image is
// complete enough to decode set the file's error flag, as a short read does.
//
// With a trailer wanted, an i32 length and that many bytes follow the image
// and are handed out (a length of 0 hands out an empty block); a length
// beyond the data fails, with the error flag set, and a negative one fails.
// The trailer is emptied first.
bool ReadJpegFrame(framework::AbstractFile* file, NoGdiBitmap* bitmap,
                   std::vector<uint8_t>* trailer, const FrameLimits& limits = {},
                   FrameRefusal* refusal = nullptr);

// The number of animated colours (entries 10..237 of a 256-entry table).
inline constexpr int kCycledColours = 228;
inline constexpr int kFirstCycledColour = 10;

// Colour cycling: entry 10 + k of `table` goes to entry 10 + ((k + shift)
// mod 228) of `rotated`; entries 0..9 and 238..255 are copied unchanged.
// Any shift, negative or beyond 228, rotates by its value modulo 228.
void RotateColourTable(const framework::ColourTableEntry table[256],
                       framework::ColourTableEntry rotated[256], int shift);

// Rotates the colour table of an 8-bit bitmap in place; a shift of 0 (or a
// multiple of 228) does nothing.
void RotatePalette(framework::AbstractBitmap* bitmap, int shift);

}  // namespace player
