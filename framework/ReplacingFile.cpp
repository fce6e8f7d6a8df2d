/*
 * Ties the inherited stream to one pending replacement: Begin creates it, the base class writes
 * through its file, and the first Close or Discard settles it. Both then set finished_, so the
 * destructor's Discard does nothing after a Close.
 */
#include "framework/ReplacingFile.h"

#include <cerrno>

namespace framework {

ReplacingFile::Started ReplacingFile::Begin(const char* path, bool followLinks) {
  Started started;
  if (!path) {
    started.error = ENOENT;
  } else if (!platform::BeginFileReplacement(path, &started.replacement, followLinks)) {
    started.error = errno;
    started.replacement = platform::FileReplacement();
  }
  return started;
}

ReplacingFile::ReplacingFile(const char* path, bool followLinks)
    : ReplacingFile(Begin(path, followLinks)) {}

// The base class is initialised before replacement_, so it takes the file pointer before the move.
ReplacingFile::ReplacingFile(Started started)
    : StreamIOFile(started.replacement.file, kModeWrite),
      replacement_(std::move(started.replacement)) {
  if (error) systemError = started.error;
}

ReplacingFile::~ReplacingFile() {
  Discard();
}

bool ReplacingFile::Close() {
  if (finished_) return !error;
  if (error) {
    Discard();
    return false;
  }
  finished_ = true;
  // The replacement owns the file from here: it flushes, syncs and closes it.
  file_ = nullptr;
  if (!platform::CommitFileReplacement(&replacement_)) Fail(errno);
  return !error;
}

void ReplacingFile::Discard() {
  if (finished_) return;
  finished_ = true;
  // Fail keeps an earlier systemError, so the cause of a failed write survives the discard.
  Fail(0);
  file_ = nullptr;
  platform::AbandonFileReplacement(&replacement_);
}

}  // namespace framework
