// BMP files built byte by byte for the reader's tests, independent of the
// program's writers.
#pragma once

#include <cstdint>
#include <vector>

namespace framework {

using Bytes = std::vector<uint8_t>;

inline void Append16(Bytes& bytes, uint32_t value) {
  bytes.push_back(uint8_t(value));
  bytes.push_back(uint8_t(value >> 8));
}

inline void Append32(Bytes& bytes, uint32_t value) {
  Append16(bytes, value);
  Append16(bytes, value >> 16);
}

struct BmpFixture {
  int32_t width = 4;
  int32_t height = 2;
  uint16_t bits = 8;
  uint32_t compression = 0;
  uint32_t headerSize = 40;  // 12 writes the core header
  uint32_t imageSize = 0;
  uint32_t coloursUsed = 0;
  Bytes table = {};          // as it stands in the file
  Bytes block = {};          // between the table and the pixels
  Bytes pixels = {};         // as they stand in the file
  int64_t offsetAdjust = 0;  // added to the true pixel offset

  Bytes Build() const {
    Bytes bytes = {'B', 'M'};
    const uint32_t offset = uint32_t(14 + headerSize + table.size() + block.size() + offsetAdjust);
    Append32(bytes, uint32_t(offset + pixels.size()));
    Append32(bytes, 0);
    Append32(bytes, offset);
    Append32(bytes, headerSize);
    if (headerSize == 12) {
      Append16(bytes, uint32_t(width));
      Append16(bytes, uint32_t(height));
      Append16(bytes, 1);
      Append16(bytes, bits);
    } else {
      Append32(bytes, uint32_t(width));
      Append32(bytes, uint32_t(height));
      Append16(bytes, 1);
      Append16(bytes, bits);
      Append32(bytes, compression);
      Append32(bytes, imageSize);
      Append32(bytes, 2835);
      Append32(bytes, 2835);
      Append32(bytes, coloursUsed);
      Append32(bytes, 0);
      // Later header versions: masks, colour space and so on, here a pattern
      // that must not be taken for colours.
      for (uint32_t i = 40; i < headerSize; ++i) bytes.push_back(uint8_t(0xa0 + i));
    }
    bytes.insert(bytes.end(), table.begin(), table.end());
    bytes.insert(bytes.end(), block.begin(), block.end());
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
  }
};

// A colour table of count 4-byte entries (3-byte for core headers) whose
// entry i is blue i, green 2i, red 255 - i.
inline Bytes TestTable(int count, int entryBytes = 4) {
  Bytes table;
  for (int i = 0; i < count; ++i) {
    table.push_back(uint8_t(i));
    table.push_back(uint8_t(2 * i));
    table.push_back(uint8_t(255 - i));
    if (entryBytes == 4) table.push_back(0);
  }
  return table;
}

}  // namespace framework
