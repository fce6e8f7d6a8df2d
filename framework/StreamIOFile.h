// A byte stream over a buffered C runtime file that it opens by path, in
// binary mode, for reading or for writing. Offsets are 64-bit.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "framework/AbstractFile.h"

namespace framework {

class StreamIOFile : public AbstractFile {
 public:
  // Opens the file for reading (kModeRead) or creates it for writing
  // (kModeWrite); a failed open sets the error flag at once.
  StreamIOFile(const char* path, int mode);
  ~StreamIOFile() override;

  // Opens for reading only a regular file: never a named pipe or a device,
  // which could hold the caller up for ever, and without followLinks never
  // through a symbolic link. A refused open sets the error flag, systemError
  // saying why (EINVAL, EISDIR, ELOOP or the system's own).
  static std::unique_ptr<StreamIOFile> OpenRegular(const std::string& path, bool followLinks);

  // Closes the file; true when the error flag is clear afterwards, so a
  // failure to flush what was written shows here too.
  bool Close() override;
  // Once the error flag is set, reads, writes and seeks do nothing.
  bool Read(void* buffer, uint64_t length) override;          // short read sets the flag
  uint64_t ReadSome(void* buffer, uint64_t length) override;  // short count does not
  bool Write(const void* data, uint64_t length) override;
  // Leaves the position where it was.
  int64_t GetSize() override;
  int64_t GetRemaining() override { return GetSize() - Tell(); }
  int64_t Tell() override;
  bool Seek(int64_t offset, int origin) override;

  // The system's error number (errno) of the failure that set the error
  // flag; 0 when there was none, or it was an end of file.
  int systemError = 0;

 protected:
  // Adopts a file already open in the given mode (null: the error flag is set).
  StreamIOFile(FILE* file, int mode);
  // Sets the error flag, keeping errorNumber when it is the first failure.
  void Fail(int errorNumber);

  FILE* file_ = nullptr;
};

}  // namespace framework
