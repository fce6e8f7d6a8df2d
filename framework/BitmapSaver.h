// Streaming image writers for pictures larger than any bitmap in memory (the
// posters): the caller sets the size (and for 8-bit images the colour table),
// opens the output, then sends exactly width x height pixels, rows bottom-up
// and left to right. The last pixel completes the file and closes the stream;
// sending fewer pixels leaves an incomplete file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/AbstractFile.h"
#include "framework/ColourTableEntry.h"

namespace framework {

class BitmapSaver {
 public:
  BitmapSaver() = default;
  BitmapSaver(const BitmapSaver&) = delete;
  BitmapSaver& operator=(const BitmapSaver&) = delete;
  // Deletes the output stream when it is owned.
  virtual ~BitmapSaver();

  // Stores the size and starts again at the first pixel.
  virtual bool SetSize(int width, int height, int bytesPerPixel);
  virtual void SetColourTable(const ColourTableEntry* /*entries*/, int /*count*/) {}
  // Writes the headers (and the block, blockLength bytes) to the stream, which
  // stays the caller's.
  virtual bool Begin(AbstractFile* stream, const void* block, size_t blockLength,
                     bool compress) = 0;
  // Begins on a new version of the file at path (ReplacingFile), which the
  // saver owns: it replaces the file when the last pixel completes it, or when
  // the saver goes or moves to another stream with no write failed (a picture
  // stopped part way stays incomplete); after a failed write the previous file
  // is kept.
  virtual bool Open(const char* path, const void* block, size_t blockLength, bool compress);
  virtual bool PutRGB(uint8_t /*blue*/, uint8_t /*green*/, uint8_t /*red*/) { return true; }
  virtual bool PutIndex(uint8_t /*index*/) { return true; }

  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;
  int column = 0;  // of the next pixel
  int rows = 0;    // rows completed
  AbstractFile* stream = nullptr;
  bool ownsStream = false;

 protected:
  // Closes and deletes the stream when the saver owns it.
  void ReleaseStream();
};

// Writes a BMP file as WriteBmpStream does, one pixel at a time: 8-bit images
// (PutIndex) uncompressed or run-length coded row by row, 24-bit images
// (PutRGB) uncompressed. When the file completes, its file-size and image-size
// fields are filled in. PutIndex and PutRGB return false once the stream has
// failed, and before a successful Begin for the current size; the caller
// stops at the first false.
class BMPSaver : public BitmapSaver {
 public:
  ~BMPSaver() override;

  // A new size needs a new Begin (or Open) before the next pixel.
  bool SetSize(int width, int height, int bytesPerPixel) override;
  // Clears the table, then copies count entries (at most 256).
  void SetColourTable(const ColourTableEntry* entries, int count) override;
  // False for sizes of 0 or less and pixel sizes other than 1 and 3 bytes.
  bool Begin(AbstractFile* stream, const void* block, size_t blockLength, bool compress) override;
  bool PutRGB(uint8_t blue, uint8_t green, uint8_t red) override;
  bool PutIndex(uint8_t index) override;

 private:
  // Fills in the sizes and closes the stream after the last row.
  bool Finish();

  ColourTableEntry colourTable_[256] = {};
  std::vector<uint8_t> row_;  // the 8-bit row being filled
  size_t stride_ = 0;
  bool compress_ = false;
  bool stretches_ = true;  // whether rows may be coded with absolute stretches
  uint64_t total_ = 0;     // pixel bytes written
  int64_t start_ = 0;      // where the headers begin in the stream
  bool begun_ = false;     // headers written for the current size, file not yet complete
};

}  // namespace framework
