// The zoom movie the player holds: its keyframes, outermost first, each a 2x
// zoom into the middle of the one before, and the anchors that tie each
// keyframe to the one before it, read from a ".kvz" file one keyframe at a
// time so that a long movie plays while it loads.
//
// The file is outside input (users download movies): every count, length
// and position it states is checked before it is used, and the stores grow
// with the keyframes that actually arrive. What a movie may cost is bounded
// three ways: a keyframe is at most what a view of the explorer can show
// (kMaxKeyframeSide, kMaxKeyframePixels), its pixels at most what the bytes
// its decoder took can stand for (deflate, run-length and JPEG data each by
// their best ratio), and all keyframes together at most maxMovieBytes of
// memory: half the memory this process can have, and never more than 16 GiB.
// A small file may still decode to many times its size, but never to more
// than the machine can hold beside the rest of the desktop.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/AbstractFile.h"
#include "platform/UsableMemory.h"
#include "player/FrameDecoding.h"
#include "player/NoGdiBitmap.h"
#include "player/ZoomMovieFormat.h"

namespace player {

// (outerX, outerY), a pixel of keyframe i - 1, shows the same point of the
// plane as (innerX, innerY) of keyframe i; x from the left, y from the top.
struct FrameAnchor {
  int32_t outerX = 0;
  int32_t outerY = 0;
  int32_t innerX = 0;
  int32_t innerY = 0;
  bool operator==(const FrameAnchor&) const = default;
};

using KeyframeStore = std::vector<std::unique_ptr<NoGdiBitmap>>;

class ZoomMovie {
 public:
  // Results of the reads.
  static constexpr int kDone = 0;
  // A short read or skip; no message. When the file itself ran out, its
  // error flag is set (a record longer than the rest of the file included).
  static constexpr int kOutOfData = 1;
  static constexpr int kFailed = 2;  // with a message
  // A keyframe beyond the limits above, with a message for the user; the
  // keyframes before it are kept.
  static constexpr int kRefused = 3;

  static constexpr int kMinFrames = 2;
  static constexpr int kMaxFrames = 1000000;
  static constexpr int kMinEncoding = kFirstEncoding;
  static constexpr int kMaxEncoding = kLastEncoding;
  // The memory the keyframes of one movie may take together: the deepest
  // movie the explorer makes (7,221 keyframes, from zoom -20 to 7,200) from
  // a 1,920 x 1,080 view in 256 colours fits.
  static constexpr uint64_t kMaxMovieBytes = uint64_t(16) << 30;
  // What the keyframes may take when the process can have usableBytes of
  // memory (0: not known): half of it, so that playing leaves the machine
  // room for the rest of its work, and never more than kMaxMovieBytes.
  static uint64_t MovieMemoryFor(uint64_t usableBytes);

  // Releases the keyframes and anchors; the counts become 0.
  void Clear();

  // The byte order of keyframes of 3 and 4 bytes a pixel: blue-green-red as
  // read, or red-green-blue while the OpenGL back end draws them. A change
  // turns every loaded keyframe, and keyframes loaded later come in the
  // order set, so that all of them always share one order. The order
  // outlives Clear: it belongs to the drawing, not to the movie.
  enum class ByteOrder { kBlueGreenRed, kRedGreenBlue };
  void SetByteOrder(ByteOrder order);
  ByteOrder GetByteOrder() const { return byteOrder_; }

  // Reads the head of the file from its position and leaves the file at the
  // first frame record. kDone leaves an empty store, frameCount set and
  // loadedCount 0; any other result leaves the movie empty.
  int ReadHeader(framework::AbstractFile* file, std::string* message);

  // Reads the frame record at the file's position into keyframe loadedCount
  // and counts it on kDone. A failing record changes nothing but its own
  // keyframe, which is not kept. Only while loadedCount < frameCount. A frame
  // beyond the limits is kRefused before its pixels are allocated.
  int ReadNextFrame(framework::AbstractFile* file, std::string* message);

  // For encodings 3 and 4, whose keyframes are stored whole: copies into
  // each outer keyframe the samples its inner keyframe shares with it,
  // deepest pair first, so that values travel outward from keyframe to
  // keyframe. Called once when loading ends, however it ended.
  void WriteBackInnerPixels();
  // One pair of that: inner sample ((innerX & 1) + 2j, (innerY & 1) + 2k)
  // goes to outer (x0 + j, y0 + k), x0 = outerX - innerX / 2 and y0 = outerY
  // - innerY / 2 (halvings truncating toward zero); samples that land
  // outside the outer keyframe are left out. Nothing unless both keyframes
  // are 8-bit and equal in size.
  static void WriteBackInnerPixels(NoGdiBitmap* outer, const NoGdiBitmap& inner,
                                   const FrameAnchor& anchor);

  // Undoes the writer's compaction of an 8-bit inner keyframe (encodings 5
  // and up), whose pixels that coincide with outer pixels are left out of
  // the file. Pixels whose outer source lies outside the outer keyframe keep
  // what they hold. Nothing unless both keyframes are 8-bit and equal in
  // size.
  static void RestoreKnownPixels(NoGdiBitmap* outer, NoGdiBitmap* inner, const FrameAnchor& anchor);

  std::span<const std::unique_ptr<NoGdiBitmap>> Keyframes() const { return keyframes_; }
  std::span<const FrameAnchor> Anchors() const { return anchors_; }
  NoGdiBitmap* Keyframe(int i) const { return keyframes_[size_t(i)].get(); }

  int loadedCount = 0;  // keyframes 0 .. loadedCount - 1 are valid
  int frameCount = 0;   // from the header; 0 without a movie
  int encoding = 0;
  double calculationSeconds = 0;
  // What all keyframes may take: by this machine's memory when the movie is
  // made; tests make it small.
  uint64_t maxMovieBytes = MovieMemoryFor(platform::UsableMemoryBytes());
  // What the loaded keyframes take: pixels, colour tables and anchors.
  uint64_t HeldBytes() const { return heldBytes_; }

 private:
  // Reads frame record `index` into `frame`; the block is the BMP's extra
  // block or the JPEG trailer.
  int ReadFrameRecord(framework::AbstractFile* file, int index, NoGdiBitmap* frame,
                      std::vector<uint8_t>* block, std::string* message);
  // The BMP frame at the stream's position against the limits, from its
  // headers; the stream is left where it was. kDone when it may be read.
  int CheckBmpFrame(framework::AbstractFile* stream, int index, std::string* message) const;
  // The limits a frame of this movie has, the memory left among them.
  FrameLimits LimitsFor(int index) const;
  // The anchor record of frame `index` from its block; false when the block
  // is no anchor record or places the keyframe impossibly far away.
  bool TakeAnchor(const std::vector<uint8_t>& block, const NoGdiBitmap& frame, FrameAnchor* anchor);

  // Buffers of the deflated frames, kept from one frame to the next while
  // the movie loads.
  struct ScratchBuffer {
    std::unique_ptr<uint8_t[]> data;
    uint64_t capacity = 0;
    // At least that many bytes, their contents undefined.
    bool Reserve(uint64_t bytes);
  };

  KeyframeStore keyframes_;
  uint64_t heldBytes_ = 0;
  ByteOrder byteOrder_ = ByteOrder::kBlueGreenRed;
  ScratchBuffer compressed_, inflated_;
  // Entry i (i >= 1) ties keyframe i - 1 to keyframe i; entry 0 is zeros.
  std::vector<FrameAnchor> anchors_;
};

}  // namespace player
