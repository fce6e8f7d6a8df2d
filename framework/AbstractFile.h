// The byte stream behind every file the program reads or writes and every run
// of bytes built in memory first. Streams keep a sticky error flag instead of
// throwing: the caller checks the flag, or the last result, once at the end.
#pragma once

#include <cstdint>

namespace framework {

class AbstractFile {
 public:
  // Seek origins. Any value other than kFromCurrent and kFromEnd counts from
  // the start; callers pass kFromStart.
  static constexpr int kFromCurrent = 0;
  static constexpr int kFromStart = 1;
  static constexpr int kFromEnd = 2;
  // Values of mode, set by the creator.
  static constexpr int kModeRead = 0;
  static constexpr int kModeWrite = 2;

  AbstractFile() = default;
  AbstractFile(const AbstractFile&) = delete;
  AbstractFile& operator=(const AbstractFile&) = delete;
  virtual ~AbstractFile() = default;

  virtual bool Close() { return !error; }
  // Reads exactly length bytes.
  virtual bool Read(void* buffer, uint64_t length) = 0;
  // Reads up to length bytes and returns how many were read.
  virtual uint64_t ReadSome(void* buffer, uint64_t length) = 0;
  virtual bool Write(const void* data, uint64_t length) = 0;
  virtual int64_t GetSize() { return 0; }
  virtual int64_t GetRemaining() { return 0; }
  virtual int64_t Tell() { return 0; }
  virtual bool Seek(int64_t /*offset*/, int /*origin*/) { return false; }

  int mode = kModeRead;
  bool error = false;  // sticky: once set it stays set
};

}  // namespace framework
