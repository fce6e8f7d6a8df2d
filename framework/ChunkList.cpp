/*
 * Keeps a document's data as a list of tagged chunks and moves it to and from a stream as a root
 * tag, a zero word, and then tag, length and bytes for each chunk. Loading fills the list from the
 * constructor; FindChunk then rewinds a chunk for its typed reads. Saving goes through AddChunk
 * and Chunk::Write, after which ChunkList::Write empties the list into the stream. A chunk's
 * position is both its read cursor and the length that gets written, while size is the content
 * length after loading and the capacity while writing.
 */
#include "framework/ChunkList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace framework {

namespace {

uint32_t LoadWord(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

bool ReadWord(AbstractFile* stream, uint32_t* word) {
  uint8_t bytes[4];
  if (!stream->Read(bytes, 4)) return false;
  *word = LoadWord(bytes);
  return true;
}

bool WriteWord(AbstractFile* stream, uint32_t word) {
  const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16),
                            uint8_t(word >> 24)};
  return stream->Write(bytes, 4);
}

// Words are stored low byte first, so the first two characters are the low 16 bits: "BM" compares
// as 0x4D42.
bool TagStartsWith(uint32_t tag, const char (&two)[3]) {
  return (tag & 0xffff) == (uint32_t(uint8_t(two[0])) | uint32_t(uint8_t(two[1])) << 8);
}

}  // namespace

Chunk::~Chunk() {
  std::free(buffer);
}

bool Chunk::Read(void* out, uint64_t length) {
  // Testing the position first keeps the subtraction from wrapping. At position 8 of 10, a read of
  // 4 fails and neither copies nor moves anything.
  if (position > size || length > size - position) {
    SetError(kShortRead);
    return false;
  }
  if (length > 0) std::memcpy(out, buffer + position, length);
  position += length;
  return true;
}

bool Chunk::Write(const void* data, uint64_t length) {
  if (chunkError != kNoError) return false;
  if (length > kMaxLength - position) {
    SetError(kOutOfMemory);
    return false;
  }
  // A missing buffer is allocated even for a write of length 0, because ChunkList::Write leaves
  // out chunks that have none.
  if (!buffer || length > size - position) {
    // Doubling keeps repeated small writes cheap: 6 more bytes at position 10 with a size of 12
    // give a capacity of 32.
    const uint64_t capacity = std::max<uint64_t>(std::min((position + length) * 2, kMaxLength), 1);
    auto* grown = static_cast<uint8_t*>(std::malloc(capacity));
    if (!grown) {
      SetError(kOutOfMemory);
      return false;
    }
    if (position > 0) std::memcpy(grown, buffer, position);
    std::free(buffer);
    buffer = grown;
    size = capacity;
  }
  if (length > 0) std::memcpy(buffer + position, data, length);
  position += length;
  return true;
}

std::optional<std::string> Chunk::ReadString() {
  if (position >= size) return std::nullopt;
  const auto* start = buffer + position;
  const auto* nul = static_cast<const uint8_t*>(std::memchr(start, 0, size - position));
  // Text without a terminator yields nothing, moves nothing and records no error here.
  if (!nul) return std::nullopt;
  try {
    std::string text(reinterpret_cast<const char*>(start), size_t(nul - start));
    position += text.size() + 1;
    return text;
  } catch (const std::bad_alloc&) {
    SetError(kOutOfMemory);
    return std::nullopt;
  }
}

void Chunk::ReadBool(bool* out) {
  uint8_t byte = 0;
  *out = false;
  if (!Read(&byte, 1)) return;
  if (byte > 1) {
    SetError(kBadValue);
    return;
  }
  *out = byte != 0;
}

void Chunk::ReadInt(int* out, int min, int max) {
  uint8_t bytes[4];
  if (Read(bytes, 4)) *out = int32_t(LoadWord(bytes));
  // After a short read this tests the value the caller passed in, so *out must be set beforehand.
  // A value out of range becomes min, not the nearest bound: 12 in 0..10 gives 0.
  if (*out < min || *out > max) {
    *out = min;
    SetError(kBadValue);
  }
}

ChunkList::ChunkList(AbstractFile* stream, uint32_t rootTag, bool read)
    : stream(stream), read(read) {
  if (read) ReadAll(rootTag);
}

void ChunkList::ReadAll(uint32_t rootTag) {
  uint32_t root = 0, zero = 0;
  if (!ReadWord(stream, &root) || !ReadWord(stream, &zero)) return;
  if (root != rootTag || zero != 0) {
    // Goes back to the very start of the stream, not to where reading began.
    stream->Seek(0, AbstractFile::kFromStart);
    return;
  }
  // Set before any chunk is read: a list cut off later stays valid and keeps the chunks that were
  // complete.
  valid = true;
  // Streams that know their size let a chunk's length be checked before
  // anything is allocated for it.
  const bool sized = stream->GetSize() > 0;
  uint32_t tag = 0, sizeWord = 0;
  if (!ReadWord(stream, &tag)) return;
  for (;;) {
    if (!ReadWord(stream, &sizeWord)) return;
    if (TagStartsWith(tag, "BM")) return;
    const int32_t length = int32_t(sizeWord);
    if (length < 0 || (sized && length > stream->GetRemaining())) return;
    auto* chunk = new (std::nothrow) Chunk(tag);
    if (!chunk) return;
    // At least one byte, because malloc(0) may return null, which would look like a failed
    // allocation.
    chunk->buffer = static_cast<uint8_t*>(std::malloc(std::max<size_t>(size_t(length), 1)));
    chunk->size = uint64_t(length);
    if (!chunk->buffer || !stream->Read(chunk->buffer, chunk->size)) {
      delete chunk;
      return;
    }
    Append(chunk);
    // This chunk ends the list and is kept; nothing after it is consumed.
    if (TagStartsWith(tag, "IT")) return;
    if (!ReadWord(stream, &tag)) return;
  }
}

Chunk* ChunkList::AddChunk(uint32_t tag) {
  auto* chunk = new (std::nothrow) Chunk(tag);
  if (chunk) Append(chunk);
  return chunk;
}

// With duplicate tags the first one in the list is returned.
Chunk* ChunkList::FindChunk(uint32_t tag) {
  for (VarlowNode* node = First(); node; node = node->Next()) {
    auto* chunk = static_cast<Chunk*>(node);
    if (chunk->tag == tag) {
      chunk->position = 0;
      return chunk;
    }
  }
  return nullptr;
}

bool ChunkList::Write(uint32_t rootTag) {
  bool complete = WriteWord(stream, rootTag) && WriteWord(stream, 0);
  // Unlinking is what advances First(). The loop goes on after a failure so that every chunk is
  // still deleted, which ends the life of pointers from AddChunk and FindChunk.
  while (VarlowNode* node = First()) {
    auto* chunk = static_cast<Chunk*>(node);
    chunk->Unlink();
    if (chunk->chunkError != Chunk::kNoError) {
      complete = false;  // its content is lost: the whole write must fail
    } else if (chunk->buffer) {
      complete &= WriteWord(stream, chunk->tag) && WriteWord(stream, uint32_t(chunk->position)) &&
                  stream->Write(chunk->buffer, chunk->position);
    }
    delete chunk;
  }
  return complete && !stream->error;
}

}  // namespace framework
