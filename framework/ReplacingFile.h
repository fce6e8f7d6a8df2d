// A new version of a file, written as a stream: the bytes go to a temporary
// file in the same folder, and only a Close with every write successful puts
// it in place of the file at the path (atomically, synced to the disk). A
// failed write, Discard, or destroying the stream without Close leaves the
// previous file exactly as it was and no temporary file behind; so does a
// process killed meanwhile, once the file is replaced again (see
// platform/FileReplacement.h). Every file the program saves is written this
// way. systemError tells why a failed one failed.
#pragma once

#include "framework/StreamIOFile.h"
#include "platform/FileReplacement.h"

namespace framework {

class ReplacingFile : public StreamIOFile {
 public:
  // A failure to create the temporary file sets the error flag at once
  // (systemError says why: the folder is missing, not ours to write, ...).
  // Without followLinks a symbolic link at path is never written through
  // (ELOOP; see platform::BeginFileReplacement).
  explicit ReplacingFile(const char* path, bool followLinks = true);
  // Discards what was written unless Close came first.
  ~ReplacingFile() override;

  // Puts the new version in place; false (and the previous file intact) when
  // the error flag is set or any step fails. Later calls return the result of
  // the first.
  bool Close() override;
  // Drops what was written; the error flag is set.
  void Discard();
  // Close then puts the file in only where nothing is (EEXIST otherwise).
  void KeepExisting() { replacement_.keepExisting = true; }

 private:
  struct Started {
    platform::FileReplacement replacement;
    int error = 0;
  };
  static Started Begin(const char* path, bool followLinks);
  explicit ReplacingFile(Started started);

  platform::FileReplacement replacement_;
  bool finished_ = false;
};

}  // namespace framework
