// Chunk lists: the container of documents, palette files and the document
// block of zoom movies. Little-endian, no padding:
//
//   root tag (4 bytes), a zero word (4 bytes), then chunks back to back, each
//   a tag (4 bytes), a 32-bit signed data length and that many data bytes.
//
// A Chunk is at once a list node and a byte stream that one part of the
// program fills or reads on its own; a ChunkList reads every chunk of a stream
// when it is built, or collects new chunks and writes them all at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/AbstractFile.h"
#include "framework/VarlowList.h"

namespace framework {

// The tag word of four characters, the first character in the lowest byte, so
// that it is the first byte in the file. Tags compare as whole words.
constexpr uint32_t MakeTag(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
         uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

class Chunk : public VarlowNode, public AbstractFile {
 public:
  // Values of chunkError; the first non-zero value sticks.
  static constexpr int kNoError = 0;
  static constexpr int kOutOfMemory = 1;
  static constexpr int kShortRead = 2;
  static constexpr int kBadValue = 3;
  // No chunk may hold more than a 32-bit signed length.
  static constexpr uint64_t kMaxLength = 0x7fffffff;

  explicit Chunk(uint32_t tag) : tag(tag) {}
  ~Chunk() override;

  // Reads exactly length bytes; past the data: chunkError kShortRead, nothing
  // copied. An earlier error does not stop a read.
  bool Read(void* buffer, uint64_t length) override;
  uint64_t ReadSome(void*, uint64_t) override { return 0; }
  // Appends at the position; refused once chunkError is set. Running out of
  // memory, or growing past kMaxLength, sets kOutOfMemory.
  bool Write(const void* data, uint64_t length) override;

  // The text up to the next NUL, the position moved past the NUL; nothing
  // (position and error unchanged) when no NUL follows.
  std::optional<std::string> ReadString();
  // One byte; anything but 0 or 1 gives false and kBadValue, a short read false.
  void ReadBool(bool* out);
  // A 32-bit signed value; outside min..max it becomes min with kBadValue. A
  // short read keeps the caller's value, which is then range-tested.
  void ReadInt(int* out, int min, int max);

  uint32_t tag;
  int chunkError = kNoError;
  uint8_t* buffer = nullptr;
  uint64_t size = 0;      // read: the data length; written: the buffer's capacity
  uint64_t position = 0;  // read: the read position; written: the bytes written

 private:
  void SetError(int code) {
    if (chunkError == kNoError) chunkError = code;
  }
};

class ChunkList : public VarlowList {
 public:
  // Binds the stream (not owned). With read, reads the whole list from the
  // stream's position: a wrong root tag or a non-zero word leaves the list
  // empty and invalid and seeks the stream to offset 0; a damaged, truncated
  // or oversized chunk ends the list, keeping the chunks before it. Reading
  // stops after a chunk whose tag starts "IT", or at a tag starting "BM" (a
  // bitmap follows; 8 of its bytes have then been consumed).
  ChunkList(AbstractFile* stream, uint32_t rootTag, bool read);

  // A new empty chunk at the end of the list; null when out of memory.
  Chunk* AddChunk(uint32_t tag);
  // The first chunk with the tag, its position set to 0; null when none.
  Chunk* FindChunk(uint32_t tag);
  // Writes the root tag, the zero word and every chunk in the order added,
  // deleting them; chunks never written to are left out. False when the
  // stream failed or a chunk was left out because it hit an error.
  bool Write(uint32_t rootTag);

  AbstractFile* stream;
  bool read;
  bool valid = false;  // the root tag and the zero word matched when reading

 private:
  void ReadAll(uint32_t rootTag);
};

}  // namespace framework
