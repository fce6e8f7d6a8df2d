/*
 * Packs one row of iteration cells into a compact byte stream and unpacks it again, for 16-bit and
 * 32-bit cells. The writer cuts a row into segments, equal cells or differing ones, and stores
 * each as a header with its count and operation, followed by signed byte differences where they
 * fit and by whole cells where they don't. The reader decodes until the row is full. Both sides
 * start each row with a previous value of 0, so rows decode independently but must be read in the
 * order written. A second reader understands a simpler format of 16-bit tokens.
 */
#include "engine/IterationRows.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "framework/ChunkList.h"

namespace engine {

using framework::AbstractFile;
using framework::Chunk;

namespace {

// The operation sits in bits 5 and 6 of a header's first byte, between five count bits and the
// continuation bit. Stored rows contain these values, so changing one makes existing data
// unreadable.
constexpr int kOpRun = 0x00;
constexpr int kOpDeltaRun = 0x20;
constexpr int kOpLiteral = 0x40;
constexpr int kOpDelta = 0x60;

// The low five bits of n share the first byte with the operation; the rest follows in groups of
// seven, lowest first, with bit 7 set while another byte follows. For n = 100 and kOpDeltaRun this
// gives 0xA4, 0x03, since 100 = 4 + 3 * 32.
void AppendHeader(std::vector<uint8_t>& out, int n, int operation) {
  uint8_t byte = uint8_t(operation | (n & 31));
  n >>= 5;
  while (n != 0) {
    out.push_back(byte | 0x80);
    byte = uint8_t(n & 127);
    n >>= 7;
  }
  out.push_back(byte);
}

template <class T>
void AppendRaw(std::vector<uint8_t>& out, T cell) {
  using U = std::make_unsigned_t<T>;
  const U bits = U(cell);
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(uint8_t(bits >> (8 * i)));
}

// The row 5 5 5 6 9 becomes 0x21 0x05 (three cells, 5 above the initial 0) and 0x61 0x01 0x03 (two
// cells by difference). An empty row writes nothing and succeeds.
template <class T>
bool WriteRow(const T* c, int count, AbstractFile* stream) {
  // Coded in memory and written once: a row is at most a few hundred KB.
  std::vector<uint8_t> out;
  out.reserve(size_t(count) * 2 + 16);
  int previous = 0;
  int p = 0;
  while (p < count) {
    if (p + 1 < count && c[p] == c[p + 1]) {
      int end = p + 2;
      while (end < count && c[end] == c[p] && end - p < kMaxRunCount + 2) ++end;
      const int length = end - p;
      const int d = int(c[p]) - previous;
      if (d >= -128 && d <= 127) {
        // A run has at least two cells, so the count is stored less 2; ReadRow adds it back.
        AppendHeader(out, length - 2, kOpDeltaRun);
        out.push_back(uint8_t(d));
      } else {
        AppendHeader(out, length - 2, kOpRun);
        AppendRaw(out, c[p]);
      }
      previous = c[p];
      p = end;
      continue;
    }
    // A literal segment: cells up to the next pair of equal cells, as byte
    // deltas while the differences fit.
    bool delta = true;
    int end = p;
    while (end < count && (end == count - 1 || c[end] != c[end + 1]) && end - p <= kMaxRunCount) {
      if (delta) {
        const int d = int(c[end]) - (end == p ? previous : int(c[end - 1]));
        if (d < -128 || d > 127) {
          // With two or more cells gathered, the segment ends here and stays in byte form.
          // Earlier, the whole segment switches to raw cells: in 5 300 7 the jump of 295 comes at
          // the second cell, so all three are stored raw.
          if (end - p >= 2) break;
          delta = false;
        }
      }
      ++end;
    }
    const int k = end - p;
    if (delta) {
      AppendHeader(out, k - 1, kOpDelta);
      int before = previous;
      for (int i = p; i < end; ++i) {
        out.push_back(uint8_t((int(c[i]) & 0xff) - (before & 0xff)));
        before = c[i];
      }
    } else {
      AppendHeader(out, k - 1, kOpLiteral);
      for (int i = p; i < end; ++i) AppendRaw(out, c[i]);
    }
    previous = c[end - 1];
    p = end;
  }
  return out.empty() || stream->Write(out.data(), out.size());
}

// Reads straight from the chunk's buffer; a read past the end goes through
// Chunk::Read so that the chunk records the short read.
class ChunkCursor {
 public:
  explicit ChunkCursor(Chunk* chunk) : chunk_(chunk) {}

  bool Bytes(void* out, uint64_t n) {
    // Testing the position first keeps the unsigned subtraction from wrapping.
    if (chunk_->position > chunk_->size || chunk_->size - chunk_->position < n) {
      return chunk_->Read(out, n);
    }
    std::memcpy(out, chunk_->buffer + chunk_->position, n);
    chunk_->position += n;
    return true;
  }
  bool Byte(uint8_t* out) { return Bytes(out, 1); }
  template <class T>
  bool Raw(T* out) {
    using U = std::make_unsigned_t<T>;
    uint8_t bytes[sizeof(T)];
    if (!Bytes(bytes, sizeof(T))) return false;
    U bits = 0;
    // Assembles the cell from its lowest byte up, matching AppendRaw whatever the machine's byte
    // order.
    for (size_t i = 0; i < sizeof(T); ++i) bits |= U(U(bytes[i]) << (8 * i));
    *out = T(bits);
    return true;
  }

 private:
  Chunk* chunk_;
};

// Cell arithmetic wraps in the cell's width, as stored cells do.
template <class T>
T AddWrapped(T cell, int delta) {
  using U = std::make_unsigned_t<T>;
  return T(U(U(cell) + U(delta)));
}

// On failure the cells decoded so far stay overwritten.
template <class T>
bool ReadRow(T* cells, int count, Chunk* chunk) {
  ChunkCursor in(chunk);
  T previous = 0;
  int position = 0;
  while (position < count) {
    uint8_t byte = 0;
    if (!in.Byte(&byte)) return false;
    const int operation = byte & 0x60;
    int n = byte & 31;
    if (byte & 0x80) {
      if (!in.Byte(&byte)) return false;
      n += (byte & 127) * 32;
      if (byte & 0x80) {
        if (!in.Byte(&byte)) return false;
        // The third byte is the last one read, so n is at most 524287 and cannot overflow.
        n += (byte & 127) * 32 * 128;
      }
    }
    const int length = operation == kOpRun || operation == kOpDeltaRun ? n + 2 : n + 1;
    // Must precede the stores below, which would otherwise run past the row on a bad count.
    if (length > count - position) return false;
    switch (operation) {
      case kOpRun:
      case kOpDeltaRun: {
        T value = 0;
        if (operation == kOpRun) {
          if (!in.Raw(&value)) return false;
        } else {
          int8_t d = 0;
          if (!in.Bytes(&d, 1)) return false;
          value = AddWrapped(previous, d);
        }
        std::fill(cells + position, cells + position + length, value);
        previous = value;
        break;
      }
      case kOpLiteral:
        for (int i = 0; i < length; ++i) {
          if (!in.Raw(&cells[position + i])) return false;
        }
        previous = cells[position + length - 1];
        break;
      default:
        for (int i = 0; i < length; ++i) {
          int8_t d = 0;
          if (!in.Bytes(&d, 1)) return false;
          previous = AddWrapped(previous, d);
          cells[position + i] = previous;
        }
        break;
    }
    position += length;
  }
  return true;
}

// A negative token -k precedes k raw cells; a token t of 0 or more repeats one cell t + 3 times.
// So -2 takes two cells from the chunk, while 0 takes one and fills three.
template <class T>
bool ReadRowOld(T* cells, int count, Chunk* chunk) {
  ChunkCursor in(chunk);
  int position = 0;
  while (position < count) {
    int16_t token = 0;
    if (!in.Raw(&token)) return false;
    if (token < 0) {
      const int k = -int(token);
      if (k > count - position) return false;
      for (int i = 0; i < k; ++i) {
        if (!in.Raw(&cells[position + i])) return false;
      }
      position += k;
    } else {
      const int k = token + 3;
      if (k > count - position) return false;
      T value = 0;
      if (!in.Raw(&value)) return false;
      std::fill(cells + position, cells + position + k, value);
      position += k;
    }
  }
  return true;
}

}  // namespace

bool WriteRunHeader(AbstractFile* stream, int n, int operation) {
  std::vector<uint8_t> out;
  AppendHeader(out, n, operation);
  return stream->Write(out.data(), out.size());
}

bool WriteIterationRow16(const int16_t* cells, int count, AbstractFile* stream) {
  return WriteRow(cells, count, stream);
}
bool WriteIterationRow32(const int32_t* cells, int count, AbstractFile* stream) {
  return WriteRow(cells, count, stream);
}
bool ReadIterationRow16(int16_t* cells, int count, Chunk* chunk) {
  return ReadRow(cells, count, chunk);
}
bool ReadIterationRow32(int32_t* cells, int count, Chunk* chunk) {
  return ReadRow(cells, count, chunk);
}
bool ReadIterationRowOld16(int16_t* cells, int count, Chunk* chunk) {
  return ReadRowOld(cells, count, chunk);
}
bool ReadIterationRowOld32(int32_t* cells, int count, Chunk* chunk) {
  return ReadRowOld(cells, count, chunk);
}

}  // namespace engine
