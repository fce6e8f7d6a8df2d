// A byte stream over a block of memory: either a growable block it owns, for
// building content that is taken afterwards through GetBuffer and GetSize, or
// existing memory that it reads without owning.
#pragma once

#include "framework/AbstractFile.h"

namespace framework {

class MemIOFile : public AbstractFile {
 public:
  static constexpr uint64_t kInitialCapacity = 5000;

  // An empty stream for writing, owning a block of kInitialCapacity bytes.
  MemIOFile();
  // A stream for reading length bytes at data, which must outlive it.
  MemIOFile(const void* data, uint64_t length);
  ~MemIOFile() override;

  // Reads fail once the error flag is set; a read past the end sets it.
  bool Read(void* buffer, uint64_t length) override;
  uint64_t ReadSome(void* buffer, uint64_t length) override;
  // Writes at the position, growing the block to twice (size + length) when
  // it is too small; the first write into borrowed memory copies it first.
  bool Write(const void* data, uint64_t length) override;
  // Size, remaining and position ignore the error flag.
  int64_t GetSize() override { return int64_t(size_); }
  int64_t GetRemaining() override { return int64_t(size_ - position_); }
  int64_t Tell() override { return int64_t(position_); }
  // A target below 0 or past the size sets the error flag and does not move;
  // otherwise the seek happens even while the flag is set. kFromEnd counts
  // from the size.
  bool Seek(int64_t offset, int origin) override;

  const uint8_t* GetBuffer() const { return buffer_; }

 private:
  uint8_t* buffer_ = nullptr;
  uint64_t capacity_ = 0;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  bool ownsBuffer_ = false;
};

}  // namespace framework
