/*
 * Converts between a bitmap in memory and BMP bytes in a stream. On the way in, both header forms
 * are reduced to one BmpLayout, the sizes it states are checked against the stream, and then
 * colour table, extra block and pixels are consumed strictly in file order. On the way out, the
 * headers go first with their size fields at 0, then the same parts in the same order, and a final
 * step seeks back to fill in the sizes. The path-based functions wrap these stream functions and
 * settle what is left behind after a failure.
 */
#include "framework/BmpFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/AbstractBitmap.h"
#include "framework/ReplacingFile.h"
#include "framework/Rle8.h"
#include "framework/StreamIOFile.h"

namespace framework {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr int32_t kPixelsPerMetre = 3000;

// Built byte by byte, low byte first, so the result does not depend on the host's byte order or on
// alignment: 0x2C 0x01 gives 300.
uint16_t U16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}

uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Put16(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
}

// Put16 keeps only the low 16 bits, so the low half needs no mask: 0x00010436 is stored as 36 04
// 01 00.
void Put32(uint8_t* p, uint32_t value) {
  Put16(p, value);
  Put16(p + 2, value >> 16);
}

// The 32-bit size field of a size, 0 when it does not fit.
uint32_t SizeField(uint64_t size) {
  return size <= UINT32_MAX ? uint32_t(size) : 0;
}

// Rounds up to the next multiple of 4: 5 pixels of 3 bytes are 15 bytes, and (15 + 3) & ~3 gives a
// stride of 16.
uint64_t RowStride(uint64_t width, int bytesPerPixel) {
  return (width * uint64_t(bytesPerPixel) + 3) & ~uint64_t(3);
}

// What the headers of a file say, in the terms the reader needs.
struct BmpLayout {
  uint32_t pixelOffset = 0;
  uint32_t headerSize = 0;
  // Wider than the header fields and signed, so that a negative size reaches the range check in
  // ReadBmpStream as a negative number.
  int64_t width = 0;
  int64_t height = 0;
  int bitsPerPixel = 0;
  uint32_t compression = 0;
  uint32_t imageSize = 0;
  uint32_t coloursUsed = 0;
  int tableEntryBytes = 4;
};

// Reads both headers, leaving the stream at the end of the information header.
bool ReadHeaders(AbstractFile* stream, BmpLayout* layout) {
  uint8_t file[kFileHeaderSize];
  if (!stream->Read(file, sizeof file) || file[0] != 'B' || file[1] != 'M') return false;
  layout->pixelOffset = U32(file + 10);
  uint8_t info[kInfoHeaderSize];
  // The first four bytes give the header's own length, which decides the form of everything after
  // them, so they are read alone.
  if (!stream->Read(info, 4)) return false;
  layout->headerSize = U32(info);
  if (layout->headerSize == kCoreHeaderSize) {
    if (!stream->Read(info + 4, kCoreHeaderSize - 4)) return false;
    // Core headers store unsigned 16-bit sizes and have no compression or colour count. Those
    // fields keep their 0 defaults, which mean uncompressed and, at 8 bits, a table of 256.
    layout->width = U16(info + 4);
    layout->height = U16(info + 6);
    layout->bitsPerPixel = U16(info + 10);
    layout->tableEntryBytes = 3;
    return true;
  }
  if (layout->headerSize < kInfoHeaderSize) return false;
  if (!stream->Read(info + 4, kInfoHeaderSize - 4)) return false;
  // The cast through int32_t keeps the sign: a top-down picture has a negative height, which
  // ReadBmpStream refuses.
  layout->width = int32_t(U32(info + 4));
  layout->height = int32_t(U32(info + 8));
  layout->bitsPerPixel = U16(info + 14);
  layout->compression = U32(info + 16);
  layout->imageSize = U32(info + 20);
  layout->coloursUsed = U32(info + 32);
  // Later versions of the header add fields after these 40 bytes; the colour
  // table follows them.
  const uint64_t rest = layout->headerSize - kInfoHeaderSize;
  if (rest == 0) return true;
  if (rest > uint64_t(std::max<int64_t>(stream->GetRemaining(), 0))) {
    stream->error = true;  // the file ends inside the header
    return false;
  }
  return stream->Seek(int64_t(rest), AbstractFile::kFromCurrent);
}

}  // namespace

bool ReadBmpStream(AbstractFile* stream, AbstractBitmap* bitmap, std::vector<uint8_t>* block,
                   bool withColourTable) {
  if (block) block->clear();
  BmpLayout layout;
  if (!ReadHeaders(stream, &layout)) return false;
  const int bits = layout.bitsPerPixel;
  if ((bits != 8 && bits != 24 && bits != 32) || layout.width <= 0 || layout.height <= 0) {
    return false;
  }

  uint32_t tableCount = layout.coloursUsed != 0 ? layout.coloursUsed : bits == 8 ? 256 : 0;
  // The table array below has 256 entries, so a larger count is taken as no table at all. Its
  // bytes then count towards the block length.
  if (tableCount > 256 || !withColourTable) tableCount = 0;
  const uint64_t tableBytes = uint64_t(tableCount) * uint64_t(layout.tableEntryBytes);
  // The block is whatever lies between the table and the pixels: an offset of 1178 with 256
  // four-byte entries and a 40-byte header leaves 1178 - 1024 - 40 - 14 = 100 bytes. Signed
  // arithmetic lets a bad offset come out negative instead of wrapping.
  const int64_t blockLength = int64_t(layout.pixelOffset) - int64_t(tableBytes) -
                              int64_t(layout.headerSize) - int64_t(kFileHeaderSize);
  // A block length of 0 or less (an offset pointing into the headers) means
  // no block: the pixels follow the table.
  const uint64_t blockBytes = blockLength > 0 ? uint64_t(blockLength) : 0;

  // Every size the file states is checked against what the stream holds
  // before anything is allocated for it.
  const uint64_t remaining = uint64_t(std::max<int64_t>(stream->GetRemaining(), 0));
  uint64_t pixelBytes = 0;  // what the pixels take in the stream
  const int bytesPerPixel = bits / 8;
  const uint64_t stride = RowStride(uint64_t(layout.width), bytesPerPixel);
  if (bitmap) {
    // Past this test stride * height is at most kMaxBmpPixelBytes, so the products below cannot
    // overflow and width and height fit the int casts for Create. The height is already known to
    // be positive, so the division is valid.
    if (stride > kMaxBmpPixelBytes / uint64_t(layout.height)) return false;
    if (layout.compression == 0) {
      pixelBytes = stride * uint64_t(layout.height);
    } else if (layout.compression == 1 && bits == 8) {
      // Coded data has no length that follows from the picture size, so the header's figure is
      // used. A stated 100 bytes may stand for at most 128 * 100 + 1024 = 13824 padded pixel
      // bytes.
      pixelBytes = layout.imageSize;
      if (stride * uint64_t(layout.height) > MaxRle8PixelBytes(pixelBytes)) return false;
    } else {
      return false;
    }
  }
  // The order matters: each comparison proves that the subtraction in the next one cannot wrap
  // below zero.
  if (tableBytes > remaining || blockBytes > remaining - tableBytes ||
      pixelBytes > remaining - tableBytes - blockBytes) {
    stream->error = true;  // what the reads would have found
    return false;
  }

  // Create keeps the pixels of a bitmap that already has this size and
  // format; otherwise they start black.
  const bool keptPixels = bitmap && bitmap->IsValid() && bitmap->width == layout.width &&
                          bitmap->height == layout.height && bitmap->bytesPerPixel == bytesPerPixel;
  if (bitmap && !bitmap->Create(int(layout.width), int(layout.height), bytesPerPixel)) {
    return false;
  }
  ColourTableEntry table[256];
  for (uint32_t i = 0; i < tableCount; ++i) {
    uint8_t entry[4] = {};
    if (!stream->Read(entry, uint64_t(layout.tableEntryBytes))) return false;
    table[i] = {entry[0], entry[1], entry[2], 0};
  }
  // Reached only after the whole table was read, so a short read never installs part of one. With
  // a count of 0 this function sets no table.
  if (bitmap && tableCount > 0) bitmap->SetColourTable(table, int(tableCount));

  if (blockBytes > 0) {
    if (block) {
      try {
        block->resize(blockBytes);
      } catch (const std::bad_alloc&) {
        return false;
      }
      if (!stream->Read(block->data(), blockBytes)) {
        block->clear();
        return false;
      }
    } else if (!stream->Seek(int64_t(blockBytes), AbstractFile::kFromCurrent)) {
      return false;
    }
  }
  if (!bitmap) return true;

  if (layout.compression == 1) {
    std::vector<uint8_t> data;
    try {
      data.resize(pixelBytes);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (!stream->Read(data.data(), data.size())) return false;
    // Pixels the coded data skips are black, whatever the bitmap held before.
    if (keptPixels) bitmap->Clear();
    // A row count short of the height counts as a failed read, even though some pixels may already
    // be in the bitmap.
    return bitmap->DecodeRle8(data.data(), data.size()) == bitmap->height;
  }
  // The first row in the file is the bottom one. Each read takes the padding along with the
  // pixels, so a bitmap row must have room for the full stride.
  for (int y = bitmap->height - 1; y >= 0; --y) {
    if (!stream->Read(bitmap->GetRow(y), stride)) return false;
  }
  return true;
}

// Reports the header values without judging them: zero or negative sizes and unsupported depths
// still return true, so callers must check the ranges themselves.
bool ReadBmpPicture(AbstractFile* stream, BmpPicture* picture) {
  BmpLayout layout;
  if (!ReadHeaders(stream, &layout)) return false;
  picture->width = layout.width;
  picture->height = layout.height;
  picture->bitsPerPixel = layout.bitsPerPixel;
  picture->runLength = layout.compression == 1 && layout.bitsPerPixel == 8;
  picture->codedBytes = picture->runLength ? layout.imageSize : 0;
  return true;
}

bool ReadBmpSize(AbstractFile* stream, int64_t* width, int64_t* height) {
  BmpPicture picture;
  if (!ReadBmpPicture(stream, &picture)) return false;
  *width = picture.width;
  *height = picture.height;
  return true;
}

bool LoadBmpFile(const char* path, AbstractBitmap* bitmap, std::vector<uint8_t>* block) {
  // Cleared before the open, so a file that cannot be opened also leaves the block empty. The
  // bitmap is untouched in that case.
  if (block) block->clear();
  StreamIOFile file(path, AbstractFile::kModeRead);
  if (file.error) return false;
  const bool ok = ReadBmpStream(&file, bitmap, block);
  if (!ok) {
    if (bitmap) bitmap->Free();
    // Swapping with an empty vector gives up the memory too, where clear would keep the capacity.
    if (block) std::vector<uint8_t>().swap(*block);
  }
  file.Close();
  return ok;
}

bool WriteBmpHeaders(AbstractFile* stream, int width, int height, int bytesPerPixel, bool runLength,
                     uint64_t pixelOffset) {
  if (pixelOffset > UINT32_MAX) return false;
  // The initialiser zeroes every byte after the signature, so the fields not set below, among them
  // both sizes, go out as 0.
  uint8_t headers[kFileHeaderSize + kInfoHeaderSize] = {'B', 'M'};
  Put32(headers + 10, uint32_t(pixelOffset));
  uint8_t* info = headers + kFileHeaderSize;
  const uint32_t colours = bytesPerPixel == 1 ? 256 : 0;
  Put32(info, kInfoHeaderSize);
  Put32(info + 4, uint32_t(width));
  Put32(info + 8, uint32_t(height));
  Put16(info + 12, 1);
  Put16(info + 14, uint32_t(8 * bytesPerPixel));
  Put32(info + 16, runLength ? 1 : 0);
  Put32(info + 24, kPixelsPerMetre);
  Put32(info + 28, kPixelsPerMetre);
  Put32(info + 32, colours);
  Put32(info + 36, colours);
  return stream->Write(headers, sizeof headers);
}

bool PatchBmpSizes(AbstractFile* stream, int64_t start, uint64_t fileSize, int64_t imageSize) {
  const int64_t end = stream->Tell();
  uint8_t field[4];
  Put32(field, SizeField(fileSize));
  // The file size sits at offset 2 of the file header, and the image size at 34, which is 14 + 20.
  // Both count from start, so the picture need not begin at the stream's first byte.
  bool ok = stream->Seek(start + 2, AbstractFile::kFromStart) && stream->Write(field, 4);
  if (imageSize >= 0) {
    Put32(field, SizeField(uint64_t(imageSize)));
    ok = ok && stream->Seek(start + 34, AbstractFile::kFromStart) && stream->Write(field, 4);
  }
  // The seek stands before ok so that it runs even when a patch failed.
  return stream->Seek(end, AbstractFile::kFromStart) && ok;
}

bool WriteBmpStream(AbstractFile* stream, AbstractBitmap* bitmap, const void* block,
                    size_t blockLength, int type) {
  if (!bitmap || !bitmap->IsValid()) return false;
  const int bytesPerPixel = bitmap->bytesPerPixel;
  const bool indexed = bytesPerPixel == 1;
  const bool writeTable = indexed && type != kBmpRunLengthNoTable;
  const bool runLength = indexed && (type == kBmpRunLength || type == kBmpRunLengthNoTable);
  if (!block) blockLength = 0;
  const ColourTableEntry* table = indexed ? bitmap->GetColourTable() : nullptr;
  // Checked before the first byte is written, so a missing table leaves the stream untouched.
  if (writeTable && !table) return false;

  const int64_t start = stream->Tell();
  // Must add up exactly what is written ahead of the rows: with a table and a 100-byte block, 54 +
  // 1024 + 100 = 1178.
  const uint64_t pixelOffset =
      uint64_t(kFileHeaderSize + kInfoHeaderSize) + (writeTable ? 1024 : 0) + blockLength;
  if (!WriteBmpHeaders(stream, bitmap->width, bitmap->height, bytesPerPixel, runLength,
                       pixelOffset) ||
      (writeTable && !stream->Write(table, 1024)) ||
      (blockLength > 0 && !stream->Write(block, blockLength))) {
    return false;
  }

  const int width = bitmap->width;
  int64_t imageSize = -1;  // left at 0 for uncompressed rows
  if (runLength) {
    const bool stretches = Rle8StretchesAllowed(pixelOffset);
    imageSize = 0;
    for (int y = bitmap->height - 1; y >= 0; --y) {
      uint64_t length = 0;
      // Rows go out bottom-up, so y == 0 tells the encoder that this is the last row in the file.
      if (!WriteRle8Row(stream, bitmap->GetRow(y), width, y == 0, stretches, &length)) {
        return false;
      }
      imageSize += int64_t(length);
    }
  } else {
    const uint64_t stride = RowStride(uint64_t(width), bytesPerPixel);
    for (int y = bitmap->height - 1; y >= 0; --y) {
      if (!stream->Write(bitmap->GetRow(y), stride)) return false;
    }
  }
  return PatchBmpSizes(stream, start, uint64_t(stream->GetSize()), imageSize) && !stream->error;
}

bool SaveBmpFile(const char* path, AbstractBitmap* bitmap, const void* block, size_t blockLength,
                 bool compress, int* systemError, bool keepExisting) {
  // The previous file stays as it was until the new one is complete.
  ReplacingFile file(path);
  if (keepExisting) file.KeepExisting();
  // Close is part of the save: a failure there counts like a failed write and leads to Discard.
  // When the open itself failed, nothing is written.
  const bool saved = !file.error &&
                     WriteBmpStream(&file, bitmap, block, blockLength,
                                    compress ? kBmpRunLength : kBmpUncompressed) &&
                     file.Close();
  if (!saved) file.Discard();
  if (systemError) *systemError = saved ? 0 : file.systemError;
  return saved;
}

}  // namespace framework
