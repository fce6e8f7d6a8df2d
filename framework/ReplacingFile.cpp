#include "framework/ReplacingFile.h"

namespace framework {
namespace {

platform::FileReplacement Begin(const char* path) {
  platform::FileReplacement replacement;
  if (!path || !platform::BeginFileReplacement(path, &replacement)) {
    replacement = platform::FileReplacement();
  }
  return replacement;
}

}  // namespace

ReplacingFile::ReplacingFile(const char* path) : ReplacingFile(Begin(path)) {}

ReplacingFile::ReplacingFile(const platform::FileReplacement& replacement)
    : StreamIOFile(replacement.file, kModeWrite), replacement_(replacement) {}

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
  if (!platform::CommitFileReplacement(&replacement_)) error = true;
  return !error;
}

void ReplacingFile::Discard() {
  if (finished_) return;
  finished_ = true;
  error = true;
  file_ = nullptr;
  platform::AbandonFileReplacement(&replacement_);
}

}  // namespace framework
