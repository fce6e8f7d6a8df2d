// BMP files, the program's picture format and the container of its documents:
// a document is a BMP file that carries an extra block of bytes (its chunk
// list) between the colour table and the pixel rows. Image viewers skip the
// block, because the file header's pixel offset points past it.
//
// Written: the 14-byte file header, the 40-byte information header (3000
// pixels per metre; 256 colours for 8-bit images), the 1024-byte colour table
// for 8-bit images, the block, then the rows bottom-up, each padded to a
// multiple of 4 bytes, or for 8-bit images optionally run-length coded.
// Read as well: 12-byte core headers and longer information headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace framework {

class AbstractBitmap;
class AbstractFile;

// The most pixel bytes a read makes a bitmap for.
inline constexpr uint64_t kMaxBmpPixelBytes = uint64_t(1) << 30;

// The most pixel bytes (rows padded to 4 bytes) that codedBytes of
// run-length data may stand for. A coded run of 255 pixels takes 2 bytes and
// the program's encoder codes every pixel, so its rows stay far below this;
// data that claims more (a picture made of a few end-of-line and
// end-of-bitmap codes) is refused before anything is allocated for it.
inline constexpr uint64_t kMaxRle8Expansion = 128;
inline constexpr uint64_t kRle8ExpansionSlack = 1024;
inline constexpr uint64_t MaxRle8PixelBytes(uint64_t codedBytes) {
  return kMaxRle8Expansion * codedBytes + kRle8ExpansionSlack;
}

// Reads a BMP image from the stream's position into bitmap (Create with its
// size, colour table, pixels) and the extra block into block. With a null
// bitmap only the headers and the block are read; with a null block the
// block is skipped; an absent block leaves block empty. Accepts 8, 24 and
// 32 bits per pixel, bottom-up rows, uncompressed or (8-bit) run-length
// coded. False on any format violation, short read or size beyond what the
// stream holds, kMaxBmpPixelBytes or, for run-length data, MaxRle8PixelBytes
// of its length. A stream that ends before the sizes its
// headers state has its error flag set, as a short read would, so that the
// caller can tell a cut-off file from a malformed one.
//
// Without withColourTable the file holds no colour table whatever its
// headers say (the frames of a zoom movie after the first, which share its
// table): none is read, and the bitmap's table is left as it is.
bool ReadBmpStream(AbstractFile* stream, AbstractBitmap* bitmap, std::vector<uint8_t>* block,
                   bool withColourTable = true);

// What the headers at the stream's position say about the picture, read
// before anything is allocated for it; the stream is left after the headers.
struct BmpPicture {
  int64_t width = 0;
  int64_t height = 0;
  int bitsPerPixel = 0;
  bool runLength = false;   // 8-bit run-length coded
  uint64_t codedBytes = 0;  // the length of the run-length data
};
// False when they are not a BMP file's headers.
bool ReadBmpPicture(AbstractFile* stream, BmpPicture* picture);
// The picture size alone.
bool ReadBmpSize(AbstractFile* stream, int64_t* width, int64_t* height);

// ReadBmpStream of a file; false when it cannot be opened. When it cannot be
// read, the bitmap is freed and the block left empty, so that the caller sees
// nothing half loaded.
bool LoadBmpFile(const char* path, AbstractBitmap* bitmap, std::vector<uint8_t>* block);

// How WriteBmpStream writes an 8-bit bitmap; true-colour bitmaps are always
// written uncompressed (and never have a colour table).
enum BmpWriteType {
  kBmpUncompressed = 0,
  kBmpRunLength = 1,
  // Run-length coded without the colour table, for the frames of a zoom
  // movie after the first, which share its table. Not a BMP file of its own.
  kBmpRunLengthNoTable = 2,
};

// Writes the bitmap with the block (blockLength bytes, or none when null or 0)
// at the stream's position. The file-size field holds the size of the whole
// stream afterwards. False when a write fails or the bitmap is not valid.
bool WriteBmpStream(AbstractFile* stream, AbstractBitmap* bitmap, const void* block,
                    size_t blockLength, int type);

// WriteBmpStream into the file at path (run-length coded when compress is
// set). The file is replaced only once the new one is complete: when the save
// fails, the previous file stays as it was, and *systemError (when given) gets
// the system's error number of the cause, or 0 when the system gave none.
// With keepExisting the file goes in only where nothing is at the end
// (EEXIST otherwise).
bool SaveBmpFile(const char* path, AbstractBitmap* bitmap, const void* block, size_t blockLength,
                 bool compress, int* systemError = nullptr, bool keepExisting = false);

// For the writers of BMP files (WriteBmpStream, BMPSaver).

// Writes the file header and the information header at the stream's position,
// with the file size and the image size 0 (PatchBmpSizes fills them in).
bool WriteBmpHeaders(AbstractFile* stream, int width, int height, int bytesPerPixel, bool runLength,
                     uint64_t pixelOffset);

// Fills in the file size and, when imageSize is not negative, the image size
// of the headers written at start, then returns to where the stream was.
// Sizes that do not fit the format's 32 bits are written as 0.
bool PatchBmpSizes(AbstractFile* stream, int64_t start, uint64_t fileSize, int64_t imageSize);

}  // namespace framework
