/*
 * Wraps a C stream behind a sticky error flag: after the first failure Read, Write and Seek refuse
 * to go on, so a caller can make many calls and check once at the end. Fail records the cause, and
 * the object owns file_ until Close or the destructor closes it.
 */
#include "framework/StreamIOFile.h"

#include <cerrno>

#include "platform/FileSystem.h"

namespace framework {

StreamIOFile::StreamIOFile(const char* path, int mode) {
  this->mode = mode;
  // "e": close on exec, because the program starts other programs.
  file_ = std::fopen(path, mode == kModeWrite ? "wbe" : "rbe");
  if (!file_) Fail(errno);
}

std::unique_ptr<StreamIOFile> StreamIOFile::OpenRegular(const std::string& path, bool followLinks) {
  FILE* file = platform::OpenRegularFileForReading(path, followLinks);
  // Saved at once, because the allocation below may change errno.
  const int error = errno;
  std::unique_ptr<StreamIOFile> stream(new StreamIOFile(file, kModeRead));
  if (!file) stream->systemError = error;
  return stream;
}

StreamIOFile::StreamIOFile(FILE* file, int mode) : file_(file) {
  this->mode = mode;
  if (!file_) error = true;
}

void StreamIOFile::Fail(int errorNumber) {
  // Only the first failure sets systemError; later ones are mostly its consequences.
  if (!error) systemError = errorNumber;
  error = true;
}

StreamIOFile::~StreamIOFile() {
  if (file_) std::fclose(file_);
}

// Closing flushes buffered bytes, so a write error such as a full disk may first show here; the
// destructor does not report it.
bool StreamIOFile::Close() {
  if (file_ && std::fclose(file_) != 0) Fail(errno);
  file_ = nullptr;
  return !error;
}

bool StreamIOFile::Read(void* buffer, uint64_t length) {
  if (error) return false;
  if (length == 0) return true;
  if (!file_) {
    Fail(0);
  } else if (std::fread(buffer, 1, length, file_) != length) {
    // A file that merely ends too early leaves systemError at 0.
    Fail(std::ferror(file_) ? errno : 0);
  }
  return !error;
}

uint64_t StreamIOFile::ReadSome(void* buffer, uint64_t length) {
  if (error || !file_ || length == 0) return 0;
  // A short count is a normal result here and does not set the error flag.
  return std::fread(buffer, 1, length, file_);
}

bool StreamIOFile::Write(const void* data, uint64_t length) {
  if (error) return false;
  if (length == 0) return true;
  if (!file_) {
    Fail(0);
  } else if (std::fwrite(data, 1, length, file_) != length) {
    Fail(errno);
  }
  return !error;
}

int64_t StreamIOFile::GetSize() {
  const int64_t position = Tell();
  Seek(0, kFromEnd);
  const int64_t size = Tell();
  Seek(position, kFromStart);
  return size;
}

int64_t StreamIOFile::Tell() {
  return file_ ? int64_t(ftello(file_)) : 0;
}

bool StreamIOFile::Seek(int64_t offset, int origin) {
  if (error) return false;
  const int whence = origin == kFromCurrent ? SEEK_CUR : origin == kFromEnd ? SEEK_END : SEEK_SET;
  if (!file_) {
    Fail(0);
  } else if (fseeko(file_, off_t(offset), whence) != 0) {
    Fail(errno);
  }
  return !error;
}

}  // namespace framework
