/*
 * One block, a size and a position serve both reading and writing. The position never passes the
 * size, which keeps the unsigned difference between them from wrapping. A failure sets the error
 * flag, and reads and writes then refuse until it is cleared.
 */
#include "framework/MemIOFile.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace framework {

MemIOFile::MemIOFile() {
  mode = kModeWrite;
  buffer_ = static_cast<uint8_t*>(std::malloc(kInitialCapacity));
  if (buffer_) {
    capacity_ = kInitialCapacity;
    ownsBuffer_ = true;
  } else {
    error = true;
  }
}

MemIOFile::MemIOFile(const void* data, uint64_t length)
    : buffer_(static_cast<uint8_t*>(const_cast<void*>(data))), capacity_(length), size_(length) {
  mode = kModeRead;
}

MemIOFile::~MemIOFile() {
  if (ownsBuffer_) std::free(buffer_);
}

bool MemIOFile::Read(void* buffer, uint64_t length) {
  if (error) return false;
  if (length > size_ - position_) {
    error = true;
    return false;
  }
  if (length > 0) std::memcpy(buffer, buffer_ + position_, length);
  position_ += length;
  return true;
}

uint64_t MemIOFile::ReadSome(void* buffer, uint64_t length) {
  if (error) return 0;
  // Unlike Read, a request past the end is shortened and is no error; at the end it returns 0.
  if (length > size_ - position_) length = size_ - position_;
  if (length > 0) std::memcpy(buffer, buffer_ + position_, length);
  position_ += length;
  return length;
}

bool MemIOFile::Write(const void* data, uint64_t length) {
  if (error) return false;
  if (length == 0) return true;
  // The margin of a quarter leaves room for the doubling below.
  if (length > std::numeric_limits<uint64_t>::max() / 4 - size_) {
    error = true;
    return false;
  }
  // Borrowed memory is never written to or freed: the first write copies it.
  if (!ownsBuffer_ || length > capacity_ - position_) {
    // With 4990 of 5000 bytes used, writing 20 more exceeds the 10 left, so the new block has
    // (4990 + 20) * 2 = 10020 bytes.
    const uint64_t capacity = (size_ + length) * 2;
    auto* grown = static_cast<uint8_t*>(std::malloc(capacity));
    if (!grown) {
      error = true;
      return false;
    }
    if (size_ > 0) std::memcpy(grown, buffer_, size_);
    if (ownsBuffer_) std::free(buffer_);
    buffer_ = grown;
    capacity_ = capacity;
    ownsBuffer_ = true;
  }
  std::memcpy(buffer_ + position_, data, length);
  position_ += length;
  if (position_ > size_) size_ = position_;
  return true;
}

bool MemIOFile::Seek(int64_t offset, int origin) {
  // Any other origin counts from the start. At position 30 of 100, offsets from the current
  // position may run from -30 to 70.
  const int64_t base = origin == kFromCurrent ? int64_t(position_)
                       : origin == kFromEnd   ? int64_t(size_)
                                              : 0;
  // Compared without forming base + offset, which could overflow.
  if (offset < -base || offset > int64_t(size_) - base) {
    error = true;
    return false;
  }
  position_ = uint64_t(base + offset);
  return true;
}

}  // namespace framework
