// The ".kvz" zoom movie as it lies in the file, for the explorer that writes
// it and for the player and the explorer's open that read it: the tags, the
// head, the frame records' parts and the encodings. Little-endian
// throughout; the records are the bytes in the file, field by field.
//
// The file: a ZoomMovieHead, head.extraWords int32 and head.frameCount
// reserved int32 (0 each, never filled), the ZoomMovieZooms, a uint32 length
// L and L bytes of the document block of the deepest frame (without
// iteration data), then the frames back to back, outermost first. A render
// stopped early leaves fewer frames than the head announces.
//
// A frame is a BMP record (encodings 3 to 5), a DeflatedFrameHead and one
// zlib stream of a BMP record (6 and 7), or a JPEG image followed, from
// frame 1 on, by an int32 length and that many bytes (8). Every frame after
// the first carries a FrameAnchorRecord: in the BMP's extra block, between
// its headers and its pixels, or at the start of the JPEG's trailer.
#pragma once

#include <cstdint>

namespace player {

inline constexpr char kZoomMovieTag[4] = {'Z', 'O', 'O', 'M'};
inline constexpr char kFrameAnchorTag[4] = {'P', 'N', 'T', 'S'};

// How the frames are stored. Only frame 0 carries a colour table, except in
// encoding 3. In 5 to 7 an 8-bit inner frame leaves out the pixels its outer
// frame already holds.
enum ZoomMovieEncoding : int32_t {
  kEncodingBmpEveryTable = 3,
  // Run-length 8-bit BMPs: what the explorer writes for an 8-bit view.
  kEncodingRunLength = 4,
  kEncodingCompacted = 5,
  kEncodingDeflatedCompacted = 6,
  // Deflated 24-bit BMPs: what the explorer writes for a true-colour view.
  kEncodingDeflated = 7,
  kEncodingJpeg = 8,
};
inline constexpr int32_t kFirstEncoding = kEncodingBmpEveryTable;
inline constexpr int32_t kLastEncoding = kEncodingJpeg;

struct ZoomMovieHead {
  char tag[4];  // kZoomMovieTag
  int32_t frameCount;
  int32_t encoding;
  int32_t bytesPerPixel;  // 1 or 3; no reader uses it
  int32_t extraWords;
};
static_assert(sizeof(ZoomMovieHead) == 20);

// After the reserved words.
struct ZoomMovieZooms {
  double firstZoom;  // the zoom count of frame 0
  double constant;   // kZoomMovieConstant
  double lastZoom;   // the zoom count of the deepest frame
  double seconds;    // the render time, 0 until the render ends
};
static_assert(sizeof(ZoomMovieZooms) == 32);
inline constexpr double kZoomMovieConstant = 2.5;

// Frames 1 and later: this frame is the one before zoomed in by 2 so that
// the earlier frame's pixel outer lies at inner of this one (y from the
// top). Readers take the first 20 bytes of a longer block.
struct FrameAnchorRecord {
  char tag[4];  // kFrameAnchorTag
  int32_t outerX, outerY;
  int32_t innerX, innerY;
};
static_assert(sizeof(FrameAnchorRecord) == 20);

// Encodings 6 and 7: what precedes the frame's zlib stream.
struct DeflatedFrameHead {
  uint32_t compressedLength;
  uint32_t bmpLength;
};
static_assert(sizeof(DeflatedFrameHead) == 8);

}  // namespace player
