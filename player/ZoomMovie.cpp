#include "player/ZoomMovie.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "framework/BmpFile.h"
#include "framework/IdentityPalette.h"
#include "framework/MemIOFile.h"
#include "framework/TextHelpers.h"
#include "player/FrameDecoding.h"

namespace player {

namespace {

constexpr char kNotAMovie[] = "Error: This file is not an KV Movie file.";
constexpr char kUnknownEncoding[] =
    "Error: This version of the KV Movie Player cannot play this\n"
    "KV Movie because it uses type %d encoding. Please\n"
    "download a newer version of the KV Movie Player and\n"
    "try again.";
constexpr char kIllegalFrameCount[] = "Illegal number of frames";
constexpr char kOutOfMemory[] = "Out of memory";
constexpr char kDecompressionError[] = "Decompression error";
constexpr char kBitmapError[] = "Error reading bitmap";
constexpr char kCorruptData[] = "Corrupt data";
constexpr char kKeyframeTooLarge[] =
    "Keyframe %d of this movie is larger than the player shows: at most 16,384 pixels a side "
    "and 33,554,432 pixels in all.";
constexpr char kMovieTooLarge[] =
    "This movie is too large to play whole: its keyframes would take more than %s of memory, "
    "all the player gives a movie on this computer (half the memory the player can have, and "
    "never more than 16 GiB). The first %d keyframes play.";
constexpr char kKeyframeWithoutData[] =
    "Keyframe %d of this movie is corrupt: it claims far more pixels than its data holds.";

// Deflate expands at most 1032 times (a run of 258 bytes per two bits), so a
// raw size beyond this is never reached by the bytes at hand.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 1024;

int32_t Le32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

int Fail(std::string* message, const std::string& text) {
  if (message) *message = text;
  return ZoomMovie::kFailed;
}

// What a keyframe of that size takes besides its pixels.
constexpr uint64_t kKeyframeOverhead =
    sizeof(NoGdiBitmap) + sizeof(FrameAnchor) + sizeof(std::unique_ptr<NoGdiBitmap>);

uint64_t PixelBytes(int64_t width, int64_t height, int bytesPerPixel) {
  return ((uint64_t(width) * uint64_t(bytesPerPixel) + 3) & ~uint64_t(3)) * uint64_t(height);
}

std::string MemoryText(uint64_t bytes) {
  constexpr double kMiB = 1 << 20;
  if (bytes >= uint64_t(1) << 30)
    return framework::FormatString("%.1f GiB", double(bytes) / (1024 * kMiB));
  if (bytes >= uint64_t(1) << 20) return framework::FormatString("%.0f MiB", double(bytes) / kMiB);
  return framework::FormatString("%llu bytes", static_cast<unsigned long long>(bytes));
}

int64_t Remaining(framework::AbstractFile* file) {
  return std::max<int64_t>(file->GetRemaining(), 0);
}

// Seeks forward by `bytes` when the file holds that many more.
bool Skip(framework::AbstractFile* file, int64_t bytes) {
  if (bytes < 0 || bytes > Remaining(file)) return false;
  return bytes == 0 || file->Seek(bytes, framework::AbstractFile::kFromCurrent);
}

// One zlib stream in one call into the rawSize bytes at raw; only a stream
// that reports its end and closes cleanly counts. *produced is what it gave.
bool Inflate(const uint8_t* compressed, size_t compressedSize, uint8_t* raw, size_t rawSize,
             size_t* produced) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(compressed);
  stream.avail_in = uInt(compressedSize);
  stream.next_out = raw;
  stream.avail_out = uInt(rawSize);
  const int result = inflate(&stream, Z_FINISH);
  *produced = size_t(stream.total_out);
  return inflateEnd(&stream) == Z_OK && result == Z_STREAM_END;
}

}  // namespace

bool ZoomMovie::ScratchBuffer::Reserve(uint64_t bytes) {
  if (bytes <= capacity) return true;
  data.reset(new (std::nothrow) uint8_t[bytes]);
  capacity = data ? bytes : 0;
  return data != nullptr;
}

uint64_t ZoomMovie::MovieMemoryFor(uint64_t usableBytes) {
  return usableBytes == 0 ? kMaxMovieBytes : std::min(kMaxMovieBytes, usableBytes / 2);
}

void ZoomMovie::Clear() {
  keyframes_.clear();
  anchors_.clear();
  heldBytes_ = 0;
  compressed_ = {};
  inflated_ = {};
  loadedCount = 0;
  frameCount = 0;
  encoding = 0;
  calculationSeconds = 0;
}

void ZoomMovie::SetByteOrder(ByteOrder order) {
  if (order == byteOrder_) return;
  byteOrder_ = order;
  for (const auto& keyframe : keyframes_) keyframe->SwapRedBlue();
}

int ZoomMovie::ReadHeader(framework::AbstractFile* file, std::string* message) {
  Clear();
  uint8_t head[sizeof(ZoomMovieHead)];
  if (!file->Read(head, sizeof head)) return kOutOfData;
  if (std::memcmp(head, kZoomMovieTag, sizeof kZoomMovieTag) != 0) return Fail(message, kNotAMovie);
  const int32_t count = Le32(head + offsetof(ZoomMovieHead, frameCount));
  const int32_t headerEncoding = Le32(head + offsetof(ZoomMovieHead, encoding));
  const int32_t tableCount = Le32(head + offsetof(ZoomMovieHead, extraWords));
  if (headerEncoding < kMinEncoding || headerEncoding > kMaxEncoding) {
    return Fail(message, framework::FormatString(kUnknownEncoding, headerEncoding));
  }
  if (count < kMinFrames || count > kMaxFrames) return Fail(message, kIllegalFrameCount);

  // The table, the per-frame words, the four doubles and the document block:
  // a count or length that is negative or runs past the data is data that
  // ran out, never a seek backwards.
  uint8_t zooms[sizeof(ZoomMovieZooms)];
  uint8_t length[4];
  if (tableCount < 0 || !Skip(file, 4 * (int64_t(tableCount) + count)) ||
      !file->Read(zooms, sizeof zooms) || !file->Read(length, sizeof length) ||
      !Skip(file, Le32(length)) || file->error) {
    return kOutOfData;
  }
  frameCount = count;
  encoding = headerEncoding;
  std::memcpy(&calculationSeconds, zooms + offsetof(ZoomMovieZooms, seconds), sizeof(double));
  return kDone;
}

int ZoomMovie::ReadNextFrame(framework::AbstractFile* file, std::string* message) {
  if (loadedCount >= frameCount) return kOutOfData;
  const int index = loadedCount;
  std::unique_ptr<NoGdiBitmap> frame(new (std::nothrow) NoGdiBitmap);
  if (!frame) return Fail(message, kOutOfMemory);
  std::vector<uint8_t> block;
  const int result = ReadFrameRecord(file, index, frame.get(), &block, message);
  if (result != kDone) return result;

  FrameAnchor anchor;  // entry 0 stays zeros
  if (index == 0) {
    const framework::ColourTableEntry* table = frame->GetColourTable();
    for (int i = 0; i < 256; ++i) {
      framework::IdentityPalette[i].red = table[i].red;
      framework::IdentityPalette[i].green = table[i].green;
      framework::IdentityPalette[i].blue = table[i].blue;
    }
  } else {
    // Every keyframe must match the first: the renderer draws them all from
    // its size, and restore and write-back pair pixels by it.
    const NoGdiBitmap& first = *keyframes_[0];
    if (frame->width != first.width || frame->height != first.height ||
        frame->bytesPerPixel != first.bytesPerPixel || !TakeAnchor(block, *frame, &anchor)) {
      return Fail(message, kCorruptData);
    }
    if (encoding >= kEncodingCompacted)
      RestoreKnownPixels(keyframes_[size_t(index) - 1].get(), frame.get(), anchor);
    frame->SetColourTable(first.GetColourTable(), 256);
  }
  if (byteOrder_ == ByteOrder::kRedGreenBlue) frame->SwapRedBlue();
  const uint64_t held =
      PixelBytes(frame->width, frame->height, frame->bytesPerPixel) + kKeyframeOverhead;
  try {
    keyframes_.push_back(std::move(frame));
    anchors_.push_back(anchor);
  } catch (const std::bad_alloc&) {
    keyframes_.resize(size_t(loadedCount));
    return Fail(message, kOutOfMemory);
  }
  heldBytes_ += held;
  ++loadedCount;
  return kDone;
}

FrameLimits ZoomMovie::LimitsFor(int index) const {
  FrameLimits limits;
  const uint64_t budget = maxMovieBytes - std::min(maxMovieBytes, heldBytes_ + kKeyframeOverhead);
  limits.maxPixelBytes = std::min(budget, NoGdiBitmap::kMaxPixelBytes);
  if (index > 0) {
    limits.width = keyframes_[0]->width;
    limits.height = keyframes_[0]->height;
  }
  return limits;
}

int ZoomMovie::CheckBmpFrame(framework::AbstractFile* stream, int index,
                             std::string* message) const {
  const int64_t start = stream->Tell();
  framework::BmpPicture picture;
  const bool read = framework::ReadBmpPicture(stream, &picture);
  if (stream->error || !stream->Seek(start, framework::AbstractFile::kFromStart)) return kOutOfData;
  // Anything else that is wrong with the headers is the reader's to find.
  if (!read || picture.width <= 0 || picture.height <= 0 ||
      (picture.bitsPerPixel != 8 && picture.bitsPerPixel != 24 && picture.bitsPerPixel != 32)) {
    return kDone;
  }
  const FrameLimits limits = LimitsFor(index);
  if (picture.width > limits.maxSide || picture.height > limits.maxSide ||
      picture.width * picture.height > limits.maxPixels) {
    if (message) *message = framework::FormatString(kKeyframeTooLarge, index);
    return kRefused;
  }
  const uint64_t pixelBytes = PixelBytes(picture.width, picture.height, picture.bitsPerPixel / 8);
  if (picture.runLength && pixelBytes > framework::MaxRle8PixelBytes(picture.codedBytes)) {
    if (message) *message = framework::FormatString(kKeyframeWithoutData, index);
    return kRefused;
  }
  if (pixelBytes > limits.maxPixelBytes) {
    if (message)
      *message = framework::FormatString(kMovieTooLarge, MemoryText(maxMovieBytes).c_str(), index);
    return kRefused;
  }
  return kDone;
}

int ZoomMovie::ReadFrameRecord(framework::AbstractFile* file, int index, NoGdiBitmap* frame,
                               std::vector<uint8_t>* block, std::string* message) {
  // Frames 1 onward hold no colour table unless every frame does.
  const bool withColourTable = index == 0 || encoding == kEncodingBmpEveryTable;
  auto bitmapFailed = [&](framework::AbstractFile* stream) {
    frame->Free();
    block->clear();
    return stream->error ? kOutOfData : Fail(message, kBitmapError);
  };

  if (encoding == kEncodingJpeg) {
    FrameRefusal refusal = FrameRefusal::kNone;
    if (ReadJpegFrame(file, frame, index > 0 ? block : nullptr, LimitsFor(index), &refusal)) {
      return kDone;
    }
    // Data that ran out is a movie cut short, whatever else was wrong.
    if (refusal == FrameRefusal::kNone || file->error) return bitmapFailed(file);
    block->clear();
    if (message) {
      *message =
          refusal == FrameRefusal::kTooLarge ? framework::FormatString(kKeyframeTooLarge, index)
          : refusal == FrameRefusal::kOverBudget
              ? framework::FormatString(kMovieTooLarge, MemoryText(maxMovieBytes).c_str(), index)
              : framework::FormatString(kKeyframeWithoutData, index);
    }
    return kRefused;
  }
  if (encoding <= kEncodingCompacted) {
    if (const int checked = CheckBmpFrame(file, index, message); checked != kDone) return checked;
    if (!framework::ReadBmpStream(file, frame, block, withColourTable)) return bitmapFailed(file);
  } else {
    uint8_t sizes[sizeof(DeflatedFrameHead)];
    if (!file->Read(sizes, sizeof sizes)) return kOutOfData;
    const uint64_t compressedSize =
        uint32_t(Le32(sizes + offsetof(DeflatedFrameHead, compressedLength)));
    const uint64_t rawSize = uint32_t(Le32(sizes + offsetof(DeflatedFrameHead, bmpLength)));
    if (file->error) return kOutOfData;
    if (compressedSize > uint64_t(Remaining(file))) {
      // A record longer than the rest of the file is a short read, as the
      // loader tells a file that ends early by.
      file->error = true;
      return kOutOfData;
    }
    // A raw size the compressed bytes cannot reach costs no more memory than
    // they can: the stream ends before the smaller buffer is full.
    const uint64_t rawLimit = std::min(rawSize, kMaxInflateRatio * compressedSize + kInflateSlack);
    if (!compressed_.Reserve(compressedSize) || !inflated_.Reserve(rawLimit)) {
      return Fail(message, kOutOfMemory);
    }
    if (!file->Read(compressed_.data.get(), compressedSize)) return kOutOfData;
    size_t produced = 0;
    if (!Inflate(compressed_.data.get(), size_t(compressedSize), inflated_.data.get(),
                 size_t(rawLimit), &produced)) {
      return Fail(message, kDecompressionError);
    }
    framework::MemIOFile inflated(inflated_.data.get(), produced);
    if (const int checked = CheckBmpFrame(&inflated, index, message); checked != kDone) {
      return checked;
    }
    if (!framework::ReadBmpStream(&inflated, frame, block, withColourTable)) {
      return bitmapFailed(&inflated);
    }
  }
  return kDone;
}

bool ZoomMovie::TakeAnchor(const std::vector<uint8_t>& block, const NoGdiBitmap& frame,
                           FrameAnchor* anchor) {
  if (block.size() < sizeof(FrameAnchorRecord) ||
      std::memcmp(block.data(), kFrameAnchorTag, sizeof kFrameAnchorTag) != 0) {
    return false;
  }
  const uint8_t* record = block.data();
  const FrameAnchor read{Le32(record + offsetof(FrameAnchorRecord, outerX)),
                         Le32(record + offsetof(FrameAnchorRecord, outerY)),
                         Le32(record + offsetof(FrameAnchorRecord, innerX)),
                         Le32(record + offsetof(FrameAnchorRecord, innerY))};
  // The explorer writes anchors near and beyond the edges; anything farther
  // than a keyframe's size beyond them is no zoom movie's, and keeps the
  // renderer's arithmetic finite.
  auto within = [](int32_t value, int32_t size) {
    return int64_t(value) >= -int64_t(size) && int64_t(value) <= 2 * int64_t(size);
  };
  if (!within(read.outerX, frame.width) || !within(read.innerX, frame.width) ||
      !within(read.outerY, frame.height) || !within(read.innerY, frame.height)) {
    return false;
  }
  *anchor = read;
  return true;
}

void ZoomMovie::RestoreKnownPixels(NoGdiBitmap* outer, NoGdiBitmap* inner,
                                   const FrameAnchor& anchor) {
  if (!outer->IsValid() || !inner->IsValid() || outer->bytesPerPixel != 1 ||
      inner->bytesPerPixel != 1 || outer->width != inner->width || outer->height != inner->height) {
    return;
  }
  const int width = inner->width;
  const int parity = anchor.innerX & 1;
  for (int y = anchor.innerY & 1; y < inner->height; y += 2) {
    // Differences of equal parity: the halvings are exact.
    const int sourceRow = anchor.outerY + (y - anchor.innerY) / 2;
    const uint8_t* source =
        sourceRow >= 0 && sourceRow < outer->height ? outer->GetRow(sourceRow) : nullptr;
    uint8_t* row = inner->GetRow(y);
    // The stored row holds the pixels of the other parity first, packed;
    // spread them out from the right, where they never overtake the reads.
    int k = (width + parity) / 2 - 1;
    for (int x = width - 1; x >= 0; --x) {
      if ((x & 1) == parity) {
        const int sourceColumn = anchor.outerX + (x - anchor.innerX) / 2;
        if (source && sourceColumn >= 0 && sourceColumn < outer->width)
          row[x] = source[sourceColumn];
      } else if (k >= 0) {
        row[x] = row[k--];
      }
    }
  }
}

void ZoomMovie::WriteBackInnerPixels() {
  if (encoding >= kEncodingCompacted) return;
  for (int n = loadedCount - 2; n >= 0; --n) {
    WriteBackInnerPixels(keyframes_[size_t(n)].get(), *keyframes_[size_t(n) + 1],
                         anchors_[size_t(n) + 1]);
  }
}

void ZoomMovie::WriteBackInnerPixels(NoGdiBitmap* outer, const NoGdiBitmap& inner,
                                     const FrameAnchor& a) {
  if (!outer->IsValid() || !inner.IsValid() || outer->bytesPerPixel != 1 ||
      inner.bytesPerPixel != 1 || outer->width != inner.width || outer->height != inner.height) {
    return;
  }
  // An inner keyframe hanging over an edge shares only part of itself: the
  // samples beyond the edge are left out, never moved in.
  const int x0 = a.outerX - a.innerX / 2;
  const int y0 = a.outerY - a.innerY / 2;
  const int firstX = a.innerX & 1;
  const int firstY = a.innerY & 1;
  const int fromColumn = std::max(0, -x0);
  const int fromRow = std::max(0, -y0);
  const int toColumn = std::min((inner.width - firstX + 1) / 2, outer->width - x0);
  const int toRow = std::min((inner.height - firstY + 1) / 2, outer->height - y0);
  for (int k = fromRow; k < toRow; ++k) {
    const uint8_t* in = inner.GetRow(firstY + 2 * k) + firstX;
    uint8_t* out = outer->GetRow(y0 + k);
    for (int j = fromColumn; j < toColumn; ++j) out[x0 + j] = in[2 * j];
  }
}

}  // namespace player
