/*
 * Streams a BMP picture pixel by pixel, holding at most one row in memory. Begin writes the
 * headers, colour table and block, PutRGB or PutIndex then count columns and rows, and the last
 * pixel runs Finish, which patches the sizes and closes the stream. Open does the same on a file
 * the saver owns. The size and colour table must be set before Begin, which writes both out.
 */
#include "framework/BitmapSaver.h"

#include <new>

#include "framework/BmpFile.h"
#include "framework/ReplacingFile.h"
#include "framework/Rle8.h"

namespace framework {

BitmapSaver::~BitmapSaver() {
  ReleaseStream();
}

void BitmapSaver::ReleaseStream() {
  if (ownsStream) {
    // A picture stopped part way stays as far as it got, unless a write
    // failed: then the previous file is kept.
    stream->Close();
    delete stream;
  }
  stream = nullptr;
  ownsStream = false;
}

bool BitmapSaver::SetSize(int newWidth, int newHeight, int newBytesPerPixel) {
  width = newWidth;
  height = newHeight;
  bytesPerPixel = newBytesPerPixel;
  column = 0;
  rows = 0;
  return true;
}

bool BitmapSaver::Open(const char* path, const void* block, size_t blockLength, bool compress) {
  ReleaseStream();
  auto* file = new (std::nothrow) ReplacingFile(path);
  if (!file || file->error) {
    delete file;
    return false;
  }
  if (!Begin(file, block, blockLength, compress)) {
    // Nothing of the new picture is worth keeping; the previous file stays.
    file->Discard();
    delete file;
    // Begin has stored the file just deleted in stream, so the pointer is cleared to keep
    // ReleaseStream and later calls off it.
    stream = nullptr;
    return false;
  }
  stream = file;
  // Ownership is taken only after Begin, which resets this flag.
  ownsStream = true;
  return true;
}

BMPSaver::~BMPSaver() = default;

bool BMPSaver::SetSize(int newWidth, int newHeight, int newBytesPerPixel) {
  // The row buffers and the padding were sized for the old picture.
  begun_ = false;
  return BitmapSaver::SetSize(newWidth, newHeight, newBytesPerPixel);
}

void BMPSaver::SetColourTable(const ColourTableEntry* entries, int count) {
  for (ColourTableEntry& entry : colourTable_) entry = ColourTableEntry();
  for (int i = 0; i < count && i < 256; ++i) colourTable_[i] = entries[i];
}

bool BMPSaver::Begin(AbstractFile* output, const void* block, size_t blockLength, bool compress) {
  // The stream stays the caller's: a file this saver opened before is done
  // with, and must not make the destructor delete the caller's stream.
  if (stream != output) ReleaseStream();
  ownsStream = false;
  stream = output;
  begun_ = false;
  column = 0;
  rows = 0;
  compress_ = compress && bytesPerPixel == 1;
  if (width <= 0 || height <= 0 || (bytesPerPixel != 1 && bytesPerPixel != 3)) return false;
  if (!block) blockLength = 0;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes take 15, so the stride is 16.
  stride_ = (size_t(width) * size_t(bytesPerPixel) + 3) & ~size_t(3);
  try {
    // Zero filling also sets the padding after the last pixel, which PutIndex never overwrites.
    row_.assign(bytesPerPixel == 1 ? stride_ : 0, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The stream may already hold other data, so the file's size is counted from here.
  start_ = stream->Tell();
  // Headers take 54 bytes and the 8-bit colour table 1024; with a 100-byte block the pixels start
  // at 1178.
  const uint64_t pixelOffset = 54 + (bytesPerPixel == 1 ? 1024 : 0) + uint64_t(blockLength);
  stretches_ = Rle8StretchesAllowed(pixelOffset);
  if (!WriteBmpHeaders(stream, width, height, bytesPerPixel, compress_, pixelOffset) ||
      (bytesPerPixel == 1 && !stream->Write(colourTable_, sizeof colourTable_)) ||
      (blockLength > 0 && !stream->Write(block, blockLength))) {
    return false;
  }
  total_ = 0;
  begun_ = true;
  return true;
}

bool BMPSaver::PutRGB(uint8_t blue, uint8_t green, uint8_t red) {
  if (!begun_ || bytesPerPixel != 3 || rows >= height) return false;
  const uint8_t pixel[3] = {blue, green, red};
  bool ok = stream->Write(pixel, 3);
  if (++column < width) return ok;
  ++rows;
  column = 0;
  static constexpr uint8_t kPadding[3] = {};
  const size_t padding = stride_ - size_t(width) * 3;
  ok = stream->Write(kPadding, padding) && ok;
  // Finish stands before ok so that it runs, and closes the stream, even after a failed write.
  if (rows == height) ok = Finish() && ok;
  return ok;
}

bool BMPSaver::PutIndex(uint8_t index) {
  if (!begun_ || bytesPerPixel != 1 || rows >= height) return false;
  row_[size_t(column)] = index;
  if (++column < width) return !stream->error;
  ++rows;
  column = 0;
  if (compress_) {
    uint64_t length = 0;
    // Write failures in this branch and the next show up in the stream's sticky error flag, tested
    // below.
    WriteRle8Row(stream, row_.data(), width, rows == height, stretches_, &length);
    total_ += length;
  } else {
    stream->Write(row_.data(), stride_);
    total_ += stride_;
  }
  if (rows == height) return Finish();
  return !stream->error;
}

bool BMPSaver::Finish() {
  // Further pixels are refused until the next Begin.
  begun_ = false;
  std::vector<uint8_t>().swap(row_);
  // The size must be taken while the stream still stands at the end of the picture, before the
  // patching.
  const uint64_t fileSize = uint64_t(stream->Tell() - start_);
  const bool patched = PatchBmpSizes(stream, start_, fileSize, int64_t(total_));
  // Close comes first so that a failed patch cannot skip it. ReleaseStream closes an owned stream
  // once more, so Close has to accept a second call.
  return stream->Close() && patched;
}

}  // namespace framework
